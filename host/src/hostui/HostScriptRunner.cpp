/*
 * Plays a script as the user's input: plain lines are commands or prompt answers, lines starting
 * with "@" mostly answer dialogs. run() installs the handlers for dialogs, file names and colours
 * and then starts the commands one after another. While a command runs, read(), handleDialog() and
 * the two providers take lines from the same position, so the lines must stand in the order in
 * which the command asks. The first script failure is kept in m_failed; from then on prompts get
 * Escape and dialogs are rejected, so that the running command can return to run().
 */
#include "hostui/HostScriptRunner.h"

#include "DialogText.h"
#include "hostui/HostCommandRunner.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostoutput.h"
#include "nrxhostgate/mainwnd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>

namespace {

// How long a dialog may wait for a fitting line before the run fails: a
// dialog may close itself (a timer, a finished job) without any script line.
constexpr qint64 kGraceMs = 500;

bool isComment(const QString& line)
{
    // The word has to stand alone or be followed by a blank: "@remark" is no comment.
    const QString t = line.trimmed();
    return t.compare(QLatin1String("@rem"), Qt::CaseInsensitive) == 0
        || t.startsWith(QLatin1String("@rem "), Qt::CaseInsensitive);
}

bool hasDirective(const QString& line, const QString& directive)
{
    // The blank after the word keeps directives apart that start alike: "@dialog? click OK" does
    // not match "@dialog".
    const QString t = line.trimmed();
    return t.compare(directive, Qt::CaseInsensitive) == 0
        || t.startsWith(directive + ' ', Qt::CaseInsensitive);
}

QString argumentOf(const QString& line, const QString& directive)
{
    // Cuts by length alone, so the caller must have checked the line with hasDirective first.
    return line.trimmed().mid(directive.size()).trimmed();
}

// Splits "NAME rest of the line" at the first blank.
void splitFirst(const QString& text, QString* first, QString* rest)
{
    // Just one blank is dropped. Further ones stay in the rest, so a text to be typed may start
    // with blanks.
    const int blank = text.indexOf(' ');
    *first = blank < 0 ? text : text.left(blank);
    *rest = blank < 0 ? QString() : text.mid(blank + 1);
}

const QString kDialog = QStringLiteral("@dialog");
// "@dialog? click X": clicks X of a dialog that shows it, else is passed over.
const QString kOptionalClick = QStringLiteral("@dialog?");

bool isOptionalClick(const QString& line) { return hasDirective(line, kOptionalClick); }

bool isDialogLine(const QString& line) { return hasDirective(line, kDialog) || isOptionalClick(line); }

// The button of an optional line ("click X" → "X"); empty when it is no click.
QString optionalButton(const QString& line)
{
    QString verb, rest;
    // For "@dialog? set A B" the verb is "set" and the result is empty, which
    // passUnfitOptionalClicks reports as a script failure.
    splitFirst(argumentOf(line, kOptionalClick), &verb, &rest);
    return verb.compare(QLatin1String("click"), Qt::CaseInsensitive) == 0 ? rest.trimmed() : QString();
}

// Splits "NAME rest of the line" where NAME may be "PLACE/NAME" with blanks in
// PLACE (a palette such as "Циклы измерений"): the shortest start of the line
// that names a widget wins; a plain first word is tried first.
void splitWidgetName(QWidget* root, const QString& text, QString* name, QString* rest)
{
    splitFirst(text, name, rest);
    if (!root || HostDialogActions::find(root, *name) || !text.contains('/'))
        return;
    // With "Циклы измерений/list 3" the first word names no widget and "Циклы" has no slash, so
    // the next blank is tried: "Циклы измерений/list" is found and "3" is left over. When nothing
    // fits, the name stays the first word and the action reports it.
    for (int blank = text.indexOf(' '); blank >= 0; blank = text.indexOf(' ', blank + 1)) {
        const QString candidate = text.left(blank);
        if (candidate.contains('/') && HostDialogActions::find(root, candidate)) {
            *name = candidate;
            *rest = text.mid(blank + 1);
            return;
        }
    }
    // A name with blanks may also fill the whole text, as in a "check" without a state.
    if (HostDialogActions::find(root, text)) {
        *name = text;
        rest->clear();
    }
}

// The last word of "check VIEW ITEM on|off": only these two, as an item's text may end in a number.
bool isCheckState(const QString& word)
{
    return word.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

// "on" when empty, as "@dialog check NAME" ticks.
bool checkedBy(const QString& state)
{
    // Any other word, such as "off" or "0", means unticked.
    const QString s = state.trimmed().toLower();
    return s.isEmpty() || s == QLatin1String("on") || s == QLatin1String("1") || s == QLatin1String("true");
}

// The dialog that waits without a fitting line, and since when. The QPointer becomes null when the
// dialog is destroyed, so a later dialog at the same address starts a wait of its own.
struct DialogWait {
    QPointer<QWidget> widget;
    qint64 since = 0;
};
DialogWait g_wait;

} // namespace

HostScriptRunner::HostScriptRunner(const QStringList& lines)
{
    for (QString line : lines) {
        // readFile splits at "\n" alone, so a file with Windows line ends leaves a "\r" on each
        // line.
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines << line;
    }
}

bool HostScriptRunner::readFile(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    *lines = text.split('\n');
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast(); // the file's last line break
    return true;
}

// Also moves m_pos past comment lines. peek() and take() rely on this: when it returns false,
// m_pos stands on a line that counts.
bool HostScriptRunner::atEnd()
{
    while (m_pos < m_lines.size() && isComment(m_lines[m_pos]))
        ++m_pos;
    return m_pos >= m_lines.size();
}

QString HostScriptRunner::peek()
{
    return atEnd() ? QString() : m_lines[m_pos];
}

QString HostScriptRunner::take()
{
    // After this m_pos is the number of the taken line counted from 1, as the messages give it:
    // index 0 leaves m_pos at 1.
    return atEnd() ? QString() : m_lines[m_pos++];
}

void HostScriptRunner::fail(const QString& why)
{
    // The first reason is kept. What follows it, such as a prompt ended by Escape, would only hide
    // the cause.
    if (m_failed)
        return;
    m_failed = true;
    m_failure = QStringLiteral("script line %1: %2").arg(QString::number(m_pos), why);
}

int HostScriptRunner::run()
{
    HostInputScope scope(this);
    HostDialogDriver& driver = HostDialogDriver::instance();
    driver.setHandler([this](QWidget* modal) { return handleDialog(modal); });
    HostFileAnswers::instance().setProvider([this](const HostFileAnswers::Request& request, QString* path) {
        // An empty path stands for a cancelled dialog, so it is also the answer after a failure.
        path->clear();
        if (m_failed)
            return true;
        while (!atEnd() && isOptionalClick(peek()))
            take(); // a file dialog asks for no click
        if (atEnd() || !hasDirective(peek(), QStringLiteral("@file"))) {
            fail(QStringLiteral("a file dialog \"%1\" waits for an \"@file\" line").arg(request.caption));
            return true;
        }
        const QString answer = argumentOf(take(), QStringLiteral("@file"));
        if (answer.compare(QLatin1String("cancel"), Qt::CaseInsensitive) != 0)
            *path = answer;
        return true;
    });
    HostColorAnswers::instance().setProvider([this](HostColorAnswers::Answer* answer) {
        answer->ok = false;
        if (m_failed)
            return true;
        while (!atEnd() && isOptionalClick(peek()))
            take(); // a colour dialog asks for no click
        if (atEnd() || !hasDirective(peek(), QStringLiteral("@color"))) {
            fail(QStringLiteral("a colour dialog waits for a \"@color\" line"));
            return true;
        }
        const QString value = argumentOf(take(), QStringLiteral("@color"));
        if (value.compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0)
            return true;
        // Either "R,G,B" with parts from 0 to 255, or one colour index. "255,0,10" sets an RGB
        // colour; "300,0,0" stops at its first part and fails the script; "1" goes to
        // setColorIndex, which decides whether the index is valid.
        const QStringList rgb = value.split(',');
        bool ok = true;
        if (rgb.size() == 3) {
            int c[3];
            for (int i = 0; i < 3 && ok; ++i) {
                c[i] = rgb[i].trimmed().toInt(&ok);
                ok = ok && c[i] >= 0 && c[i] <= 255;
            }
            if (ok)
                answer->color.setRGB(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]));
        } else {
            const int index = value.toInt(&ok);
            ok = ok && answer->color.setColorIndex(index);
        }
        if (!ok) {
            fail(QStringLiteral("not a colour: %1").arg(value));
            return true;
        }
        answer->ok = true;
        return true;
    });

    while (!m_failed && !atEnd()) {
        // Once only answers remain, the closing step needs them. Taken here, a "@dialog" line
        // would fail as one that nothing waits for. An "@window" line or a command further down
        // keeps the loop going.
        if (m_closing && peek().trimmed().startsWith('@') && onlyAnswersLeft())
            break;   // the rest answers the closing
        const QString line = take();
        const QString command = line.trimmed();
        if (command.isEmpty() || isOptionalClick(command))
            continue; // nothing waits for an empty answer, nor asks for an optional click, at the command prompt
        if (hasDirective(command, QStringLiteral("@window"))) {
            // These lines act on the main window, with the same actions as in a dialog, and need
            // no modal dialog to be open.
            QWidget* window = hostMainWindow();
            if (!window)
                fail(QStringLiteral("there is no main window"));
            else
                applyAction(window, argumentOf(command, QStringLiteral("@window")));
            continue;
        }
        if (command.startsWith('@')) {
            fail(QStringLiteral("nothing waits for \"%1\"").arg(withoutSecrets(command)));
            break;
        }
        // Kept before the run, as the command moves m_pos on by taking its own answers, and the
        // message should name the command's line.
        const int commandLine = m_pos;
        const HostCommandRunner::Result result = HostCommandRunner::run(command);
        // An unknown command ends the script, since the lines after it may be answers meant for
        // it. A command that ran and failed is only noted, and the script goes on.
        if (result == HostCommandRunner::Result::Unknown)
            fail(HostCommandRunner::unknownCommandText(command));
        else if (result == HostCommandRunner::Result::Failed)
            m_commandFailures << QStringLiteral("command %1 of script line %2 failed: %3")
                                     .arg(command.toUpper(), QString::number(commandLine),
                                          HostCommandRunner::lastFailure());
    }

    if (!m_failed && m_closing) {
        // Runs while the handlers are still installed, because the questions it raises are
        // answered from the lines left. Blank lines and optional clicks may remain after it; any
        // other line is a failure.
        m_closing();
        while (!atEnd() && (peek().trimmed().isEmpty() || isOptionalClick(peek())))
            take();
        if (!m_failed && !atEnd())
            fail(QStringLiteral("nothing waits for \"%1\"").arg(withoutSecrets(peek().trimmed())));
    }

    // The handlers hold a pointer to this runner, so they must be gone before it is destroyed.
    driver.setHandler(nullptr);
    HostFileAnswers::instance().setProvider(nullptr);
    HostColorAnswers::instance().setProvider(nullptr);
    // A script failure outranks failed commands: 1 for the first, kCommandFailedStatus when only
    // commands failed, 0 when neither happened.
    return m_failed ? 1 : m_commandFailures.isEmpty() ? 0 : kCommandFailedStatus;
}

