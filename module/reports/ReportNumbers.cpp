#include "reports/ReportNumbers.h"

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
    return std::isfinite(metres) ? QString::number(metres, 'f', 4) : missing();
}

double shownOneDecimal(double value)
{
    const double shown = QString::number(value, 'f', 1).toDouble();
    return shown == 0 ? 0.0 : shown;
}

QString signedOneDecimal(double value)
{
    const double shown = shownOneDecimal(value);
    const QString text = QString::number(shown, 'f', 1);
    return shown > 0 ? QLatin1Char('+') + text : text;
}

} // namespace ReportNumbers
