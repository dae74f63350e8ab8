/*
 * Turns a measurement record into SQL text and fills it from a stored row, driven by the table
 * spec. Values are reached by index through the virtual value and setValue, and a value that is
 * not finite means missing throughout. rowColumns, valuesText, rowValuesKeepingNulls and the
 * columns picked out in read share one order: element, cycle, device, date, values, performer.
 * Changing it in one place means changing it in the others and in the spec's load query.
 */
#include "measures/KindMeasure.h"
#include "core/DateText.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// The base gets a MeasureTableSpec from all four constructors, which is what makes the downcast in
// spec() valid.
KindMeasure::KindMeasure(const MeasureTableSpec& spec) : BaseMeasure(spec)
{
}

KindMeasure::KindMeasure(const MeasureTableSpec& spec, const MeasureLookupSet& lookups) : BaseMeasure(spec, lookups)
{
}

KindMeasure::KindMeasure(const MeasureTableSpec& spec, const SharedLookupSet& lookups) : BaseMeasure(spec, lookups)
{
}

KindMeasure::KindMeasure(const MeasureTableSpec& spec, const LookupList& elements, const LookupList& devices,
                         const LookupList& performers, const LookupList& cycles)
    : BaseMeasure(spec, elements, devices, performers, cycles)
{
}

// 12.5 has one decimal and becomes "12.5000"; 0.12345 has five and is kept as it is. An infinity
// gives a word, not a number, so statement builders test isfinite before calling this.
QString measureValueText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QString::number(value, 'f', 4);
    // The value's own decimals: the shortest text that reads back as it, which is the text the
    // file or the user gave. A reading is never rounded coarser than it was measured, or a
    // difference of two readings would depend on where each was rounded.
    char shortest[400];
    // Fixed notation of a double needs fewer than 400 characters even for the smallest magnitudes.
    // to_chars writes no terminating zero, so the end is known only from r.ptr.
    const std::to_chars_result r =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(value, 'g', 17);
    const char* const end = r.ptr;
    const char* point = std::find(static_cast<const char*>(shortest), end, '.');
    const long decimals = point == end ? 0 : long(end - point - 1);
    // With 4 decimals or less the text keeps its usual form, padded to 4 decimals (below 1e9 these
    // are the shortest text's digits; above, Qt's fixed digits, which read back as the same value).
    if (decimals <= 4)
        return QString::number(value, 'f', 4);
    return QString::fromLatin1(shortest, int(end - shortest));
}

// Goes through the statement text so the result follows whatever digits are written there; an
// infinity bypasses it and keeps meaning a missing value.
double storedMeasureValue(double value)
{
    return std::isfinite(value) ? measureValueText(value).toDouble() : value;
}

void KindMeasure::setValueText(int index, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    setValue(index, ok ? value : std::numeric_limits<double>::infinity());
}

QString KindMeasure::valueText(int index) const
{
    return measureValueText(value(index));
}

bool KindMeasure::hasValues() const
{
    for (int i = 0; i < valueCount(); ++i) {
        if (!std::isfinite(value(i)))
            return false;
    }
    return true;
}

// With three values and requiredValues 1, a row holding only the first passes and one holding only
// the second fails. With requiredValues 0 one value anywhere is enough. A kind without value
// columns passes.
bool KindMeasure::hasRequiredValues() const
{
    const int required = spec().requiredValues < 0 ? valueCount() : spec().requiredValues;
    bool any = false;
    for (int i = 0; i < valueCount(); ++i) {
        const bool set = std::isfinite(value(i));
        if (!set && i < required)
            return false;
        any = any || set;
    }
    return any || valueCount() == 0;
}

// A refused query and an absent row are told apart: refusedBy for the first, plain false for the
// second. Both return before any field changes.
RowsRead<bool> KindMeasure::read(int measId)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, spec().loadQuery.arg(measId));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    if (r.rows() < 1)
        return false;
    const int element = r.toInt(0, 0);
    setElementById(element);
    setCycleById(r.toInt(0, 1));
    setDeviceById(r.toInt(0, 2));
    date = datetext::localDay(datetext::fromServer(r.text(0, 3)));
    const int values = valueCount();
    for (int i = 0; i < values; ++i)
        setValueText(i, r.isNull(0, 4 + i) ? QString() : r.text(0, 4 + i));  // NULL: a null text
    // The performer follows the values, so with two values it is column 6.
    setPerformerById(r.toInt(0, 4 + values));
    this->measId = measId;
    // Set after the setters, so the record holds the row's own element id whatever setElementById
    // left there.
    elementId = element;
    return true;
}

