#include "core/DecimalValue.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kPowers[] = {1LL,
                              10LL,
                              100LL,
                              1000LL,
                              10000LL,
                              100000LL,
                              1000000LL,
                              10000000LL,
                              100000000LL,
                              1000000000LL,
                              10000000000LL,
                              100000000000LL,
                              1000000000000LL,
                              10000000000000LL,
                              100000000000000LL,
                              1000000000000000LL,
                              10000000000000000LL,
                              100000000000000000LL,
                              1000000000000000000LL};
constexpr int kMaxPower = 18;

// units × 10^k, false when it does not fit.
bool scaleUp(qint64 units, int k, qint64& result)
{
    if (units == 0) {
        result = 0;
        return true;
    }
    if (k < 0 || k > kMaxPower)
        return false;
    const qint64 p = kPowers[k];
    if (units > std::numeric_limits<qint64>::max() / p || units < -std::numeric_limits<qint64>::max() / p)
        return false;
    result = units * p;
    return true;
}

// units / 10^k rounded half away from zero.
qint64 divideRounded(qint64 units, int k)
{
    if (k > kMaxPower)
        return 0;  // |units| < 10^18 / 2: rounds to zero
    const qint64 p = kPowers[k];
    qint64 q = units / p;
    const qint64 r = units % p;
    if (2 * (r < 0 ? -r : r) >= p)
        q += units < 0 ? -1 : 1;
    return q;
}

} // namespace

DecimalValue DecimalValue::of(double value)
{
    DecimalValue d;
    if (!std::isfinite(value))
        return d;
    d.valid = true;
    if (value == 0)
        return d;
    // 15 significant digits: "-1.23450000000000e-02".
    const QString text = QString::number(value, 'e', 14);
    const int e = text.indexOf(QLatin1Char('e'));
    const int exponent = text.midRef(e + 1).toInt();
    QString digits = text.left(e);
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('-'));
    qint64 units = digits.toLongLong();
    int scale = 14 - exponent;
    while (units % 10 == 0) {
        units /= 10;
        --scale;
    }
    d.units = value < 0 ? -units : units;
    d.scale = scale;
    return d;
}

DecimalValue DecimalValue::rounded(double value, int decimals)
{
    DecimalValue d;
    if (!std::isfinite(value) || decimals < 0 || decimals > kMaxPower)
        return d;
    d.valid = true;
    d.scale = decimals;
    // Away from a half the product itself rounds right; near one the
    // decimal digits decide (1.65 is 1.6499999999999999 as a double).
    const double scaled = value * double(kPowers[decimals]);
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(scaled) < 1e12 && std::fabs(fraction - 0.5) > 1e-3) {
        d.units = std::llround(scaled);
        return d;
    }
    const DecimalValue exact = of(value);
    if (exact.scale <= decimals) {
        if (!scaleUp(exact.units, decimals - exact.scale, d.units))
            d.units = std::llround(scaled);
        return d;
    }
    d.units = divideRounded(exact.units, exact.scale - decimals);
    return d;
}

DecimalValue DecimalValue::times(int numerator, int numeratorScale) const
{
    DecimalValue d = *this;
    d.units = units * numerator;
    d.scale = scale + numeratorScale;
    return d;
}

int DecimalValue::compare(const DecimalValue& other) const
{
    const auto sign = [](qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    qint64 a = units;
    qint64 b = other.units;
    // The one with fewer places is brought to the other's; one too large
    // to bring there is beyond the other whatever its sign.
    if (scale < other.scale && !scaleUp(units, other.scale - scale, a))
        return sign(units);
    if (other.scale < scale && !scaleUp(other.units, scale - other.scale, b))
        return -sign(other.units);
    return a < b ? -1 : a > b ? 1 : 0;
}

double DecimalValue::toDouble() const
{
    if (!valid)
        return std::numeric_limits<double>::quiet_NaN();
    return scale >= 0 ? double(units) / std::pow(10.0, scale) : double(units) * std::pow(10.0, -scale);
}

QString DecimalValue::text(int minDecimals) const
{
    if (!valid)
        return QString();
    qint64 u = units;
    int s = scale;
    if (s < minDecimals) {
        qint64 widened = 0;
        if (!scaleUp(u, minDecimals - s, widened))
            return QString::number(toDouble(), 'f', minDecimals);
        u = widened;
        s = minDecimals;
    }
    QString digits = QString::number(u < 0 ? -u : u);
    if (s > 0) {
        if (digits.size() <= s)
            digits.prepend(QString(s + 1 - digits.size(), QLatin1Char('0')));
        digits.insert(digits.size() - s, QLatin1Char('.'));
    }
    return u < 0 ? QLatin1Char('-') + digits : digits;
}
