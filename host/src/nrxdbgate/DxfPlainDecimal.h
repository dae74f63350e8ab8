// A plain decimal's text taken apart, as writers write coordinates ("1165.25", "-0.75", "20").

#pragma once

#include <cstdint>
#include <string_view>

namespace dxfnumbers {

constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

struct PlainDecimal {
    bool negative = false;
    std::uint64_t digits = 0;   // all of them, the point left out
    int whole = 0;              // places before the point
    bool point = false;         // a point was written
    int fraction = 0;           // places after it
};

// An optional minus, digits and, after a point, more digits, fifteen at most in all: its digits
// and their power of ten are exact doubles, so one division gives the correctly rounded value.
// False for any other text.
inline bool plainDecimal(std::string_view s, PlainDecimal& d)
{
    const char* p = s.data();
    const char* end = p + s.size();
    d.negative = p != end && *p == '-';
    if (d.negative)
        ++p;
    const char* first = p;
    d.digits = 0;
    while (p != end && unsigned(*p - '0') < 10)
        d.digits = d.digits * 10 + unsigned(*p++ - '0');
    d.whole = int(p - first);
    if (d.whole == 0 || d.whole > 15)
        return false;
    d.point = p != end && *p == '.';
    d.fraction = 0;
    if (d.point) {
        ++p;
        while (p != end && unsigned(*p - '0') < 10 && d.whole + d.fraction < 15) {
            d.digits = d.digits * 10 + unsigned(*p++ - '0');
            ++d.fraction;
        }
    }
    return p == end;
}

} // namespace dxfnumbers