QString KindMeasure::rowColumns() const
{
    return QStringLiteral("element_id,cycle_id,device_id,date,") + spec().valueColumns.join(QLatin1Char(',')) +
           QStringLiteral(",performer_id");
}

QString KindMeasure::rowValues() const
{
    return valuesText(false);
}

namespace {

// A date as the statements write it, yyyy-MM-dd (empty for a date that is not valid).
void appendDateText(QString& to, const QDate& date)
{
    // Years of four digits are written digit by digit: 2031 gives 2, 0, 3, 1. Other dates go
    // through QDate.
    const int y = date.year();
    if (!date.isValid() || y < 1000 || y > 9999) {
        to += date.toString(QStringLiteral("yyyy-MM-dd"));
        return;
    }
    const int m = date.month();
    const int d = date.day();
    const char text[] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                         char('0' + m / 10),   char('0' + m % 10),       '-',                     char('0' + d / 10),
                         char('0' + d % 10)};
    to += QLatin1String(text, int(sizeof text));
}

void appendInteger(QString& to, int value)
{
    // The longest int, -2147483648, takes 11 characters.
    char digits[16];
    to += QLatin1String(digits, int(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

} // namespace

// unsetAsNull concerns only the cycle, device and performer ids; the element id is written as a
// number and missing values become NULL in both modes.
QString KindMeasure::valuesText(bool unsetAsNull) const
{
    QString text;
    text.reserve(48 + 12 * valueCount());
    auto id = [&](int value) {
        if (unsetAsNull && value == -1)
            text += QLatin1String("NULL");
        else
            appendInteger(text, value);
        text += QLatin1Char(',');
    };
    appendInteger(text, elementId);
    text += QLatin1Char(',');
    id(cycleId);
    id(deviceId);
    text += QLatin1Char('\'');
    appendDateText(text, date.date());
    text += QLatin1String("',");
    // valueText goes in unquoted, so an override must return a complete SQL literal, with its own
    // quotes if it is text.
    for (int i = 0; i < valueCount(); ++i) {
        // A missing value is no value: never a text such as "inf".
        if (!std::isfinite(value(i)))
            text += QLatin1String("NULL");
        else
            text += valueText(i);
        text += QLatin1Char(',');
    }
    if (unsetAsNull && performerId == -1)
        text += QLatin1String("NULL");
    else
        appendInteger(text, performerId);
    return text;
}

// Also updates valid, which can be true while the result is false: the ids are there but the
// required values are not.
bool KindMeasure::insertsRow()
{
    valid = elementId != -1 && deviceId != -1 && cycleId != -1 && performerId != -1 && valueFault().isEmpty();
    return valid && hasWritableValues();
}

QString KindMeasure::insertSql()
{
    if (!insertsRow())
        return QString();
    return QStringLiteral("INSERT INTO ") + spec().measTable + QStringLiteral(" (") + rowColumns() +
           QStringLiteral(") VALUES (") + rowValues() + QStringLiteral(") RETURNING ") + spec().idColumn;
}

QString KindMeasure::updateSql(int measId)
{
    return updateStatement(measId, false);
}

QString KindMeasure::updateKeepingNullsSql(int measId) const
{
    return updateStatement(measId, true);
}

// Must stay in step with valuesText(true), entry for entry.
QStringList KindMeasure::rowValuesKeepingNulls() const
{
    auto id = [](int value) { return value == -1 ? QStringLiteral("NULL") : QString::number(value); };
    QString date;
    appendDateText(date, this->date.date());
    QStringList values{QString::number(elementId), id(cycleId), id(deviceId), QLatin1Char('\'') + date + QLatin1Char('\'')};
    for (int i = 0; i < valueCount(); ++i)
        values << (std::isfinite(value(i)) ? valueText(i) : QStringLiteral("NULL"));
    values << id(performerId);
    return values;
}

// An empty string means there is nothing to send; callers must check for it.
QString KindMeasure::updateStatement(int measId, bool unsetAsNull) const
{
    // An edit dialog's row keeps a missing value missing; an import's row needs its values.
    if (!unsetAsNull && !hasWritableValues())
        return QString();
    return QStringLiteral("UPDATE ") + spec().measTable + QStringLiteral(" SET (") + rowColumns() +
           QStringLiteral(") = (") + valuesText(unsetAsNull) + QStringLiteral(") WHERE ") + spec().idColumn +
           QLatin1Char('=') + QString::number(measId);
}
