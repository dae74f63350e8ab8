#include "core/DateTypedWhole.h"

#include "core/CalendarStyle.h"
#include "core/DateSectionClick.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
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
            return false;
        default:
            return false;
        }
    }

private:
    bool typing() const { return !m_typed.isNull(); }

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
        if (!typing()) {
            if (text.size() != 1 || !text[0].isDigit() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)
                || !wholeTextSelected())
                return false;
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
};

} // namespace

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
