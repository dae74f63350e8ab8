/*
 * Carries out fraction arithmetic on 128-bit integers, so that nothing is rounded before rounded()
 * is called. Results of the operations pass through make(), which reduces them and keeps the
 * denominator positive; sign() and rounded() depend on that. A product that overflows or a zero
 * divisor gives an invalid ratio, and operations on an invalid ratio stay invalid, so a chain of
 * them can be checked once at its end.
 */
#include "core/ExactRatio.h"

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// Beyond this a product of two parts could leave the 128-bit range.
constexpr Wide kLimit = Wide(1) << 100;

Wide absolute(Wide v) { return v < 0 ? -v : v; }

// Euclid's algorithm on magnitudes; with a zero numerator it returns the denominator, so make()
// stores zero as 0/1.
Wide gcd(Wide a, Wide b)
{
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const Wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

bool multiply(Wide a, Wide b, Wide& out) { return !__builtin_mul_overflow(a, b, &out); }

} // namespace

ExactRatio ExactRatio::make(Wide num, Wide den)
{
    ExactRatio r;
    if (den == 0)
        return r;
    // The sign moves to the numerator: dividing by a negative ratio arrives here with a negative
    // denominator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide g = gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    // Tested after the reduction, so a large pair that cancels down is still accepted.
    if (absolute(num) > kLimit || den > kLimit)
        return r;
    r.m_num = num;
    r.m_den = den;
    r.m_valid = true;
    return r;
}

ExactRatio ExactRatio::of(const DecimalValue& value)
{
    if (!value.valid)
        return ExactRatio();
    // The scale becomes a power of ten: units 15 at scale 1 is 15/10, which make() reduces to 3/2.
    // A negative scale multiplies the numerator instead.
    Wide num = value.units;
    Wide den = 1;
    // A power beyond the range held is refused before it could wrap.
    for (int s = value.scale; s > 0; --s) {
        if (den > kLimit)
            return ExactRatio();
        den *= 10;
    }
    for (int s = value.scale; s < 0; ++s) {
        if (absolute(num) > kLimit)
            return ExactRatio();
        num *= 10;
    }
    return make(num, den);
}

ExactRatio ExactRatio::of(double value)
{
    return std::isfinite(value) ? of(DecimalValue::of(value)) : ExactRatio();
}

ExactRatio ExactRatio::whole(long long value)
{
    return make(value, 1);
}

ExactRatio ExactRatio::plus(const ExactRatio& other) const
{
    Wide a = 0, b = 0, d = 0;
    if (!m_valid || !other.m_valid || !multiply(m_num, other.m_den, a) || !multiply(other.m_num, m_den, b)
        || !multiply(m_den, other.m_den, d))
        return ExactRatio();
    return make(a + b, d);
}

ExactRatio ExactRatio::minus(const ExactRatio& other) const
{
    // The copy keeps the validity of other, so plus() refuses an invalid operand here too.
    ExactRatio negated = other;
    negated.m_num = -other.m_num;
    return plus(negated);
}

ExactRatio ExactRatio::times(const ExactRatio& other) const
{
    Wide n = 0, d = 0;
    if (!m_valid || !other.m_valid || !multiply(m_num, other.m_num, n) || !multiply(m_den, other.m_den, d))
        return ExactRatio();
    return make(n, d);
}

ExactRatio ExactRatio::dividedBy(const ExactRatio& other) const
{
    Wide n = 0, d = 0;
    if (!m_valid || !other.m_valid || other.m_num == 0 || !multiply(m_num, other.m_den, n)
        || !multiply(m_den, other.m_num, d))
        return ExactRatio();
    return make(n, d);
}

DecimalValue ExactRatio::rounded(int decimals) const
{
    DecimalValue d;
    if (!m_valid || decimals < 0 || decimals > 18)
        return d;
    Wide n = m_num;
    for (int i = 0; i < decimals; ++i)
        if (!multiply(n, 10, n))
            return d;
    // Division truncates toward zero and the remainder takes the sign of n. For -1.715 at 2
    // places, -343/200 gives n = -34300, q = -171 and r = -100; twice 100 reaches 200, so q
    // becomes -172.
    Wide q = n / m_den;
    const Wide r = n % m_den;
    if (2 * absolute(r) >= m_den)
        q += n < 0 ? -1 : 1;
    if (absolute(q) > Wide(std::numeric_limits<qint64>::max()))
        return d;
    d.units = qint64(q);
    d.scale = decimals;
    d.valid = true;
    return d;
}
