/*
 * Turns the lines of a logger CSV file into temperature records, using one of three column layouts
 * picked by index. For each line takeLine comes first, since isHeader and fillValues work on the
 * line it stores. A header leaves its depths behind; a data row then goes through readLine, which
 * sets the fixed texts and the date-time, and fillValues, which joins its temperatures with those
 * depths. The header state is mutable because isHeader, which replaces it, is const.
 */
#include "kinds/ts/TSImportTemplate.h"
#include "core/DateText.h"

#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSSeriesCells.h"
#include "core/MeasureNumber.h"

#include <limits>

namespace {

// Two-digit and four-digit years are both accepted, as two patterns in one string with ;; between
// them.
const QString kDatePatterns = QStringLiteral("dd.MM.yy;;dd.MM.yyyy");

} // namespace

// Depth and temperature cells are split at this one character, while isHeaderRow splits at the
// whole separator text.
QChar TSImportTemplate::seriesSeparator(const QString& separator)
{
    return separator.isEmpty() ? QLatin1Char(';') : separator.at(0);
}

QStringList TSImportTemplate::templateNames()
{
    return {QStringLiteral("Термостатика CSV(*.csv)"), QStringLiteral("РусГеоТех CSV(*.csv)"),
            QStringLiteral("Velka CSV(*.csv)")};
}

// Each slot is a caption, its date or time patterns and a zero-based column; a slot not set here
// keeps column -1. For an index outside 0 to 2 nameSlot stays at -1 too, and isHeaderRow and
// parseRow then refuse every line.
TSImportTemplate::TSImportTemplate(int formatIndex)
{
    switch (formatIndex) {
    case 0:
        nameSlot = {QStringLiteral("Label"), QString(), 0};
        airTemperatureSlot = {QStringLiteral("Temp"), QString(), 1};
        dateSlot = {QStringLiteral("Date"), kDatePatterns, 4};
        timeSlot = {QStringLiteral("Time"), QStringLiteral("hh:mm:ss;;hh:mm"), 5};
        serialSlot = {QStringLiteral("SN"), QString(), 8};
        firstDepthColumn = 13;
        trailingColumns = 1;
        // In each layout this is firstDepthColumn - 1: a row must have all the columns before the
        // depths but may lack depth cells. Here 13 cells are enough.
        minimumLastIndex = 12;
        break;
    // This layout has no air temperature column, so its text stays empty and the header check
    // passes over it.
    case 1:
        dateSlot = {QStringLiteral("Дата замера"), kDatePatterns, 0};
        timeSlot = {QStringLiteral("Время замера"), QStringLiteral("hh:mm;;hh:mm:ss"), 1};
        nameSlot = {QStringLiteral("№ Объекта"), QString(), 2};
        serialSlot = {QStringLiteral("Зав.№ косы"), QString(), 3};
        firstDepthColumn = 4;
        trailingColumns = 2;
        minimumLastIndex = 3;
        break;
    case 2:
        nameSlot = {QStringLiteral("Имя"), QString(), 0};
        serialSlot = {QStringLiteral("Серийный номер"), QString(), 1};
        dateSlot = {QStringLiteral("Дата замера"), kDatePatterns, 2};
        timeSlot = {QStringLiteral("Время замера"), QStringLiteral("hh:mm;;hh:mm:ss"), 3};
        airTemperatureSlot = {QStringLiteral("Темп.возд"), QString(), 4};
        firstDepthColumn = 5;
        trailingColumns = 0;
        minimumLastIndex = 4;
        break;
    default:
        break;  // every column -1: never used
    }
}

// Gives an empty text both for a column the layout lacks and for a row too short to reach it, so
// callers need no bounds check.
QString TSImportTemplate::cell(const QStringList& cells, const Slot& slot)
{
    return slot.column >= 0 && slot.column < cells.size() ? cells.at(slot.column) : QString();
}

bool TSImportTemplate::isHeaderRow(const QString& line, const QString& separator) const
{
    if (nameSlot.column < 0)
        return false;
    // A header holds the name caption as one of its cells: a line without it is none.
    if (!line.contains(nameSlot.caption))
        return false;
    // Empty cells are kept, because dropping one would shift the later cells away from their
    // slots' columns.
    const QStringList cells = line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (cells.size() < minimumLastIndex + 1)
        return false;
    const auto matches = [&cells](const Slot& s) { return cell(cells, s) == s.caption; };
    if (!matches(nameSlot) || !matches(serialSlot))
        return false;
    if (combinedDateTime ? !matches(dateTimeSlot) : !(matches(dateSlot) && matches(timeSlot)))
        return false;
    return airTemperatureSlot.column < 0 || matches(airTemperatureSlot);
}

