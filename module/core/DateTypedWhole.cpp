#include "core/DateTypedWhole.h"

#include "core/CalendarStyle.h"
#include "core/DateSectionClick.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QToolTip>

namespace {

bool showsTime(const QString& displayFormat)
{
    return displayFormat.contains(QLatin1Char('H')) || displayFormat.contains(QLatin1Char('h'));
}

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
        case QEvent::MouseButtonPress:
            if (typing())
                finish();
            else if (typingSections())
                finishSections();
            return false;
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
                // Tab and the like end the typing with the date typed; an edit
                // of Qt's own (Backspace, Delete, arrows) leaves Qt's date.
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                    finishSections();
                else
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
        // Any other key ends the typing first.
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
                m_before = m_editor->dateTime();
            }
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
    bool finishSections()
    {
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
        const QDateTime read = readTypedDate(typed, m_editor->displayFormat(), m_before.time());
        const bool taken = read.isValid() && read >= m_editor->minimumDateTime() && read <= m_editor->maximumDateTime();
        m_editor->setDateTime(m_before);
        if (taken) {
            m_editor->setDateTime(read);
            m_editor->setToolTip(QString());
            return true;
        }
        m_editor->setToolTip(refusedTypedDateText(typed));
        QToolTip::showText(m_editor->mapToGlobal(QPoint(0, m_editor->height())), m_editor->toolTip(), m_editor);
        return false;
    }

    QDateTimeEdit* m_editor;
    QLineEdit* m_text;
    QString m_typed;  // null: not typing a date whole
    QDateTime m_before;
    QString m_sectionsShown;            // null: not typing section by section; else the text before
    QMap<int, QString> m_sectionValues;  // the digits typed into each section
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

QDateTime readTypedDate(const QString& typed, const QString& displayFormat, const QTime& keptTime)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QDateTime();
    const QDateTime asShown = QDateTime::fromString(text, displayFormat);
    if (asShown.isValid())
        return asShown;
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{1,2})[.,/-](\\d{1,2})[.,/-](\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QDateTime();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += 2000;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return QDateTime();
    QTime time = showsTime(displayFormat) ? keptTime : QTime(0, 0);
    if (!m.captured(4).isEmpty()) {
        if (!showsTime(displayFormat))
            return QDateTime();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

QString refusedTypedDateText(const QString& typed)
{
    return QStringLiteral("Дата «%1» не принята: нужна дата календаря в виде дд.мм.гггг; оставлена прежняя").arg(typed);
}

void takeDatesTypedWhole(QDateTimeEdit* editor)
{
    if (!editor)
        return;
    auto* text = editor->findChild<QLineEdit*>();
    if (!text)
        return;
    auto* typing = new WholeDateTyping(editor, text);
    editor->installEventFilter(typing);
    text->installEventFilter(typing);
}

void setUpDateEditor(QDateTimeEdit* editor)
{
    styleCalendarPopup(editor);
    selectSectionOnClick(editor);
    takeDatesTypedWhole(editor);
}
