// A plain decimal of the drawing reader is taken apart as its grammar tells (an optional minus,
// digits, a point and more digits, fifteen at most; the zeros its fraction ends in), and its digits
// over their power of ten are the double from_chars() reads, bit for bit: at the edges of the
// grammar and of the doubles, and for some millions of texts made at random.

#include "../../host/src/nrxdbgate/DxfPlainDecimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

// The grammar told one byte at a time: the parts of the text, or false.
bool plainByBytes(const std::string& s, dxfnumbers::PlainDecimal& d)
{
    std::size_t i = 0;
    d = {};
    d.negative = i < s.size() && s[i] == '-';
    i += d.negative;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++d.whole)
        d.digits = d.digits * 10 + unsigned(s[i] - '0');
    d.point = i < s.size() && s[i] == '.';
    if (d.point)
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++d.fraction)
            d.digits = d.digits * 10 + unsigned(s[i] - '0');
    for (std::size_t end = s.size(); d.zerosAtEnd < d.fraction && s[end - 1] == '0'; --end)
        ++d.zerosAtEnd;
    return i == s.size() && d.whole > 0 && d.whole + d.fraction <= 15;
}

std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Checks the text against the grammar and, if plain, its value against from_chars(); returns
// whether it is plain.
bool checkText(const std::string& s)
{
    dxfnumbers::PlainDecimal expected, got;
    const bool plain = plainByBytes(s, expected);
    EXPECT_EQ(dxfnumbers::plainDecimal(s, got), plain) << s;
    if (!plain)
        return false;
    EXPECT_EQ(got.negative, expected.negative) << s;
    EXPECT_EQ(got.digits, expected.digits) << s;
    EXPECT_EQ(got.whole, expected.whole) << s;
    EXPECT_EQ(got.point, expected.point) << s;
    EXPECT_EQ(got.fraction, expected.fraction) << s;
    EXPECT_EQ(got.zerosAtEnd, expected.zerosAtEnd) << s;
    const double quotient = double(got.digits) / dxfnumbers::kTens[got.fraction];
    double read = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), read);
    EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
    EXPECT_EQ(bitsOf(got.negative ? -quotient : quotient), bitsOf(read)) << s;
    return true;
}