bool HostScriptRunner::dialogLineNext()
{
    // An optional click never answers the closing question.
    return !atEnd() && hasDirective(peek(), kDialog);
}

// Looks ahead without moving m_pos, so a false result leaves the lines for the normal loop.
bool HostScriptRunner::onlyAnswersLeft() const
{
    for (int i = m_pos; i < m_lines.size(); ++i) {
        const QString line = m_lines[i].trimmed();
        if (!line.isEmpty() && !isComment(line) && !isDialogLine(line) && !hasDirective(line, QStringLiteral("@file")))
            return false;
    }
    return true;
}

HostAnswer HostScriptRunner::read(const HostPrompt& prompt)
{
    // After a failure no more lines are used. Escape lets the asking command end instead of
    // waiting.
    if (m_failed)
        return HostAnswer::of(HostAnswer::Escape);
    while (!atEnd() && isOptionalClick(peek()))
        take(); // a prompt asks for no click
    if (atEnd()) {
        fail(QStringLiteral("the prompt \"%1\" waits with the script at its end").arg(prompt.text.trimmed()));
        return HostAnswer::of(HostAnswer::Escape);
    }
    const QString line = peek();
    if (hasDirective(line, QStringLiteral("@cancel"))) {
        take();
        return HostAnswer::of(HostAnswer::Escape);
    }
    // The line is not taken: a dialog answer found at a prompt means that script and command are
    // out of step.
    if (line.trimmed().startsWith('@')) {
        fail(QStringLiteral("the prompt \"%1\" waits, not a dialog").arg(prompt.text.trimmed()));
        return HostAnswer::of(HostAnswer::Escape);
    }
    // Handed over untrimmed, and an empty line counts as an answer here, unlike at the command
    // prompt in run().
    return HostAnswer::typed(take());
}

