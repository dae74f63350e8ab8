// A plain decimal's text taken apart, as writers write coordinates ("1165.25", "-0.75", "20").

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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

namespace detail {

inline std::uint64_t load8(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A bit for each byte of x that is no digit (bit k for byte k).
inline unsigned notDigits(std::uint64_t x)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t t = x ^ 0x3030303030303030ull;   // a digit's byte becomes its value
    const std::uint64_t high = (((t & ~kHigh) + 0x7676767676767676ull) | t) & kHigh;   // set where above 9
    return unsigned(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// The value of eight digits, the first the highest (Lemire's way).
inline std::uint64_t eightDigits(std::uint64_t x)
{
    x -= 0x3030303030303030ull;
    x = x * 10 + (x >> 8);
    return ((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))
            + ((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
}

// The bytes below the k-th of a word (k from 0 to 8).
constexpr std::uint64_t kBytesBelow[] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull,
                                         0xFFFFFFFFFFFFFFull, ~std::uint64_t(0)};

// plainDecimal() of the text after its minus, of 8 to 16 bytes (as most coordinates are): its
// bytes taken eight at a time, without a branch on each digit.
inline bool plainDecimalOfEightOrMore(const char* p, int size, PlainDecimal& d)
{
    const std::uint64_t first = load8(p), last = load8(p + size - 8);
    const unsigned other = notDigits(first) | (notDigits(last) << (size - 8));
    if ((other & (other - 1)) != 0)   // two bytes or more that are no digits
        return false;
    const int at = other ? __builtin_ctz(other) : size;   // of the point
    d.point = other != 0;
    if (d.point && p[at] != '.')
        return false;
    d.whole = at;
    d.fraction = d.point ? size - at - 1 : 0;
    if (d.whole == 0 || d.whole + d.fraction > 15)
        return false;
    // The text as sixteen places ending with it, zeros before it (low and high: the first eight
    // and the last), then the point taken out: the places up to it move one up, a zero first.
    constexpr std::uint64_t kZeros = 0x3030303030303030ull;
    const int before = 16 - size;
    const std::uint64_t low = ((first << (4 * before)) << (4 * before)) | (kZeros & kBytesBelow[before]);
    const std::uint64_t high = last;
    const int moved = d.point ? before + at + 1 : 0;   // the places that take the one below them
    const std::uint64_t lowMoved = kBytesBelow[std::min(moved, 8)], highMoved = kBytesBelow[std::max(moved - 8, 0)];
    const std::uint64_t lowDigits = (((low << 8) | '0') & lowMoved) | (low & ~lowMoved);
    const std::uint64_t highDigits = (((high << 8) | (low >> 56)) & highMoved) | (high & ~highMoved);
    d.digits = eightDigits(lowDigits) * 100000000ull + eightDigits(highDigits);
    return true;
}

} // namespace detail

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
    if (end - p >= 8 && end - p <= 16)
        return detail::plainDecimalOfEightOrMore(p, int(end - p), d);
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
