// A plain decimal's text taken apart, as writers write coordinates ("1165.25", "-0.75", "20").

#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table).
namespace [[gnu::visibility("hidden")]] dxfnumbers {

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

inline std::uint64_t load4(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A bit for each byte of x that is no digit (bit k for byte k), and maybe for the byte above one
// of 0x8A or more after the xor: a byte of such a text is no digit and no point, whichever of its
// bytes are marked.
inline unsigned notDigits(std::uint64_t x)
{
    const std::uint64_t t = x ^ 0x3030303030303030ull;   // a digit's byte becomes its value
    const std::uint64_t high = ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;   // set where above 9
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

constexpr std::uint64_t kZeros = 0x3030303030303030ull;

// The bytes of the first eight places and of the last up to the k-th place of sixteen.
constexpr std::uint64_t kLowMoved[] = {kBytesBelow[1], kBytesBelow[2], kBytesBelow[3], kBytesBelow[4], kBytesBelow[5],
                                       kBytesBelow[6], kBytesBelow[7], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8],
                                       kBytesBelow[8], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8],
                                       kBytesBelow[8]};
constexpr std::uint64_t kHighMoved[] = {0, 0, 0, 0, 0, 0, 0, 0, kBytesBelow[1], kBytesBelow[2], kBytesBelow[3], kBytesBelow[4],
                                        kBytesBelow[5], kBytesBelow[6], kBytesBelow[7], kBytesBelow[8]};

// The last eight places of a text of 1 to 8 bytes ending it, '0' before it: read in two loads of
// four bytes that overlap (or three of one, for a text of fewer than four), none beyond the text.
inline std::uint64_t lastEight(const char* p, int size)
{
    std::uint64_t text;   // the text in the low bytes
    if (size >= 4)
        text = load4(p) | load4(p + size - 4) << (8 * (size - 4));
    else
        text = std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[size / 2])) << (8 * (size / 2))
            | std::uint64_t(std::uint8_t(p[size - 1])) << (8 * (size - 1));
    const int before = 8 - size;
    return ((text << (4 * before)) << (4 * before)) | (kZeros & kBytesBelow[before]);
}

} // namespace detail

// An optional minus, digits and, after a point, more digits, fifteen at most in all: its digits
// and their power of ten are exact doubles, so one division gives the correctly rounded value.
// False for any other text.
// The text, of sixteen bytes at most after its minus, is taken as sixteen places ending with it,
// zeros before it, in two words and without a branch on each byte: the one byte that is no digit
// (if any) is the point, and taking it out moves the places before it one up, a zero first.
inline bool plainDecimal(std::string_view s, PlainDecimal& d)
{
    using namespace detail;
    const char* p = s.data();
    int size = int(s.size());
    d.negative = size != 0 && *p == '-';
    p += d.negative;
    size -= d.negative;
    if (size == 0 || size > 16)
        return false;
    std::uint64_t low, high;   // the first eight places and the last
    if (size >= 8) {
        const int before = 16 - size;
        low = ((load8(p) << (4 * before)) << (4 * before)) | (kZeros & kBytesBelow[before]);
        high = load8(p + size - 8);
    } else {
        low = kZeros;
        high = lastEight(p, size);
    }
    const unsigned other = notDigits(low) | notDigits(high) << 8;
    if ((other & (other - 1)) != 0)   // two bytes or more that are no digits
        return false;
    d.point = other != 0;
    if (!d.point) {
        d.whole = size;
        d.fraction = 0;
        d.digits = eightDigits(low) * 100000000ull + eightDigits(high);
        return size <= 15;
    }
    const int at = __builtin_ctz(other);   // the point's place of the sixteen
    d.whole = at - (16 - size);
    d.fraction = 15 - at;
    if (d.whole == 0 || p[d.whole] != '.')
        return false;
    // The places up to the point's take the one below them.
    const std::uint64_t lowMoved = kLowMoved[at], highMoved = kHighMoved[at];
    const std::uint64_t lowDigits = (((low << 8) | '0') & lowMoved) | (low & ~lowMoved);
    const std::uint64_t highDigits = (((high << 8) | (low >> 56)) & highMoved) | (high & ~highMoved);
    d.digits = eightDigits(lowDigits) * 100000000ull + eightDigits(highDigits);
    return true;
}

} // namespace dxfnumbers