TEST(PlainDecimal, EdgesOfTheGrammarAndOfTheDoubles)
{
    const struct {
        const char* text;
        bool plain;
    } cases[] = {
        // the bench's and the surveyors' coordinates
        {"412345.678", true}, {"6212345.125", true}, {"0.0", true}, {"2.5", true}, {"-412000.350", true},
        {"1.39489", true}, {"0.895453", true}, {"12.0461", true},
        // zeros and signs
        {"0", true}, {"-0", true}, {"-0.0", true}, {"0.", true}, {"5.", true}, {"-5.", true}, {"007", true},
        {"000000000000000", true}, {"0000000000000000", false}, {"-000.000", true}, {"100.", true}, {"100.00", true},
        {"1.0000000000000", true}, {"10.01000", true}, {"1000000.0000000", true},
        {".5", false}, {"-.5", false}, {"+5", false}, {"--5", false}, {"5-", false}, {"-", false}, {"", false},
        {".", false}, {"-.", false},
        // fifteen digits, sixteen, seventeen, each length of text up to the longest taken and past it
        {"123456789012345", true}, {"1234567890123456", false}, {"12345678901234567", false},
        {"12345678901234.5", true}, {"1.23456789012345", true}, {"0.12345678901234", true},
        {"-0.12345678901234", true}, {"0.123456789012345", false}, {"1.234567890123456", false},
        {"1", true}, {"12", true}, {"1.2", true}, {"12.3", true}, {"1.234", true}, {"12345", true}, {"1.23456", true},
        {"1234.567", true}, {"-1234.567", true}, {"123456789", true}, {"1234567.89", true}, {"12345.67890", true},
        {"1234567890.12", true}, {"123456.7890123", true}, {"12345678901.234", true}, {"-12345678901.234", true},
        // the largest and smallest values, 2^53 and its neighbours, halves in the last digit
        {"999999999999999", true}, {"-999999999999999", true}, {"0.00000000000001", true},
        {"0.000000000000001", false}, {"0.99999999999999", true}, {"900719925474099", true},
        {"90071992547409.9", true}, {"900719925474099.2", false}, {"9007199254740992", false},
        {"9007199254740993", false}, {"4503599627370496.5", false}, {"450359962737049", true},
        {"45035996273704.9", true}, {"-45035996273704.5", true}, {"0.5", true}, {"1.25", true},
        {"0.125", true}, {"2.675", true}, {"1.005", true}, {"0.30000000000000", true}, {"0.1", true},
        {"0.7", true}, {"8.5", true}, {"9.95", true}, {"1000000000000.5", true}, {"100000000000000.5", false},
        // forms no plain decimal has: exponents, powers of ten at the edge of the exact ones, blanks, bytes
        {"1e22", false}, {"1e23", false}, {"1E5", false}, {"10000000000000000000000", false}, {"1e-5", false},
        {" 1", false}, {"1 ", false}, {"1..2", false}, {"1.2.3", false}, {"1,5", false}, {"inf", false},
        {"nan", false}, {"0x10", false}, {"12\xd0\x31", false}, {"1234567\x8a""9", false}, {"\xff\xff\xff\xff", false},
        {"1234567.\x8a", false}, {"12/4", false}, {"12:4", false}, {"1234567890/.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checkText(c.text), c.plain);
    }
}

TEST(PlainDecimal, TextsMadeAtRandomReadAsFromChars)
{
    std::mt19937_64 random(20261216);
    long long plain = 0;
    for (int i = 0; i < 3000000; ++i) {
        std::string s;
        if (random() % 4 == 0)
            s = "-";
        const int whole = 1 + int(random() % 15);
        const int fraction = int(random() % (16 - whole));
        for (int k = 0; k < whole; ++k)
            s += char('0' + random() % 10);
        if (fraction > 0 || random() % 2 == 0)
            s += '.';
        for (int k = 0; k < fraction; ++k)
            s += char('0' + random() % 10);
        // Now and then a byte of any value in any place, or one more digit.
        if (random() % 8 == 0)
            s[random() % s.size()] = char(random() % 256);
        else if (random() % 16 == 0)
            s.insert(random() % (s.size() + 1), 1, char('0' + random() % 10));
        plain += checkText(s);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(plain, 2000000);
}

} // namespace

namespace {

// The residual of a value read as digits over their power of ten, against the library's fma: bit
// for bit where the digits are positive, and on the same side of every bound the reader compares
// it with where the value is negative (whose product lies near minus the digits).
void checkResidual(std::uint64_t digits, int fraction, bool negative)
{
    const double tens = dxfnumbers::kTens[fraction];
    const double read = double(std::int64_t(digits)) / tens;
    const double value = negative ? -read : read;
    const double whole = double(std::int64_t(digits));
    const double expected = std::fma(value, tens, -whole);
    const double got = dxfnumbers::decimalResidual(value, tens, whole);
    if (!negative) {
        EXPECT_EQ(bitsOf(got), bitsOf(expected)) << digits << " / 1e" << fraction;
    }
    for (int places = 0; places <= 15; ++places) {
        const double bound = 0.5 * dxfnumbers::kTens[places];
        EXPECT_EQ(std::fabs(got) * 1e16 < bound, std::fabs(expected) * 1e16 < bound) << digits << " / 1e" << fraction;
    }
}

TEST(PlainDecimal, TheResidualOfAReadValueIsTheOneFmaGives)
{
    // The edges: no digits, one, the most of fifteen places, powers of ten and their neighbours.
    for (int fraction = 0; fraction <= 15; ++fraction)
        for (const std::uint64_t digits : {0ull, 1ull, 5ull, 9ull, 10ull, 99ull, 100000ull, 123456789012345ull,
                                           999999999999999ull, 100000000000000ull, 100000000000001ull, 412025448ull})
            for (const bool negative : {false, true})
                checkResidual(digits, fraction, negative);
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 2000000 && !::testing::Test::HasFailure(); ++i) {
        const int places = 1 + int(random() % 15);
        std::uint64_t digits = random() % 1000000000000000ull;
        for (int k = places; k < 15; ++k)
            digits /= 10;
        checkResidual(digits, int(random() % 16), random() % 4 == 0);
    }
}

} // namespace
