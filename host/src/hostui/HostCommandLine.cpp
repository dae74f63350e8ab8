#include "hostui/HostCommandLine.h"

#include "hostui/HostCommandRunner.h"
#include "nrxhostgate/hostoutput.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kIdlePrompt = QStringLiteral("Команда:");

// The input line keeps the focus on Tab: Tab completes what is typed.
class CommandInput : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onTab;

protected:
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
            if (onTab)
                onTab();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

HostCommandLine::HostCommandLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandLine"));
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("commandLog"));
    m_log->setReadOnly(true);
    m_log->setMaximumBlockCount(5000);
    m_prompt = new QLabel(kIdlePrompt, this);
    m_prompt->setObjectName(QStringLiteral("commandPrompt"));
    // A long prompt wraps instead of squeezing the input line.
    m_prompt->setWordWrap(true);
    m_prompt->setMaximumWidth(QWIDGETSIZE_MAX);
    auto* input = new CommandInput(this);
    input->onTab = [this] { completeInput(); };
    m_input = input;
    m_input->setObjectName(QStringLiteral("commandInput"));
    m_input->setMinimumWidth(m_input->fontMetrics().horizontalAdvance(QStringLiteral("Введите имя команды")) + 40);
    m_input->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_prompt);
    row->addWidget(m_input, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_log, 1);
    layout->addLayout(row);

    connect(m_input, &QLineEdit::returnPressed, this, [this]() {
        const QString text = m_input->text();
        m_input->clear();
        submit(text);
    });
    m_listener = HostOutput::instance().addListener([this](const QString& text) { appendLog(text); });
}

HostCommandLine::~HostCommandLine()
{
    HostOutput::instance().removeListener(m_listener);
    cancel();
}

namespace {

// The characters a burst of text gathers before the lines the log would drop are cut from it.
constexpr int kPendingBurst = 1 << 16;

} // namespace

void HostCommandLine::appendLog(const QString& text)
{
    // Text written while a command runs is gathered and laid out at once when the event loop next
    // runs (or the log is asked for): a burst of lines costs one layout, not one per line. Text
    // after a quiet moment is shown at once: a command that says it is about to wait for the
    // server (the event loop does not run meanwhile) is read before the wait, not after it.
    constexpr int kQuietMs = 250;
    const bool first = m_pending.isEmpty();
    m_pending += text;
    // A long burst (a line for each of many thousand rows) holds no more than the log would show:
    // cut once it has doubled since its last cut, so that each character is moved once at most.
    if (m_pending.size() > qMax(kPendingBurst, 2 * m_pendingKept)) {
        keepLastPendingLines();
        m_pendingKept = m_pending.size();
    }
    if (!first || text.isEmpty())
        return;
    if (!m_laidOut.isValid() || m_laidOut.elapsed() >= kQuietMs) {
        flushLog();
        emit showingLineAtOnce();
        m_log->repaint();
        emit lineShownAtOnce();
        return;
    }
    QTimer::singleShot(0, this, [this] { flushLog(); });
}

void HostCommandLine::flushLog() const
{
    if (m_pending.isEmpty())
        return;
    keepLastPendingLines();
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending);
    m_pending.clear();
    m_pendingKept = 0;
    m_laidOut.start();
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void HostCommandLine::keepLastPendingLines() const
{
    // Lines beyond the log's limit would be dropped as soon as they were laid out.
    const int limit = m_log->maximumBlockCount();
    if (limit <= 0)
        return;
    int from = m_pending.size();
    for (int lines = 0; from > 0 && lines < limit;)
        if (m_pending.at(--from) == QLatin1Char('\n'))
            ++lines;
    if (from > 0)
        m_pending.remove(0, from + 1);
}

