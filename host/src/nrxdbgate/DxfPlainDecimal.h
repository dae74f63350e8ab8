// A plain decimal's text taken apart, as writers write coordinates ("1165.25", "-0.75", "20").

#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__) && defined(__x86_64__)
#define DXFNUMBERS_PLACES_IN_SSE2 1
#include <emmintrin.h>
#endif

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table).
namespace [[gnu::visibility("hidden")]] dxfnumbers {

constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// value × tens − whole as std::fma gives it, rounded once, for a value read as whole / tens (a
// plain decimal's digits over their power of ten, of either sign): inlined where the processor's
// instruction may be missing (std::fma was then a call through the linkage table for most reals
// read). The product is split into two doubles whose sum is exact (Dekker); for a value of
// positive digits its larger part is within a factor of two of `whole`, so that their difference
// is exact too and the sum with the smaller part rounds once, as fma rounds.
inline double decimalResidual(double value, double tens, double whole)
{
#ifdef __FMA__
    return __builtin_fma(value, tens, -whole);
#else
    constexpr double kSplit = 134217729.0;   // 2^27 + 1
    auto split = [](double a, double& high, double& low) {
        const double c = kSplit * a;
        high = c - (c - a);
        low = a - high;
    };
    double vh, vl, th, tl;
    split(value, vh, vl);
    split(tens, th, tl);
    const double product = value * tens;
    const double error = ((vh * th - product) + vh * tl + vl * th) + vl * tl;
    return (product - whole) + error;
#endif
}

struct PlainDecimal {
    bool negative = false;
    std::uint64_t digits = 0;   // all of them, the point left out
    int whole = 0;              // places before the point
    bool point = false;         // a point was written
    int fraction = 0;           // places after it
    int zerosAtEnd = 0;         // of the fraction's places, the zeros it ends in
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
inline unsigned notDigitsOfWord(std::uint64_t x)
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

// Sixteen places of a text, the first eight in the low word: which are no digits, one taken out,
// and the value of their digits. In one register of sixteen bytes where there is one.
#ifdef DXFNUMBERS_PLACES_IN_SSE2
struct Places {
    __m128i values;   // each byte less '0', a digit's byte its value
};

inline Places places(std::uint64_t low, std::uint64_t high)
{
    return {_mm_sub_epi8(_mm_set_epi64x(std::int64_t(high), std::int64_t(low)), _mm_set1_epi8('0'))};
}

// A bit for each place that is no digit (bit k for place k).
inline unsigned notDigits(const Places& x)
{
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(x.values, _mm_set1_epi8(9)), x.values);
    return ~unsigned(_mm_movemask_epi8(digits)) & 0xFFFF;
}

// A bit for each place that is a zero.
inline unsigned zeroPlaces(const Places& x)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x.values, _mm_setzero_si128())));
}

// The bytes of the places up to the k-th.
struct MovedBytes {
    alignas(16) std::uint8_t bytes[16][16];
};
constexpr MovedBytes kMoved = [] {
    MovedBytes m{};
    for (int at = 0; at < 16; ++at)
        for (int k = 0; k <= at; ++k)
            m.bytes[at][k] = 0xFF;
    return m;
}();

// The places with the one at `at` taken out: those before it move one up, a zero first.
inline Places withoutPlace(const Places& x, int at)
{
    const __m128i moved = _mm_load_si128(reinterpret_cast<const __m128i*>(kMoved.bytes[at]));
    return {_mm_or_si128(_mm_and_si128(moved, _mm_slli_si128(x.values, 1)), _mm_andnot_si128(moved, x.values))};
}

// The value of sixteen digits: of each two, then four, then eight of them, a lane's each.
inline std::uint64_t digitsOf(const Places& x)
{
    const __m128i twos = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(x.values, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                       _mm_srli_epi16(x.values, 8));
    const __m128i fours = _mm_madd_epi16(twos, _mm_set1_epi32(100 | (1 << 16)));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | (1 << 16)));
    const auto both = std::uint64_t(_mm_cvtsi128_si64(eights));
    return (both & 0xFFFFFFFFu) * 100000000ull + (both >> 32);
}
#else
struct Places {
    std::uint64_t low, high;
};

inline Places places(std::uint64_t low, std::uint64_t high) { return {low, high}; }

