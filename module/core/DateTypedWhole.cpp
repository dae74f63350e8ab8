#include "core/DateTypedWhole.h"

#include "core/CalendarStyle.h"
#include "core/DateSectionClick.h"
#include "core/DateText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QToolTip>

namespace {

datetext::DateAndTime readTyped(const QString& typed, const QString& displayFormat, const QTime& keptTime);

bool showsTime(const QString& displayFormat)
{
    return displayFormat.contains(QLatin1Char('H')) || displayFormat.contains(QLatin1Char('h'));
}

// Stops the click of the button the focus went to when a date typed was
// refused on leaving its editor: the button comes up without acting, the
// focus goes back to the editor, and the stop ends with the first release.
class ButtonClickStop : public QObject
{
public:
    explicit ButtonClickStop(QDateTimeEdit* editor) : QObject(editor), m_editor(editor)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const bool stop = button && button->window() == m_editor->window();
        if (stop) {
            button->setDown(false);
            m_editor->setFocus(Qt::OtherFocusReason);
        }
        qApp->removeEventFilter(this);
        deleteLater();
        return stop;
    }

private:
    QDateTimeEdit* m_editor;
};

// Follows one editor: collects the characters typed over its whole text and
// takes them as one date when the typing ends.
class WholeDateTyping : public QObject
{
public:
    WholeDateTyping(QDateTimeEdit* editor, QLineEdit* text) : QObject(editor), m_editor(editor), m_text(text) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress: {
            const bool taken = typing() ? finish() : typingSections() ? finishSections() : true;
            // Refused as the focus went to a button ("Сохранить"): that click
            // does not act on the date shown before.
            if (!taken && event->type() == QEvent::FocusOut
                && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                new ButtonClickStop(m_editor);
            return false;
        }
        default:
            return false;
        }
    }

