#include "core/DecimalValue.h"

#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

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
constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();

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
    if (units > kMaxUnits / p || units < -kMaxUnits / p)
        return false;
    result = units * p;
    return true;
}

// A wide value × 10^k, false when it leaves the wide range's safe part
// (the product of two units): checked before each step, so that no step can
// wrap past the wide range itself.
bool wideScaleUp(Wide& value, int k)
{
    constexpr Wide kSafe = Wide(kMaxUnits) * kMaxUnits;
    for (; k > 0; --k) {
        if (value > kSafe / 10 || value < -kSafe / 10)
            return false;
        value *= 10;
    }
    return true;
}

// n / d rounded half away from zero; d > 0.
Wide divideRounded(Wide n, Wide d)
{
    Wide q = n / d;
    const Wide r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

// units / 10^k rounded half away from zero.
qint64 divideRounded(qint64 units, int k)
{
    // |units| < 10^19: beyond 10^20 every one rounds to zero, below it the
    // power is held wide (at 10^19 one of more than half of it rounds to ±1).
    if (k > kMaxPower + 2)
        return 0;
    Wide power = 1;
    for (int i = 0; i < k; ++i)
        power *= 10;
    return qint64(divideRounded(Wide(units), power));
}

DecimalValue fromWide(Wide units, int scale)
{
    DecimalValue d;
    if (units > kMaxUnits || units < -kMaxUnits)
        return d;
    d.valid = true;
    d.units = qint64(units);
    d.scale = scale;
    return d;
}

} // namespace

namespace {

// The decimal of a double written in exponent form with `precision`
// digits after the point ("-1.23450000000000e-02").
DecimalValue fromExponentText(double value, int precision)
{
    DecimalValue d;
    if (!std::isfinite(value))
        return d;
    d.valid = true;
    if (value == 0)
        return d;
    const QString text = QString::number(value, 'e', precision);
    const int e = text.indexOf(QLatin1Char('e'));
    const int exponent = text.midRef(e + 1).toInt();
    const int point = text.indexOf(QLatin1Char('.'));
    const int fractionDigits = point < 0 || point > e ? 0 : e - point - 1;
    QString digits = text.left(e);
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('-'));
    qint64 units = digits.toLongLong();
    int scale = fractionDigits - exponent;
    while (units % 10 == 0) {
        units /= 10;
        --scale;
    }
    d.units = value < 0 ? -units : units;
    d.scale = scale;
    return d;
}

// The digits of fromExponentText(value, 14) taken straight from the value,
// for most values of measures (1e-12 up to 1e15): the value times the power
// of ten that brings 15 digits before the point, in long double, is within
// 1e-4 of the exact product (64 bits of mantissa), so it rounds as the exact
// value does unless it lies within 1e-3 of a half, which is left to the text.
bool fromProduct(double value, DecimalValue& d)
{
    static constexpr long double powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                             1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                             1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    if (std::numeric_limits<long double>::digits < 64)
        return false;
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-12 && magnitude < 1e15))
        return false;
    int exponent = int(std::floor(std::log10(magnitude)));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = 14 - exponent;
        if (scale < 0 || scale > 27)
            return false;
        const long double product = static_cast<long double>(magnitude) * powers[scale];
        if (product < 1e14L) {
            --exponent;
            continue;
        }
        if (product >= 1e15L) {
            ++exponent;
            continue;
        }
        const long double whole = std::floor(product);
        const long double fraction = product - whole;
        if (std::fabs(fraction - 0.5L) < 1e-3L)
            return false;
        qint64 units = qint64(whole) + (fraction > 0.5L ? 1 : 0);
        int places = scale;
        while (units % 10 == 0) {
            units /= 10;
            --places;
        }
        d.valid = true;
        d.units = value < 0 ? -units : units;
        d.scale = places;
        return true;
    }
    return false;
}

} // namespace

DecimalValue DecimalValue::of(double value)
{
    DecimalValue d;
    if (fromProduct(value, d))
        return d;
    return fromExponentText(value, 14);
}

DecimalValue DecimalValue::shortest(double value)
{
    return fromExponentText(value, QLocale::FloatingPointShortest);
}

DecimalValue DecimalValue::rounded(double value, int decimals)
{
    DecimalValue d;
    if (!std::isfinite(value) || decimals < 0 || decimals > kMaxPower)
        return d;
    // Away from a half the product itself rounds right; near one the
    // decimal digits decide (1.65 is 1.6499999999999999 as a double).
    const double scaled = value * double(kPowers[decimals]);
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(scaled) < 1e12 && std::fabs(fraction - 0.5) > 1e-3) {
        d.valid = true;
        d.scale = decimals;
        d.units = std::llround(scaled);
        return d;
    }
    const DecimalValue exact = shortest(value);
    if (exact.scale <= decimals) {
        if (!scaleUp(exact.units, decimals - exact.scale, d.units))
            return DecimalValue();
        d.valid = true;
        d.scale = decimals;
        return d;
    }
    return exact.roundedTo(decimals);
}