bool TSImportTemplate::parseRow(const QStringList& cells)
{
    if (nameSlot.column < 0 || cells.size() < minimumLastIndex + 1)
        return false;
    nameText = cell(cells, nameSlot);
    serialText = cell(cells, serialSlot);
    airTemperatureText = cell(cells, airTemperatureSlot);
    if (combinedDateTime) {
        dateTimeText = cell(cells, dateTimeSlot);
        const QDateTime value = m_dateCache.fileDateTime(dateTimeText, dateTimeSlot.formats);
        if (value.isValid())
            parsedDateTime = value;
        return true;
    }
    dateText = cell(cells, dateSlot);
    timeText = cell(cells, timeSlot);
    // The texts of the line before, over its result, give that result again.
    if (dateText == m_lastDateText && timeText == m_lastTimeText && parsedDateTime == m_lastDateTime)
        return true;
    // Each call replaces its own half of parsedDateTime and keeps the other. After 01.03.2024
    // 10:00, a row with 02.03.24 and 12:30 becomes 02.03.2024 10:00 and then 02.03.2024 12:30;
    // were its time unreadable, 10:00 would stay.
    takeDate(dateText);
    takeTime(timeText);
    m_lastDateText = dateText;
    m_lastTimeText = timeText;
    // Kept after both halves are taken, so the shortcut above fails if parsedDateTime, a public
    // member, has been changed since.
    m_lastDateTime = parsedDateTime;
    return true;
}

void TSImportTemplate::takeDate(const QString& text)
{
    const datetext::Reading date = m_dateCache.fileDate(text, dateSlot.formats);
    // A value without a time of day gets midnight.
    if (date.isDate())
        parsedDateTime =
            datetext::wallClock(date.date, parsedDateTime.time().isValid() ? parsedDateTime.time() : QTime(0, 0));
}

void TSImportTemplate::takeTime(const QString& text)
{
    const QTime time = m_dateCache.fileTime(text, timeSlot.formats);
    // Until some row has given a date, the null date is passed on, so a time alone makes up no
    // day.
    if (time.isValid())
        parsedDateTime = datetext::wallClock(parsedDateTime.date().isValid() ? parsedDateTime.date() : QDate(), time);
}

int TSImportTemplate::readSeries(TSMeasure& measure, const QString& headerLine, const QString& dataLine,
                                 const QString& separator) const
{
    return tsseries::read(headerLine.trimmed(), dataLine.trimmed(), seriesSeparator(separator), firstDepthColumn,
                          trailingColumns, &measure.points);
}

void TSImportTemplate::takeLine(const QString& line, const QString& separator)
{
    m_line = line;
    m_separator = separator;
}

bool TSImportTemplate::isHeader(const QStringList&) const
{
    if (!isHeaderRow(m_line, m_separator))
        return false;
    // Reached only for a real header, so a data row tested here leaves the depths of its block in
    // place.
    m_headerLine = m_line;
    // Emptied first, so that no depth or fault of the previous block outlasts a new header that
    // fails to read.
    m_depths.clear();
    m_depthFault.clear();
    m_depthCode = tsseries::readDepths(m_headerLine.trimmed(), seriesSeparator(m_separator), firstDepthColumn,
                                      trailingColumns, &m_depths, &m_depthFault);
    return true;
}

void TSImportTemplate::fillValues(KindMeasure& record) const
{
    // An air temperature cell with no number ("", "нет", "-"), or a layout
    // without one, holds none: stored NULL unless the user sets it for all
    // rows (0 °C is a measurement); a cell that is no one number refuses the row.
    const measurenumber::Cell air = measurenumber::readCell(airTemperatureText, record.valueUnit(0));
    record.setValue(0, air.kind == measurenumber::Cell::Number ? air.value : std::numeric_limits<double>::infinity());
    if (air.kind == measurenumber::Cell::Refused)
        record.setValueFault(QStringLiteral("Неверное число %1").arg(air.reason));
    // The header's depths are read once, with the header.
    auto& measure = static_cast<TSMeasure&>(record);
    measure.points.reserve(m_depths.size());
    QString reason;
    // The code from reading the header's depths is passed along with them, and any result but 0
    // means the row's series is not usable.
    if (tsseries::read(m_depths, m_depthCode, QStringRef(&m_line).trimmed(), seriesSeparator(m_separator),
                       firstDepthColumn, trailingColumns, &measure.points, &reason) != 0) {
        // Drops whatever was read before the failure, so the record counts as having no data. An
        // air temperature fault set above is kept over the series' reason, as a record shows one
        // fault.
        measure.points.clear();
        // A row is never kept with its good readings dropped silently: a
        // cell that is no one number refuses it, with the cell and why.
        if (!reason.isEmpty() && record.valueFault().isEmpty())
            record.setValueFault(QStringLiteral("Неверное число, %1").arg(reason));
    }
}