inline unsigned notDigits(const Places& x) { return notDigitsOfWord(x.low) | notDigitsOfWord(x.high) << 8; }

inline unsigned zeroPlacesOfWord(std::uint64_t x)
{
    const std::uint64_t t = x ^ kZeros;   // a zero's byte becomes 0
    const std::uint64_t nonZero = ((t & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | t;
    return ~unsigned((((nonZero & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull) >> 56) & 0xFF;
}

inline unsigned zeroPlaces(const Places& x) { return zeroPlacesOfWord(x.low) | zeroPlacesOfWord(x.high) << 8; }

// The bytes of the first eight places and of the last up to the k-th place of sixteen.
constexpr std::uint64_t kLowMoved[] = {kBytesBelow[1], kBytesBelow[2], kBytesBelow[3], kBytesBelow[4], kBytesBelow[5],
                                       kBytesBelow[6], kBytesBelow[7], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8],
                                       kBytesBelow[8], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8], kBytesBelow[8],
                                       kBytesBelow[8]};
constexpr std::uint64_t kHighMoved[] = {0, 0, 0, 0, 0, 0, 0, 0, kBytesBelow[1], kBytesBelow[2], kBytesBelow[3], kBytesBelow[4],
                                        kBytesBelow[5], kBytesBelow[6], kBytesBelow[7], kBytesBelow[8]};

inline Places withoutPlace(const Places& x, int at)
{
    const std::uint64_t lowMoved = kLowMoved[at], highMoved = kHighMoved[at];
    return {(((x.low << 8) | '0') & lowMoved) | (x.low & ~lowMoved),
            (((x.high << 8) | (x.low >> 56)) & highMoved) | (x.high & ~highMoved)};
}

inline std::uint64_t digitsOf(const Places& x) { return eightDigits(x.low) * 100000000ull + eightDigits(x.high); }
#endif

} // namespace detail

// Whether the n bytes at a, at most 24, are the n bytes at b: in a few loads, none beyond the n
// bytes of either, where a call of memcmp cost more than the comparing.
inline bool sameShortText(const char* a, const char* b, std::size_t n)
{
    using detail::load4;
    using detail::load8;
    if (n >= 8)
        return ((load8(a) ^ load8(b)) | (load8(a + n - 8) ^ load8(b + n - 8)) | (n > 16 ? load8(a + 8) ^ load8(b + 8) : 0)) == 0;
    if (n >= 4)
        return ((load4(a) ^ load4(b)) | (load4(a + n - 4) ^ load4(b + n - 4))) == 0;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Whether two texts are the same bytes: most are short (a layer's name, a coordinate), and those
// are compared in place (see sameShortText).
inline bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return a.size() <= 24 ? sameShortText(a.data(), b.data(), a.size()) : std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// An optional minus, digits and, after a point, more digits, fifteen at most in all: its digits
// and their power of ten are exact doubles, so one division gives the correctly rounded value.
// False for any other text. Inlined wherever it is called: its parts then stay in registers.
// The text, of sixteen bytes at most after its minus, is taken as sixteen places ending with it,
// zeros before it, in two words and without a branch on each byte: the one byte that is no digit
// (if any) is the point, and taking it out moves the places before it one up, a zero first.
[[gnu::always_inline]] inline bool plainDecimal(std::string_view s, PlainDecimal& d)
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
    const Places text = places(low, high);
    const unsigned other = notDigits(text);
    if ((other & (other - 1)) != 0)   // two bytes or more that are no digits
        return false;
    d.point = other != 0;
    if (!d.point) {
        d.whole = size;
        d.fraction = 0;
        d.zerosAtEnd = 0;
        d.digits = digitsOf(text);
        return size <= 15;
    }
    const int at = __builtin_ctz(other);   // the point's place of the sixteen
    d.whole = at - (16 - size);
    d.fraction = 15 - at;
    if (d.whole == 0 || p[d.whole] != '.')
        return false;
    // The zeros the text ends in, read off the same places: they stop at the point.
    const unsigned notZero = ~zeroPlaces(text) & 0xFFFF;   // the point's place at least
    d.zerosAtEnd = 15 - (31 - __builtin_clz(notZero));
    d.digits = digitsOf(withoutPlace(text, at));
    return true;
}

} // namespace dxfnumbers
