#include "measures/KindMeasure.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

KindMeasure::KindMeasure(const MeasureTableSpec& spec)
    : BaseMeasure(spec.measTable, spec.idColumn, spec.elementTable), m_spec(&spec)
{
}

KindMeasure::KindMeasure(const MeasureTableSpec& spec, const MeasureLookupSet& lookups)
    : BaseMeasure(spec.measTable, spec.idColumn, spec.elementTable, lookups), m_spec(&spec)
{
}

KindMeasure::KindMeasure(const MeasureTableSpec& spec, const LookupList& elements, const LookupList& devices,
                         const LookupList& performers, const LookupList& cycles)
    : BaseMeasure(spec.measTable, spec.idColumn, spec.elementTable, elements, devices, performers, cycles), m_spec(&spec)
{
}

QString measureValueText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 4);
    // The value's own decimals (the shortest text that reads back as it), so that a file's
    // "98,70925" is rounded as written, half away from zero, not as its nearest double
    // 98.70924999... lies below the half.
    const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const int point = shortest.indexOf(QLatin1Char('.'));
    if (point < 0 || shortest.size() - point - 1 <= 4)
        return QString::number(value, 'f', 4);
    QString digits = shortest.left(point) + shortest.mid(point + 1, 4);
    if (shortest.at(point + 5) >= QLatin1Char('5')) {
        int k = digits.size() - 1;
        for (; k >= 0 && digits.at(k) == QLatin1Char('9'); --k)
            digits[k] = QLatin1Char('0');
        if (k >= 0)
            digits[k] = QChar(digits.at(k).unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    QString text = digits.left(digits.size() - 4) + QLatin1Char('.') + digits.right(4);
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

double storedMeasureValue(double value)
{
    return std::isfinite(value) ? measureValueText(value).toDouble() : value;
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

int KindMeasure::load(int measId)
{
    const sql::Result r = sql::exec(projectContext().connection(), m_spec->loadQuery.arg(measId));
    if (!r.tuplesOk() || r.rows() < 1)
        return MeasureLookupNoId;
    const int element = r.toInt(0, 0);
    setElementById(element);
    setCycleById(r.toInt(0, 1));
    setDeviceById(r.toInt(0, 2));
    date = QDateTime(QDate::fromString(r.text(0, 3), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    const int values = valueCount();
    for (int i = 0; i < values; ++i)
        setValueText(i, r.text(0, 4 + i));
    setPerformerById(r.toInt(0, 4 + values));
    this->measId = measId;
    elementId = element;
    return MeasureLookupDone;
}

QString KindMeasure::rowColumns() const
{
    return QStringLiteral("element_id,cycle_id,device_id,date,") + m_spec->valueColumns.join(QLatin1Char(',')) +
           QStringLiteral(",performer_id");
}

QString KindMeasure::rowValues() const
{
    return valuesText(false);
}

QString KindMeasure::valuesText(bool unsetAsNull) const
{
    auto id = [unsetAsNull](int value) {
        return unsetAsNull && value == -1 ? QStringLiteral("NULL") : QString::number(value);
    };
    QString text = QStringLiteral("%1,%2,%3,'%4',")
                       .arg(elementId)
                       .arg(id(cycleId), id(deviceId))
                       .arg(date.date().toString(QStringLiteral("yyyy-MM-dd")));
    for (int i = 0; i < valueCount(); ++i)
        text += (unsetAsNull && !std::isfinite(value(i)) ? QStringLiteral("NULL") : valueText(i)) + QLatin1Char(',');
    return text + id(performerId);
}

bool KindMeasure::insertsRow()
{
    valid = elementId != -1 && deviceId != -1 && cycleId != -1 && performerId != -1;
    return valid && hasWritableValues();
}

QString KindMeasure::insertSql()
{
    if (!insertsRow())
        return QString();
    return QStringLiteral("INSERT INTO ") + m_spec->measTable + QStringLiteral(" (") + rowColumns() +
           QStringLiteral(") VALUES (") + rowValues() + QStringLiteral(") RETURNING ") + m_spec->idColumn;
}

QString KindMeasure::updateSql(int measId)
{
    return updateStatement(measId, false);
}

QString KindMeasure::updateKeepingNullsSql(int measId) const
{
    return updateStatement(measId, true);
}

QString KindMeasure::updateStatement(int measId, bool unsetAsNull) const
{
    if (!hasWritableValues())
        return QString();
    return QStringLiteral("UPDATE ") + m_spec->measTable + QStringLiteral(" SET (") + rowColumns() +
           QStringLiteral(") = (") + valuesText(unsetAsNull) + QStringLiteral(") WHERE ") + m_spec->idColumn +
           QLatin1Char('=') + QString::number(measId);
}
