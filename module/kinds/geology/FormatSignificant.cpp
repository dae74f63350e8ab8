/*
 * Rounds a number to six significant digits by scaling it with a power of ten, then strips the
 * zeros that carry nothing.
 */
#include "kinds/geology/FormatSignificant.h"

#include <cmath>

QString formatSignificant(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (x == 0)
        return QStringLiteral("0");
    // The decimal exponent: 1234.567 gives 3, so m is 100 and the result is 1234.57.
    const int e = int(std::floor(std::log(std::fabs(x)) / std::log(10.0)));
    if (e < -3 || e > 6) {
        const QString text = QString::number(x, 'e', 5);  // C notation whatever the locale
        const int at = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(at);
        // Only the mantissa is stripped; the zeros of an exponent such as e+10 must stay.
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
        return mantissa + text.mid(at);
    }
    const double m = std::pow(10.0, 5 - e);
    const double rounded = std::round(x * m) / m;
    // For an exponent of 6 the count of decimals would be -1, hence the lower bound: 1234567
    // becomes 1234570.
    QString text = QString::number(rounded, 'f', std::max(5 - e, 0));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}
