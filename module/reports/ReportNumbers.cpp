#include "reports/ReportNumbers.h"

#include "core/DecimalText.h"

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
    return std::isfinite(metres) ? decimal::fixed(metres, 4) : missing();
}

double shownOneDecimal(double value)
{
    return decimal::rounded(value, 1);
}

QString signedOneDecimal(double value)
{
    const QString text = decimal::fixed(value, 1);
    return decimal::rounded(value, 1) > 0 ? QLatin1Char('+') + text : text;
}

} // namespace ReportNumbers
