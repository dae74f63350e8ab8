/*
 * Turns report numbers into text, with a dash for whatever cannot be shown. The elevation
 * overloads chain from string to double to DecimalValue, each stopping at the dash if its own
 * check fails.
 */
#include "reports/ReportNumbers.h"

#include "core/MeasuredValues.h"
#include "core/DecimalValue.h"

#include <cmath>

namespace ReportNumbers {

QString missing()
{
    return QStringLiteral("-");
}

QString elevation(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    return ok ? elevation(value) : missing();
}

QString elevation(double metres)
{
    return std::isfinite(metres) ? elevation(DecimalValue::of(metres)) : missing();
}

QString elevation(const DecimalValue& metres)
{
    return metres.valid ? metres.roundedTo(measured::kFinestElevationDecimals).text(4) : missing();
}

QString fixed(double value, int decimals)
{
    return std::isfinite(value) ? decimal::fixed(value, decimals) : missing();
}

} // namespace ReportNumbers
