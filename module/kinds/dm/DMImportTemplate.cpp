/*
 * Turns the split cells of one measurement line into texts and a date-time, following slots that
 * say which column holds what. The header check, the parsing and the report of an unread date
 * consult the same slots, so a changed layout reaches all three. parseRow also remembers the last
 * date and time texts with their result and reuses it when the next line repeats them.
 */
#include "kinds/dm/DMImportTemplate.h"
#include "core/DateText.h"

DMImportTemplate::DMImportTemplate(int index)
{
    // With any other index the slots keep their default values and minimalLastField stays 0.
    if (index != 0)
        return;
    name = Slot{QStringLiteral("Имя"), QString(), 0};
    date = Slot{QStringLiteral("Дата"), QStringLiteral("dd.MM.yyyy;;dd.MM.yy"), 1};
    // Column -1 marks a field this layout does not have: field() gives an empty text for it, and
    // the time is neither compared in the header nor read from a line.
    time = Slot{QStringLiteral("Time"), QStringLiteral("hh:mm:ss"), -1};
    serial = Slot{QStringLiteral("SN прибора"), QString(), 3};
    dateTime = Slot{QString(), QString(), -1};
    value = Slot{QStringLiteral("Отметка"), QString(), 2};
    // The index of the last cell a line must have, so at least four cells are needed: with three,
    // size() - 1 is 2 and the line is refused.
    minimalLastField = 3;
    combinedDateTime = false;
}

QString DMImportTemplate::field(const QStringList& fields, const Slot& slot) const
{
    return slot.column >= 0 && slot.column < fields.size() ? fields[slot.column] : QString();
}

bool DMImportTemplate::isHeaderRow(const QStringList& fields) const
{
    if (fields.size() - 1 < minimalLastField)
        return false;
    if (field(fields, name).trimmed() != name.caption || field(fields, serial).trimmed() != serial.caption)
        return false;
    if (combinedDateTime)
        return field(fields, dateTime).trimmed() == dateTime.caption;
    if (field(fields, date).trimmed() != date.caption)
        return false;
    if (time.column < 0)
        return true;
    return field(fields, time).trimmed() == time.caption;
}

bool DMImportTemplate::parseRow(const QStringList& fields)
{
    if (fields.size() - 1 < minimalLastField)
        return false;
    nameText = field(fields, name);
    serialText = field(fields, serial);
    valueText = field(fields, value);
    // Every line starts without a date: a date that matches no format must not
    // take the previous line's date (and with it the previous line's cycle).
    parsedDateTime = QDateTime();

    if (combinedDateTime) {
        dateTimeText = field(fields, dateTime);
        parsedDateTime = m_dateCache.fileDateTime(dateTimeText, dateTime.formats);
        return true;
    }

    dateText = field(fields, date);
    if (time.column >= 0)
        timeText = field(fields, time);
    // The date (and time) of a line depend on its texts alone: the same texts
    // as the line before give its date-time again.
    if (m_lastDateText && dateText == *m_lastDateText && (time.column < 0 || timeText == m_lastTimeText)) {
        parsedDateTime = m_lastDateTime;
        return true;
    }
    readDateAndTime();
    // A date that matched no format is remembered as well, so a following line with the same text
    // also gets a null date-time.
    m_lastDateText = dateText;
    m_lastTimeText = timeText;
    m_lastDateTime = parsedDateTime;
    return true;
}

bool DMImportTemplate::unreadDate(int* column, QString* text) const
{
    return isUnreadDate(parsedDateTime, combinedDateTime ? dateTime : date, combinedDateTime ? dateTimeText : dateText,
                        column, text);
}

void DMImportTemplate::readDateAndTime()
{
    const datetext::Reading d = m_dateCache.fileDate(dateText, date.formats);
    if (d.isDate())
        parsedDateTime = datetext::wallClock(d.date);
    if (time.column >= 0) {
        const QTime t = m_dateCache.fileTime(timeText, time.formats);
        // The time is set only over a valid date; an unreadable time leaves the date-time that
        // wallClock made from the date alone.
        if (t.isValid() && parsedDateTime.isValid())
            parsedDateTime.setTime(t);
    }
}