private:
    bool typing() const { return !m_typed.isNull(); }
    bool typingSections() const { return !m_sectionsShown.isNull(); }

    bool wholeTextSelected() const
    {
        return m_text->hasSelectedText() && m_text->selectedText() == m_text->text() && !m_text->text().isEmpty();
    }

    static bool isDateCharacter(QChar c)
    {
        return c.isDigit() || QStringLiteral(".,/-: ").contains(c);
    }

    bool keyPressed(QKeyEvent* key)
    {
        const QString text = key->text();
        if (typingSections()) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Taken, Enter goes on (a dialog's default button); refused, it stops here.
                return !finishSections();
            case Qt::Key_Escape:
                m_sectionsShown = QString();
                m_editor->setDateTime(m_before);
                return true;
            default:
                break;
            }
            const bool dateKey = text.size() == 1 && isDateCharacter(text[0])
                                 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (!dateKey || wholeTextSelected()) {
                // Tab ends the typing with the date typed, refused it stays in
                // the field; an edit of Qt's own (Backspace, Delete, arrows)
                // leaves Qt's date.
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                    return !finishSections();
                m_sectionsShown = QString();
            }
        }
        if (!typing()) {
            if (text.size() != 1 || !isDateCharacter(text[0]) || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            if (!text[0].isDigit())
                return !wholeTextSelected() && typedInSections(text[0]);
            if (!wholeTextSelected())
                return typedInSections(text[0]);
            m_typed = QStringLiteral("");
            m_before = m_editor->dateTime();
        }
        switch (key->key()) {
        case Qt::Key_Backspace:
            m_typed.chop(1);
            show();
            return true;
        case Qt::Key_Escape:
            m_typed = QString();
            m_editor->setDateTime(m_before);
            m_text->selectAll();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Taken, Enter goes on (a dialog's default button); refused, it stops here.
            return !finish();
        default:
            break;
        }
        if (text.size() == 1 && isDateCharacter(text[0]) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_typed += text;
            show();
            return true;
        }
        // Any other key ends the typing first; Tab of a date refused stays.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return !finish();
        finish();
        return false;
    }

    // Typing section by section, as Qt does, with two mends: a digit at the
    // start of a section without a selection (a click at the field's start)
    // replaces the section, instead of going beside its digits, where it makes
    // no date and is dropped; a separator goes on to the next section and
    // selects it (after a section Qt has left already, it is passed over).
    // True when the key was taken here.
    bool typedInSections(QChar c)
    {
        const QString shown = m_text->text();
        const int at = m_text->hasSelectedText() ? m_text->selectionStart() : m_text->cursorPosition();
        const auto select = [this](int section) {
            if (section >= 0 && section < m_editor->sectionCount())
                m_editor->setSelectedSection(m_editor->sectionAt(section));
        };
        if (c.isDigit()) {
            if (!typingSections()) {
                m_sectionsShown = shown;
                m_sectionValues.clear();
                m_sectionKeys.clear();
                m_before = m_editor->dateTime();
            }
            m_sectionKeys += c;
            int section = sectionStartingAt(shown, at);
            if (section >= 0) {
                if (!m_text->hasSelectedText())
                    select(section);
                m_sectionValues[section] = c;
            } else if ((section = sectionContaining(shown, at)) >= 0) {
                m_sectionValues[section] += c;
            }
            return false;
        }
        if (typingSections())
            m_sectionKeys += c;
        if (sectionStartingAt(shown, at) > 0 && !shown[at - 1].isDigit())
            return true;  // already at the next section
        for (int i = at + 1; i < shown.size(); ++i) {
            const int section = sectionStartingAt(shown, i);
            if (section >= 0) {
                select(section);
                break;
            }
        }
        return true;
    }

    // The date typed section by section, read from the sections typed over
    // the text shown before: Qt fits each section to the others as they were
    // (a day 31 typed before the month became 30), and the whole is taken, or
    // refused as a typed date is; true when taken.
    // Keys that make a whole date themselves ("20.12.2025" typed after a click
    // inside the year) are that date, wherever the cursor stood.
    bool finishSections()
    {
        if (looksLikeWholeDate(m_sectionKeys)) {
            m_sectionsShown = QString();
            return take(m_sectionKeys.trimmed());
        }
        QString composed;
        int last = 0, section = 0;
        static const QRegularExpression digitRun(QStringLiteral("\\d+"));
        for (auto it = digitRun.globalMatch(m_sectionsShown); it.hasNext(); ++section) {
            const QRegularExpressionMatch m = it.next();
            composed += m_sectionsShown.mid(last, m.capturedStart() - last);
            composed += m_sectionValues.value(section, m.captured());
            last = m.capturedEnd();
        }
        composed += m_sectionsShown.mid(last);
        m_sectionsShown = QString();
        return take(composed);
    }

    // The characters typed so far, shown as typed: the editor's own check
    // would fit them into its sections.
    void show()
    {
        const QSignalBlocker block(m_text);
        m_text->setText(m_typed);
        m_text->setCursorPosition(m_typed.size());
    }

    // Takes the date typed, or refuses it and shows the date as before; true when taken.
    bool finish()
    {
        const QString typed = m_typed.trimmed();
        m_typed = QString();
        return take(typed);
    }

    // Sets the date typed, or refuses it and shows the date as before; true when taken.
    bool take(const QString& typed)
    {
        const datetext::DateAndTime parts = readTyped(typed, m_editor->displayFormat(), m_before.time());
        // In the editor's own time spec: a calendar date's editor reads the
        // wall clock; an instant's editor refuses a time its clock skips.
        const QDateTime read(parts.date, parts.time, m_editor->timeSpec());
        const bool taken = read.isValid() && read >= m_editor->minimumDateTime() && read <= m_editor->maximumDateTime();
        m_editor->setDateTime(m_before);
        if (taken) {
            m_editor->setDateTime(read);
            m_editor->setToolTip(QString());
            return true;
        }
        m_editor->setToolTip(parts.isValid() && !read.isValid() ? skippedTimeText(typed) : refusedTypedDateText(typed));
        QToolTip::showText(m_editor->mapToGlobal(QPoint(0, m_editor->height())), m_editor->toolTip(), m_editor);
        return false;
    }

    QDateTimeEdit* m_editor;
    QLineEdit* m_text;
    QString m_typed;  // null: not typing a date whole
    QDateTime m_before;
    QString m_sectionsShown;            // null: not typing section by section; else the text before
    QMap<int, QString> m_sectionValues;  // the digits typed into each section
    QString m_sectionKeys;               // the date characters typed, as typed
};

} // namespace

