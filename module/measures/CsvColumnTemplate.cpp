/*
 * Builds the default column layouts and uses a layout to recognise header lines and to split data
 * lines into texts and a date-time. parseRow overwrites the texts of the line before, so
 * value1Number, value2Number and unreadDate have to be asked before the next line is parsed. Only
 * the date-time is carried from line to line, which makes the order of the lines matter.
 */
#include "measures/CsvColumnTemplate.h"
#include "core/DateText.h"

#include "core/MeasureNumber.h"

#include <limits>

namespace {

CsvColumnTemplate defaultTemplate(int templateIndex, const QString& value1, const QString& value2, int lastIndex)
{
    CsvColumnTemplate t;
    t.templateIndex = templateIndex;
    // Returned with name.column still -1, so hasColumns is false and both isHeaderRow and parseRow
    // refuse every line.
    if (templateIndex != 0)
        return t;
    t.name = {QStringLiteral("Имя"), QString(), 0};
    t.date = {QStringLiteral("Дата"), QStringLiteral("dd.MM.yyyy;;dd.MM.yy"), 1};
    t.value1 = {value1, QString(), 2};
    t.value2 = {value2, QString(), 3};
    t.serial = {QStringLiteral("SN прибора"), QString(), 4};
    // Column -1 marks the time as absent: the header test skips it and parseRow leaves the time at
    // 00:00.
    t.time = {QStringLiteral("Time"), QStringLiteral("hh:mm:ss"), -1};
    t.dateTime = {QString(), QString(), -1};
    t.lastIndex = lastIndex;
    t.combinedDateTime = false;
    return t;
}

} // namespace

CsvColumnTemplate RPImportTemplate(int templateIndex)
{
    return defaultTemplate(templateIndex, QStringLiteral("Отметка"), QStringLiteral("Точность"), 4);
}

CsvColumnTemplate TSGImportTemplate(int templateIndex)
{
    return defaultTemplate(templateIndex, QStringLiteral("Температура воздуха"),
                           QStringLiteral("Температура конденсатора"), 4);
}

CsvColumnTemplate TSSImportTemplate(int templateIndex)
{
    // With 3 as the last index, a data line of four fields is read and its serial (column 4) comes
    // out empty. A header line still needs the fifth field, because its serial caption must match.
    return defaultTemplate(templateIndex, QStringLiteral("Плотность"), QStringLiteral("Высота"), 3);
}

QString CsvColumnTemplate::field(const QStringList& fields, const CsvColumnSlot& slot)
{
    return slot.column >= 0 && slot.column < fields.size() ? fields[slot.column] : QString();
}

bool CsvColumnTemplate::isHeaderRow(const QStringList& fields) const
{
    if (!hasColumns() || fields.size() - 1 < lastIndex)
        return false;
    const auto matches = [&fields](const CsvColumnSlot& slot) {
        return slot.column < fields.size() && fields[slot.column].trimmed() == slot.caption;
    };
    if (!matches(name) || !matches(serial) || !matches(value1) || !matches(value2))
        return false;
    if (combinedDateTime)
        return matches(dateTime);
    if (!matches(date))
        return false;
    return time.column < 0 || matches(time);
}

bool CsvColumnTemplate::unreadDate(int* column, QString* text) const
{
    return isUnreadDate(parsedDateTime, combinedDateTime ? dateTime : date, combinedDateTime ? dateTimeText : dateText,
                        column, text);
}

bool isUnreadDate(const QDateTime& parsed, const CsvColumnSlot& slot, const QString& cell, int* column, QString* text)
{
    // A blank cell is not reported even when the line has no date-time, so a bad date is reported
    // at its own line and not again at the blank ones after it.
    if (parsed.isValid() || cell.trimmed().isEmpty())
        return false;
    *column = slot.column;
    *text = cell;
    return true;
}

bool CsvColumnTemplate::parseRow(const QStringList& fields)
{
    // With lastIndex 4, five fields give 4 and pass, while four give 3 and are refused.
    if (!hasColumns() || fields.size() - 1 < lastIndex)
        return false;
    nameText = field(fields, name);
    serialText = field(fields, serial);
    value1Text = field(fields, value1);
    value2Text = field(fields, value2);

    if (combinedDateTime) {
        dateTimeText = field(fields, dateTime);
        parsedDateTime = m_dateCache.fileDateTime(dateTimeText, dateTime.formats);
        return true;
    }

    dateText = field(fields, date);
    // An empty date keeps the previous line's; a date that fits no format is
    // no date at all, never another line's.
    if (!dateText.trimmed().isEmpty()) {
        const datetext::Reading d = m_dateCache.fileDate(dateText, date.formats);
        // The time of the line before is kept until the time field is read: after 01.02.2024
        // 10:30:00, a line with 02.02.2024 and an unreadable time gives 02.02.2024 10:30:00.
        const QTime keep = parsedDateTime.isValid() ? parsedDateTime.time() : QTime(0, 0);
        // An unreadable date also ends the carry-over: later lines with an empty date have no
        // date-time until one brings a readable date.
        parsedDateTime = d.isDate() ? datetext::wallClock(d.date, keep) : QDateTime();
    }
    if (time.column >= 0) {
        timeText = field(fields, time);
        const QTime t = m_dateCache.fileTime(timeText, time.formats);
        if (t.isValid() && parsedDateTime.isValid())
            parsedDateTime.setTime(t);
    }
    return true;
}

namespace {

double numberOrNoValue(const QString& text)
{
    const measurenumber::Cell cell = measurenumber::readCell(text);
    return cell.isNumber() ? cell.value : std::numeric_limits<double>::infinity();
}

} // namespace

double CsvColumnTemplate::value1Number() const
{
    return numberOrNoValue(value1Text);
}

double CsvColumnTemplate::value2Number() const
{
    return numberOrNoValue(value2Text);
}
