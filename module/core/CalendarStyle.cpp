/*
 * Restyles the calendar popup of a date-time editor: a style sheet sizes the navigation bar and
 * its buttons, a text format colours the header.
 */
#include "core/CalendarStyle.h"

#include <QBrush>
#include <QCalendarWidget>
#include <QColor>
#include <QDateTimeEdit>
#include <QTextCharFormat>

void styleCalendarPopup(QDateTimeEdit* editor)
{
    if (!editor)
        return;
    // Qt gives a calendar only to an editor with calendarPopup on and a date section shown, so set
    // both up before this call.
    QCalendarWidget* calendar = editor->calendarWidget();
    if (!calendar)
        return;
    calendar->setStyleSheet(QStringLiteral(
        "QWidget#qt_calendar_navigationbar { min-height: 48px !important; max-height: 48px !important; }\n"
        "QWidget#qt_calendar_yearbutton,QWidget#qt_calendar_monthbutton { font-size: 12px !important; "
        "min-width: 80px !important; padding: 3px !important; }\n"
        "QToolButton { width: 44px; height: 44px; }"));
    QTextCharFormat header;
    header.setBackground(QBrush(QColor(QStringLiteral("#e0f0ff")), Qt::SolidPattern));
    header.setForeground(QBrush(QColor(QStringLiteral("#003366")), Qt::SolidPattern));
    calendar->setHeaderTextFormat(header);
}
