#pragma once

#include "core/DecimalValue.h"

// An exact fraction of decimal readings: what an interpolation or a
// depth-weighted mean of readings is before it is rounded, once, to the
// places it is printed with. Sums, products and quotients are exact; a value
// that would leave the range held (far beyond any measured quantity) is
// invalid, and so is a division by zero.
class ExactRatio
{
public:
    ExactRatio() = default;
    // The decimal as the user entered or the file gave it (DecimalValue::of).
    static ExactRatio of(double value);
    static ExactRatio of(const DecimalValue& value);
    static ExactRatio whole(long long value);

    bool valid() const { return m_valid; }
    int sign() const { return m_num < 0 ? -1 : m_num > 0 ? 1 : 0; }

    ExactRatio plus(const ExactRatio& other) const;
    ExactRatio minus(const ExactRatio& other) const;
    ExactRatio times(const ExactRatio& other) const;
    ExactRatio dividedBy(const ExactRatio& other) const;
    ExactRatio abs() const
    {
        ExactRatio r = *this;
        r.m_num = m_num < 0 ? -m_num : m_num;
        return r;
    }

    // The value rounded half away from zero at `decimals` places (-1.715 at
    // 2 places is -1.72); invalid when this is.
    DecimalValue rounded(int decimals) const;

private:
    using Wide = __int128;
    static ExactRatio make(Wide num, Wide den);

    Wide m_num = 0;
    Wide m_den = 1;
    bool m_valid = false;
};
