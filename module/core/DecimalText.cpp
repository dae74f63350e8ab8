#include "core/DecimalText.h"

#include <QLocale>

#include <cmath>

namespace decimal {

namespace {

// The magnitude's digits rounded to `decimals` places, half away from zero,
// as "integer.fraction" (no point when decimals is 0).
QString roundedMagnitude(double magnitude, int decimals)
{
    // The shortest text that reads back as the same double: the decimal the
    // value was written as, not the binary fraction it is stored as.
    const QString shortest = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const int point = shortest.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? shortest : shortest.left(point);
    QString fraction = point < 0 ? QString() : shortest.mid(point + 1);
    bool up = false;
    if (fraction.size() > decimals) {
        up = fraction.at(decimals) >= QLatin1Char('5');
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    QString digits = whole + fraction;
    if (up) {
        int i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    if (decimals == 0)
        return digits;
    return digits.left(digits.size() - decimals) + QLatin1Char('.') + digits.right(decimals);
}

} // namespace

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(0, decimals);
    const QString magnitude = roundedMagnitude(std::fabs(value), decimals);
    bool zero = true;
    for (const QChar c : magnitude)
        zero = zero && (c == QLatin1Char('0') || c == QLatin1Char('.'));
    return value < 0 && !zero ? QLatin1Char('-') + magnitude : magnitude;
}

double rounded(double value, int decimals)
{
    return std::isfinite(value) ? fixed(value, decimals).toDouble() : value;
}

bool scaled(double value, int decimals, qint64& units)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e18 / std::pow(10.0, std::max(0, decimals)))
        return false;
    QString text = fixed(value, decimals);
    text.remove(QLatin1Char('.'));
    bool ok = false;
    units = text.toLongLong(&ok);
    return ok;
}

} // namespace decimal