DecimalValue DecimalValue::times(int numerator, int numeratorScale) const
{
    if (!valid)
        return *this;
    return fromWide(Wide(units) * numerator, scale + numeratorScale);
}

DecimalValue DecimalValue::plus(const DecimalValue& other) const
{
    if (!valid || !other.valid)
        return DecimalValue();
    const int s = std::max(scale, other.scale);
    Wide a = units;
    Wide b = other.units;
    if (!wideScaleUp(a, s - scale) || !wideScaleUp(b, s - other.scale))
        return DecimalValue();
    return fromWide(a + b, s);
}

DecimalValue DecimalValue::minus(const DecimalValue& other) const
{
    DecimalValue negated = other;
    negated.units = -other.units;
    return plus(negated);
}

DecimalValue DecimalValue::movedPoint(int places) const
{
    DecimalValue d = *this;
    d.scale -= places;
    return d;
}

DecimalValue DecimalValue::roundedTo(int decimals) const
{
    if (!valid || scale <= decimals)
        return *this;
    DecimalValue d = *this;
    d.units = divideRounded(units, scale - decimals);
    d.scale = decimals;
    return d;
}

DecimalValue DecimalValue::dividedBy(qint64 count, int decimals) const
{
    if (!valid || count <= 0)
        return DecimalValue();
    Wide n = units;
    Wide d = count;
    const int shift = decimals - scale;
    if (!wideScaleUp(shift >= 0 ? n : d, std::abs(shift)))
        return shift >= 0 ? DecimalValue() : fromWide(0, decimals);
    return fromWide(divideRounded(n, d), decimals);
}

DecimalValue DecimalValue::abs() const
{
    DecimalValue d = *this;
    d.units = units < 0 ? -units : units;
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

namespace {

// The text of units × 10^-scale as DecimalValue::text() writes it, "+" before
// a positive value when `plus`, made in one buffer: a report writes tens of
// thousands of them.
QString decimalText(qint64 u, int s, int minDecimals, bool plus)
{
    QVarLengthArray<char, 64> digits;
    char magnitude[24];
    const quint64 m = u < 0 ? 0 - quint64(u) : quint64(u);
    const char* const end = std::to_chars(magnitude, magnitude + sizeof magnitude, m).ptr;
    // Places the value lacks are zeros written out, never a double's digits.
    if (s < minDecimals) {
        if (u != 0) {
            digits.append(magnitude, int(end - magnitude));
            for (int i = s; i < minDecimals; ++i)
                digits.append('0');
        } else {
            for (int i = 0; i < std::max(0, minDecimals) + 1; ++i)
                digits.append('0');
        }
        s = minDecimals;
    } else {
        digits.append(magnitude, int(end - magnitude));
    }
    QVarLengthArray<char, 64> out;
    if (u < 0)
        out.append('-');
    else if (plus && u > 0)
        out.append('+');
    if (s > 0 && digits.size() <= s) {
        out.append('0');
        out.append('.');
        for (int i = digits.size(); i < s; ++i)
            out.append('0');
        out.append(digits.constData(), digits.size());
    } else if (s > 0) {
        const int whole = digits.size() - s;
        out.append(digits.constData(), whole);
        out.append('.');
        out.append(digits.constData() + whole, s);
    } else {
        out.append(digits.constData(), digits.size());
    }
    return QString::fromLatin1(out.constData(), out.size());
}

} // namespace

QString DecimalValue::text(int minDecimals) const
{
    return valid ? decimalText(units, scale, minDecimals, false) : QString();
}

QString DecimalValue::signedText(int minDecimals) const
{
    return valid ? decimalText(units, scale, minDecimals, true) : QString();
}

namespace decimal {

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(0, decimals);
    const DecimalValue d = DecimalValue::rounded(value, decimals);
    // Beyond 18 digits a double is a whole number, which Qt writes exactly.
    return d.valid ? d.text(decimals) : QString::number(value, 'f', decimals);
}

QString entered(double value, int minDecimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    return DecimalValue::of(value).text(std::max(0, minDecimals));
}

QString exact(double value, int minDecimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const DecimalValue d = DecimalValue::shortest(value);
    return d.valid ? d.text(std::max(0, minDecimals)) : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double rounded(double value, int decimals)
{
    const DecimalValue d = DecimalValue::rounded(value, std::max(0, decimals));
    return d.valid ? d.toDouble() : value;
}

bool scaled(double value, int decimals, qint64& units)
{
    const DecimalValue d = DecimalValue::rounded(value, std::max(0, decimals));
    if (!d.valid)
        return false;
    units = d.units;
    return true;
}

} // namespace decimal