namespace {

const char* const kEchoed = "_scriptEchoed";

// True the first time a message box is handled after it was shown.
bool firstSight(QWidget* modal)
{
    // handleDialog can see the same box several times while it waits. The count stored on the
    // widget stops a second echo, while a box that is shown again has a new count and is echoed
    // again.
    const int shown = HostDialogDriver::shownCount(modal);
    if (modal->property(kEchoed).toInt() == shown)
        return false;
    modal->setProperty(kEchoed, shown);
    return true;
}

} // namespace

// A dialog the script leaves: what it showed goes to the transcript (a
// message box's text is there already), then it is rejected.
void HostScriptRunner::leaveDialog(QWidget* modal)
{
    // handleDialog passes a guarded pointer, which is null when the last action has destroyed the
    // dialog.
    if (!modal)
        return;
    if (messageBoxText(modal).isEmpty())
        HostOutput::instance().echo(dialogText(modal));
    HostDialogActions::reject(modal);
}

// Returns false only while the grace time runs and relies on being called again for the same
// dialog. True means that the dialog was answered, was left, or needs nothing more from this call.
bool HostScriptRunner::handleDialog(QWidget* modal)
{
    // The user of a script sees every message before it is answered.
    const QString message = messageBoxText(modal);
    if (!message.isEmpty() && firstSight(modal))
        HostOutput::instance().echo(message);
    if (m_failed) {
        leaveDialog(modal);
        return true;
    }
    // On false the script has failed and the dialog is already rejected, so nothing is left to do
    // with it.
    if (!passUnfitOptionalClicks(modal))
        return true;
    if (atEnd() || !isDialogLine(peek())) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The first call without a fitting line only starts the clock. A dialog first seen at 1000
        // ms is still left waiting at 1499 ms and fails the script at 1500 ms.
        if (g_wait.widget != modal) {
            g_wait.widget = modal;
            g_wait.since = now;
            return false;
        }
        if (now - g_wait.since < kGraceMs)
            return false;
        const QString what = QStringLiteral("the dialog \"%1\" (%2)").arg(modal->windowTitle(), modal->objectName());
        fail(atEnd() ? what + QStringLiteral(" waits with the script at its end")
                     : what + QStringLiteral(" waits, but the line is \"%1\"").arg(withoutSecrets(peek())));
        leaveDialog(modal);
        return true;
    }
    // A fitting line ends the wait, so the same dialog gets the full grace time if it runs short
    // of lines again.
    g_wait.widget = nullptr;
    QPointer<QWidget> target(modal);
    // One call applies as many lines as fit, for example a "set", a "check" and a "click".
    // Optional clicks are looked at again before each line, as the action before may have changed
    // which buttons the dialog offers. The guarded pointer ends the loop if an action destroys the
    // dialog.
    while (!m_failed && target && passUnfitOptionalClicks(target) && !atEnd() && isDialogLine(peek())) {
        const QString line = take();
        const bool ended = applyAction(target, argumentOf(line, isOptionalClick(line) ? kOptionalClick : kDialog));
        if (m_failed) {
            leaveDialog(target);
            return true;
        }
        // When another modal window has come up, or this one has closed, the next lines belong to
        // whatever is active now and must not be applied here.
        if (ended || QApplication::activeModalWidget() != target.data())
            return true;
    }
    return true;
}