QString promptWithWholeOptionGroups(const QString& prompt)
{
    // Inside a bracketed option list a space becomes a no-break space and "/" is held to its
    // neighbours by word joiners: the list wraps before or after its brackets, never within.
    const QChar joiner(0x2060);
    QString shown;
    shown.reserve(prompt.size() * 2);
    int depth = 0;
    for (const QChar c : prompt) {
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']') && depth > 0)
            --depth;
        if (depth > 0 && c == QLatin1Char(' '))
            shown += QChar(QChar::Nbsp);
        else if (depth > 0 && c == QLatin1Char('/'))
            shown += QString(joiner) + c + joiner;
        else
            shown += c;
    }
    return shown;
}

void HostCommandLine::setPromptText(const QString& text)
{
    m_prompt->setText(text.trimmed().isEmpty() ? kIdlePrompt : promptWithWholeOptionGroups(text.trimmed()));
}

void HostCommandLine::setCompletion(std::function<QString(const QString&)> complete)
{
    m_complete = std::move(complete);
}

void HostCommandLine::completeInput()
{
    if (m_loop || !m_complete)
        return;
    const QString completed = m_complete(m_input->text());
    closeCompletion();
    if (!completed.isEmpty())
        m_input->setText(completed);
}

void HostCommandLine::closeCompletion()
{
    if (QCompleter* completer = m_input->completer())
        if (completer->popup())
            completer->popup()->hide();
}

void HostCommandLine::submit(const QString& text)
{
    // The list of names goes as soon as something is entered: a click meant
    // for the drawing must reach it.
    closeCompletion();
    m_input->clear();
    if (!text.trimmed().isEmpty() && (m_history.isEmpty() || m_history.last() != text))
        m_history << text;
    m_historyPos = m_history.size();
    if (offerAnswer(HostAnswer::typed(text)))
        return;
    QString command = text.trimmed();
    if (command.isEmpty())
        command = m_lastCommand; // Enter repeats the last command
    if (command.isEmpty())
        return;
    m_lastCommand = command;
    QPointer<HostCommandLine> self(this);
    HostCommandRunner::run(command);
    if (self) {
        setPromptText(QString());
        closeCompletion();
        m_input->clear();
    }
}

void HostCommandLine::cancel()
{
    offerAnswer(HostAnswer::of(HostAnswer::Escape));
}

bool HostCommandLine::offerAnswer(const HostAnswer& answer)
{
    if (!m_loop)
        return false;
    m_answer = answer;
    m_loop->quit();
    m_loop = nullptr; // one answer per wait
    return true;
}

HostAnswer HostCommandLine::waitForAnswer(const QString& prompt)
{
    if (m_loop) // a prompt inside a prompt is not answered from here
        return HostAnswer::of(HostAnswer::Escape);
    setPromptText(prompt);
    closeCompletion();
    // The hint for command names does not stand in the way of an answer.
    const QString hint = m_input->placeholderText();
    m_input->setPlaceholderText(QString());
    emit waitingStarted();
    QEventLoop loop;
    m_loop = &loop;
    m_answer = HostAnswer::of(HostAnswer::Escape);
    QPointer<HostCommandLine> self(this);
    loop.exec();
    if (!self)
        return HostAnswer::of(HostAnswer::Escape);
    m_loop = nullptr;
    m_input->setPlaceholderText(hint);
    setPromptText(QString());
    return m_answer;
}

bool HostCommandLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_input->clear();
            cancel();
            return true;
        }
        if (key->key() == Qt::Key_Up && !m_history.isEmpty()) {
            m_historyPos = std::max(0, m_historyPos - 1);
            m_input->setText(m_history.value(m_historyPos));
            return true;
        }
        if (key->key() == Qt::Key_Down && !m_history.isEmpty()) {
            m_historyPos = std::min(int(m_history.size()), m_historyPos + 1);
            m_input->setText(m_history.value(m_historyPos));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

HostAnswer HostCommandLineInput::read(const HostPrompt& prompt)
{
    return m_commandLine ? m_commandLine->waitForAnswer(prompt.text) : HostAnswer::of(HostAnswer::Escape);
}

bool HostCommandLineInput::offer(const HostAnswer& answer)
{
    return m_commandLine && m_commandLine->offerAnswer(answer);
}