int sectionContaining(const QString& shown, int position)
{
    int section = -1;
    for (int i = 0; i < shown.size() && i < position; ++i)
        if (shown[i].isDigit() && (i == 0 || !shown[i - 1].isDigit()))
            ++section;
    // Inside the run of digits, or just after its last digit.
    return position > 0 && position <= shown.size() && shown[position - 1].isDigit() ? section : -1;
}

int sectionStartingAt(const QString& shown, int position)
{
    int section = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const bool starts = shown[i].isDigit() && (i == 0 || !shown[i - 1].isDigit());
        if (!starts)
            continue;
        if (i == position)
            return section;
        ++section;
    }
    return -1;
}

namespace {

// The date and time typed, or invalid parts (see readTypedDate).
datetext::DateAndTime readTyped(const QString& typed, const QString& displayFormat, const QTime& keptTime)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const datetext::DateAndTime asShown = datetext::readDateAndTime(text, displayFormat);
    if (asShown.isValid())
        return asShown;
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{1,2}[.,/-]\\d{1,2}[.,/-](?:\\d{4}|\\d{2}))(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const datetext::Reading day = datetext::read(m.captured(1));
    if (!day.isDate())
        return {};
    const QDate date = day.date;
    QTime time = showsTime(displayFormat) ? keptTime : QTime(0, 0);
    if (!m.captured(2).isEmpty()) {
        if (!showsTime(displayFormat))
            return {};
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!time.isValid())
            return {};
    }
    return {date, time.isValid() ? time : QTime(0, 0)};
}

} // namespace

QDateTime readTypedDate(const QString& typed, const QString& displayFormat, const QTime& keptTime)
{
    const datetext::DateAndTime read = readTyped(typed, displayFormat, keptTime);
    return read.isValid() ? QDateTime(read.date, read.time) : QDateTime();
}

bool looksLikeWholeDate(const QString& typed)
{
    static const QRegularExpression whole(
        QStringLiteral("^\\s*\\d{1,2}[.,/-]\\d{1,2}[.,/-](?:\\d{4}|\\d{2})(?:\\s+\\d{1,2}:\\d{2}(?::\\d{2})?)?\\s*$"));
    return whole.match(typed).hasMatch();
}

QString skippedTimeText(const QString& typed)
{
    return QStringLiteral("Время «%1» не принято: на местных часах его нет (переход на летнее время); оставлено прежнее")
        .arg(typed);
}

QString refusedTypedDateText(const QString& typed)
{
    return QStringLiteral("Дата «%1» не принята: нужна дата календаря в виде дд.мм.гггг; оставлена прежняя").arg(typed);
}

void takeDatesTypedWhole(QDateTimeEdit* editor)
{
    followDateText<WholeDateTyping>(editor, true);
}

void setUpDateEditor(QDateTimeEdit* editor)
{
    // A calendar date on the wall clock: no local gap makes a day unreachable.
    const QDateTime held = editor->dateTime(), low = editor->minimumDateTime(), high = editor->maximumDateTime();
    editor->setTimeSpec(Qt::UTC);
    editor->setDateTimeRange(datetext::wallClock(low.date(), low.time()), datetext::wallClock(high.date(), high.time()));
    editor->setDateTime(datetext::wallClock(held.date(), held.time()));
    setUpInstantEditor(editor);
}

void setUpInstantEditor(QDateTimeEdit* editor)
{
    styleCalendarPopup(editor);
    selectSectionOnClick(editor);
    takeDatesTypedWhole(editor);
}