// Uses up optional clicks whose button this dialog does not offer; they are not kept for a later
// dialog. Returns true with m_pos at a click that fits, at a line of another kind or at the end.
// Returns false only after a malformed optional line, with the script failed and the dialog left.
bool HostScriptRunner::passUnfitOptionalClicks(QWidget* modal)
{
    while (!atEnd() && isOptionalClick(peek())) {
        const QString button = optionalButton(peek());
        if (button.isEmpty()) {
            // Taken before fail(), so that the message carries this line's number.
            const QString line = take();
            fail(QStringLiteral("an optional dialog line only clicks: \"%1\"").arg(withoutSecrets(line.trimmed())));
            leaveDialog(modal);
            return false;
        }
        if (HostDialogActions::canClick(modal, button))
            return true;
        take();
    }
    return true;
}

// Applies one action ("set NAME TEXT", "click X"...) to the widgets of a
// dialog or window; true when the action ends (or may end) the dialog.
bool HostScriptRunner::applyAction(QWidget* modal, const QString& action)
{
    QString verb, rest;
    splitFirst(action, &verb, &rest);
    // Only the verb ignores case here; names and texts are passed on as written.
    verb = verb.toLower();
    QString error;
    bool ok = false;
    bool ends = false;
    if (verb == QLatin1String("set")) {
        QString name, text;
        splitWidgetName(modal, rest, &name, &text);
        // The text is not trimmed, so blanks at its start reach the field.
        ok = HostDialogActions::setText(modal, name, text, &error);
    } else if (verb == QLatin1String("check")) {
        QString name, state;
        splitWidgetName(modal, rest.trimmed(), &name, &state);
        state = state.trimmed();
        // Item views take an item text before the state; other widgets take the state alone.
        if (qobject_cast<QAbstractItemView*>(HostDialogActions::find(modal, name))) {
            // "check VIEW ITEM [on|off]": the item's text may hold blanks.
            QString item = state;
            state.clear();
            const int blank = item.lastIndexOf(' ');
            // "Layer 2 off" becomes item "Layer 2" with state "off". In "Layer 2" the last word is
            // no state, so the whole text is the item and it gets ticked. A lone "on" has no blank
            // before it and is taken as the item.
            if (blank > 0 && isCheckState(item.mid(blank + 1))) {
                state = item.mid(blank + 1);
                item.truncate(blank);
            }
            ok = HostDialogActions::checkItem(modal, name, item, checkedBy(state), &error);
        } else {
            ok = HostDialogActions::setChecked(modal, name, checkedBy(state), &error);
        }
    } else if (verb == QLatin1String("choose") || verb == QLatin1String("dclick")
               || verb == QLatin1String("menu")) {
        QString name, item;
        splitWidgetName(modal, rest, &name, &item);
        if (verb == QLatin1String("choose"))
            ok = HostDialogActions::choose(modal, name, item, &error);
        else if (verb == QLatin1String("dclick"))
            ok = HostDialogActions::doubleClick(modal, name, item, &error);
        else
            ok = HostDialogActions::contextMenu(modal, name, item, &error);
    } else if (verb == QLatin1String("select") || verb == QLatin1String("headermenu")) {
        QString name, items;
        splitWidgetName(modal, rest, &name, &items);
        // Items are separated by "|", so their texts may hold blanks: "Layer 1|Layer 2" names two.
        if (verb == QLatin1String("select"))
            ok = HostDialogActions::selectItems(modal, name, items.split(QLatin1Char('|')), &error);
        else
            ok = HostDialogActions::headerMenu(modal, name, items, &error);
    } else if (verb == QLatin1String("edit")) {
        QString name, cellAndText, cell, text;
        splitWidgetName(modal, rest, &name, &cellAndText);
        // An item text with blanks goes in double quotes.
        const int close = cellAndText.startsWith('"') ? cellAndText.indexOf('"', 1) : -1;
        // From "2 4" in quotes followed by new text, the closing quote is at index 4, the cell is
        // 2 4 and the text is what follows, trimmed. Without a closing quote the split is at the
        // first blank and the opening quote stays in the cell.
        if (close > 0) {
            cell = cellAndText.mid(1, close - 1);
            text = cellAndText.mid(close + 1).trimmed();
        } else {
            splitFirst(cellAndText, &cell, &text);
        }
        ok = HostDialogActions::editCell(modal, name, cell, text, &error);
    } else if (verb == QLatin1String("click")) {
        // Set whatever the click leads to. If the dialog stays open, handleDialog still returns,
        // and the lines after it wait for its next call.
        ends = true;
        ok = HostDialogActions::click(modal, rest.trimmed(), &error);
    } else if (verb == QLatin1String("accept")) {
        ends = true;
        ok = HostDialogActions::accept(modal, &error);
    } else if (verb == QLatin1String("reject")) {
        ends = true;
        ok = HostDialogActions::reject(modal, &error);
    } else {
        // ok is still false, so an unknown verb fails the script below like an action that did not
        // work.
        error = QStringLiteral("unknown dialog action \"%1\"").arg(verb);
    }
    if (!ok)
        fail(QStringLiteral("%1 (dialog \"%2\")").arg(error, modal ? modal->windowTitle() : QString()));
    return ends;
}
