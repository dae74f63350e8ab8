#pragma once

class QDateTimeEdit;

// Larger navigation bar and buttons and a coloured header for the calendar
// popup of a date-time editor. Does nothing without an editor or a calendar.
void styleCalendarPopup(QDateTimeEdit* editor);
