#include "analytics/AnalyticsState.h"
#include "core/MeasuredValues.h"
#include "analytics/NormBands.h"
#include "core/DecimalValue.h"
#include "kinds/ts/DepthProfile.h"
#include "projects/DeformationProfile.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <charconv>
#include <limits>
#include <random>

using namespace normbands;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}

// Each bound exactly, one unit of the measured precision inside it and one
// outside, for limits whose products are not exact in binary. A displacement
// is the exact difference of two readings, as the analytics take it.
TEST(NormBands, SettlementsOnTheLimitAndItsTenthMore)
{
    const struct
    {
        double earlier, later;  // elevations, metres
        double averagediff;     // cm
        int state;
    } cases[] = {
        {100.02, 100.0, 2, Normal},        {101.2345, 101.2145, 2, Normal},   {0, -0.0199, 2, Normal},
        {0, -0.0201, 2, Limited},          {0, 0.0220, 2, Limited},           {100.0, 99.9780, 2, Limited},
        {0, 0.0219, 2, Limited},           {0, 0.0221, 2, Fail},              {0, -0.0221, 2, Fail},
        {0, 0.03, 3, Normal},              {100.093, 100.123, 3, Normal},     {0, 0.033, 3, Limited},
        {0, 0.0331, 3, Fail},              {0, 0.0200, 2.005, Normal},        {0, 0.0201, 2.005, Limited},
        {0, 0.0220, 2.005, Limited},       {0, 0.0221, 2.005, Fail},
        // A movement on the limit is within it, whatever the sign of either
        // elevation, and 0.01 mm beyond it is not.
        {100.0, 99.97995, 2.005, Normal},  {-100.0, -100.02005, 2.005, Normal}, {0, -0.02005, 2.005, Normal},
        {100.0, 100.02005, 2.005, Normal}, {-100.0, -99.97995, 2.005, Normal},  {0.02005, 0, 2.005, Normal},
        {100.0, 99.97994, 2.005, Limited}, {-100.0, -100.02006, 2.005, Limited},
        {100.0, 99.977945, 2.005, Limited}, {-100.0, -99.977945, 2.005, Limited}, {0, -0.022055, 2.005, Limited},
        {100.0, 99.977944, 2.005, Fail},   {-100.0, -100.022056, 2.005, Fail},
        // 0.05 mm against 0.001 cm is beyond it on either sign.
        {100.0, 99.99995, 0.001, Fail},    {-100.0, -100.00005, 0.001, Fail},   {0, 0.00001, 0.001, Normal},
        {0, -0.000011, 0.001, Limited},    {0, 0.000012, 0.001, Fail},
        {0, 0, 0, Normal},                 {0, 0.0001, 0, Fail},
        {0, inf, 2, NoMeasures},           {0, 0.5, inf, NoNorms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settlementState(measured::elevationChange(c.earlier, c.later), c.averagediff), c.state)
            << c.earlier << " -> " << c.later << " against " << c.averagediff;
}

TEST(NormBands, RelativeSettlementsOnAQuarterEightTenthsAndTheLimit)
{
    const struct
    {
        double relative;
        double limit;
        int state;
    } cases[] = {
        {0.0005, 0.002, Normal},    {(100.0 - 99.95) / 100, 0.002, Normal}, {0.000499, 0.002, Normal},
        {0.000501, 0.002, Limited}, {0.0016, 0.002, Limited},               {0.001599, 0.002, Limited},
        {0.001601, 0.002, LimitedII}, {0.002, 0.002, LimitedII},            {0.0019999999999, 0.002, LimitedII},
        {0.002001, 0.002, Fail},    {0.003 * 0.1 / 0.1, 0.003, LimitedII},  {0.00075, 0.003, Normal},
        {inf, 0.002, NoMeasures},   {0.001, 0, NoNorms},                    {0.001, inf, NoNorms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeSettlementState(c.relative, c.limit), c.state) << c.relative << " " << c.limit;
}

// The mean and the base temperature are judged as printed, at the places of
// their readings, never coarser; a base temperature on the upper limit is
// within it ("не выше"): a measured well is never "НИ".
TEST(NormBands, WellsOnTheTemperatureLimits)
{
    const struct
    {
        double mean, base, th, tbf;
        int state;
    } cases[] = {
        {-1.0, -2, -1.0, -0.5, Normal},    {-1.1, -2, -1.0, -0.5, Normal},     {-0.9, -2, -1.0, -0.5, Limited},
        {-1.04, -2, -1.0, -0.5, Normal},   {-0.96, -2, -1.0, -0.5, Limited},   {-0.5, -2, -1.0, -0.5, Limited},
        {-0.99, -2, -1.0, -0.5, Limited},  {-1.01, -2, -1.0, -0.5, Normal},    {-0.51, -2, -1.0, -0.5, Limited},
        {-0.94, -2, -1.0, -0.5, Limited},  {-0.45, -2, -1.0, -0.5, LimitedII}, {-0.49, -2, -1.0, -0.5, LimitedII},
        {-0.46, -2, -0.5, -0.1, Limited},  {-0.4, -0.5, -1.0, -0.5, LimitedII},
        {-0.4, -0.6, -1.0, -0.5, LimitedII}, {-0.4, -0.4, -1.0, -0.5, Fail},   {-0.4, -0.45, -1.0, -0.5, Fail},
        {-0.4, -0.51, -1.0, -0.5, LimitedII}, {0.3, 0.3, -1.0, -0.5, Fail},    {-0.3, -0.3, -0.5, -0.3, Limited},
        {0.5, 0.5, 0.5, 1.0, Normal},      {-0.005, -2, -0.005, 0, Normal},    {-0.004, -2, -0.005, 0, Limited},
        {-0.2, inf, -1.0, -0.5, NoMeasures}, {-0.2, -0.2, inf, -0.5, NoNorms}, {-0.2, -0.2, -1.0, inf, NoNorms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(groundState(DecimalValue::of(c.mean), DecimalValue::of(c.base), c.th, c.tbf), c.state)
            << c.mean << " " << c.base << " " << c.th << " " << c.tbf;
}

// A mean of readings to 0.01 °C is judged at 0.01 °C, not at the 0.1 °C of
// coarser readings: -0.460 is above -0.5, -0.960 above -1.0.
TEST(NormBands, AMeanIsRoundedOnceToThePlacesOfItsReadings)
{
    const DepthProfile fine{{3.0, -0.6}, {3.5, -0.6}, {4.0, -0.04}};
    const DepthProfile coarse{{3.0, -0.6}, {3.5, -0.6}, {4.0, -0.1}};
    EXPECT_EQ(measured::temperatureDecimals(fine), 2);
    EXPECT_EQ(measured::temperatureDecimals(coarse), 1);
    EXPECT_EQ(measured::temperatureDecimals(DepthProfile{{1.0, -0.12345}}), 3);
    double mean = 0;
    ASSERT_TRUE(weightedMeanDepthProfile(mean, fine, 3.0, 4.0));
    const DecimalValue judged = measured::temperature(mean, measured::temperatureDecimals(fine));
    EXPECT_EQ(judged.text(2), "-0.46");
    EXPECT_EQ(groundState(judged, DecimalValue::of(-0.04), -0.5, -0.5), Fail);
    // Halves round away from zero on the decimal digits.
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } halves[] = {{-0.455, 2, "-0.46"}, {0.455, 2, "0.46"}, {-0.45, 1, "-0.5"}, {-0.0449, 2, "-0.04"},
                  {-0.045, 2, "-0.05"}, {1.0005, 3, "1.001"}, {-1.0005, 3, "-1.001"}};
    for (const auto& h : halves)
        EXPECT_EQ(measured::temperature(h.value, h.decimals).text(h.decimals), h.text) << h.value;
}

namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

// The exact decimal of a double's shortest text (a coordinate), or of its
// text of 15 significant digits (a reading as entered), as a fraction.
cpp_rational rationalOf(double value, int digits15 = 0)
{
    char text[64];
    const auto end = digits15 ? std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr
                              : std::to_chars(text, text + sizeof text, value).ptr;
    std::string digits(text, end);
    int exponent = 0;
    const auto e = digits.find_first_of("eE");
    if (e != std::string::npos) {
        exponent = std::stoi(digits.substr(e + 1));
        digits.erase(e);
    }
    const auto point = digits.find('.');
    if (point != std::string::npos) {
        exponent -= int(digits.size() - point - 1);
        digits.erase(point, 1);
    }
    const cpp_int power = boost::multiprecision::pow(cpp_int(10), unsigned(std::abs(exponent)));
    // Read as decimal digits: cpp_int takes a leading 0 for octal.
    const bool negative = !digits.empty() && digits[0] == '-';
    const auto first = digits.find_first_not_of("-0");
    const cpp_int magnitude(first == std::string::npos ? std::string("0") : digits.substr(first));
    const cpp_int units = negative ? cpp_int(-magnitude) : magnitude;
    return exponent >= 0 ? cpp_rational(units * power) : cpp_rational(units, power);
}

// The oracle: u = round half away(|Δs| · 10^6 / √D) through an integer
// square root: u = ⌊(⌊√⌊4q⌋⌋ + 1) / 2⌋ with q = Δs² · 10^12 / D.
std::string relativeByOracle(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    const cpp_rational s = (rationalOf(b.meas_current, 15) - rationalOf(b.meas_base, 15))
                           - (rationalOf(a.meas_current, 15) - rationalOf(a.meas_base, 15));
    const cpp_rational dx = rationalOf(b.x) - rationalOf(a.x), dy = rationalOf(b.y) - rationalOf(a.y);
    const cpp_rational q4 = 4 * s * s * cpp_rational(1000000000000LL) / (dx * dx + dy * dy);
    const cpp_int whole = boost::multiprecision::numerator(q4) / boost::multiprecision::denominator(q4);
    const cpp_int u = (boost::multiprecision::sqrt(whole) + 1) / 2;
    std::string digits = u.str();
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    digits.insert(digits.size() - 6, ".");
    return digits;
}

DeformationProfilePoint markAt(double x, double y, double base, double current)
{
    DeformationProfilePoint p;
    p.x = x;
    p.y = y;
    p.meas_base = base;
    p.meas_current = current;
    p.delta = current - base;
    p.hasValue = true;
    return p;
}

} // namespace

// The relative settlement difference of two marks is rounded once, on the
// decimals of their readings and coordinates: 20.005 mm over 10 m is
// 0.0020005, which is 0.002001 and beyond a norm of 0.002 (in doubles the
// ratio is 0.00200049999… and was judged within it).
TEST(NormBands, RelativeSettlementOfTwoMarksIsDecidedOnTheirDecimals)
{
    const auto mark = markAt;
    const struct
    {
        DeformationProfilePoint a, b;
        const char* text;
        int state;
    } cases[] = {
        {mark(0, 0, 100, 100), mark(10, 0, 100, 99.979995), "0.002001", Fail},
        {mark(0, 0, 100, 100), mark(10, 0, 100, 99.980005), "0.002000", LimitedII},
        {mark(0, 0, -0.5, -0.5), mark(0, 10, -0.5, -0.479995), "0.002001", Fail},
        {mark(3, 4, 1, 1), mark(0, 0, 1, 1.0000025), "0.000001", Normal},  // 5 m: exactly on a half
        {mark(0, 0, 1, 1), mark(1, 1, 1, 1.01), "0.007071", Fail},       // √2 m
        {mark(5, 5, 1, 1), mark(5, 5, 1, 2), "0.000000", Normal},        // one place
    };
    for (const auto& c : cases) {
        const double r = relativeSettlementDiff(c.a, c.b);
        EXPECT_EQ(decimal::fixed(r, kRelativeSettlementDecimals), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(normbands::relativeSettlementState(r, 0.002), c.state) << c.text;
    }
}


// Marks clicked in the drawing have 9-decimal coordinates, at up to 7,000 km
// from the origin, and readings to 1e-6 m: the relative settlement
// difference is decided exactly for all of them (its products were once
// too large for the exact type, read as "below the half" and printed a unit
// lower), against an oracle on fractions of any size; halves and values on
// the norm's bound included.
TEST(NormBands, RelativeSettlementIsExactAtTheFieldsExtremes)
{
    // 4.5 mm over 33.0804 m far from the origin: 0.000136, not 0.000133.
    const DeformationProfilePoint a = markAt(7000000.123456789, -6999999.987654321, 101.123456, 101.123456);
    const DeformationProfilePoint b = markAt(7000000.123456789 + 33.0804, -6999999.987654321, 101.123456, 101.118956);
    EXPECT_EQ(decimal::fixed(relativeSettlementDiff(a, b), kRelativeSettlementDecimals), "0.000136");
    EXPECT_EQ(relativeByOracle(a, b), "0.000136");

    struct Case
    {
        DeformationProfilePoint a, b;
    };
    std::vector<Case> cases = {
        // Exactly on a half (3-4-5 triangles) and on the norm 0.002, at both ends of the field.
        {markAt(6999999.000000001, 0.000000001, 1, 1), markAt(6999996.000000001, 4.000000001, 1, 1.0000025)},
        {markAt(-7000000, 7000000, -0.5, -0.5), markAt(-6999997, 7000004, -0.5, -0.51)},
        {markAt(7000000.5, 7000000.25, 1000.000001, 1000.000001), markAt(7000003.5, 7000004.25, 1000.000001, 999.9900005)},
        {markAt(1e-9, 2e-9, 0.000001, 0.000002), markAt(4e-9, 6e-9, 0.000001, 0.000001)},
    };
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<long long> place(-7000000000000000LL, 7000000000000000LL);  // 1e-9 m
    std::uniform_int_distribution<long long> step(-100000000000LL, 100000000000LL);           // up to 100 m
    std::uniform_int_distribution<long long> reading(-1000000000LL, 1000000000LL);           // 1e-6 m, ±1 km
    std::uniform_int_distribution<long long> movement(-100000LL, 100000LL);                  // up to 10 cm
    for (int i = 0; i < 3000; ++i) {
        const long long x = place(random), y = place(random);
        const long long base = reading(random), base2 = reading(random);
        cases.push_back({markAt(x * 1e-9, y * 1e-9, base * 1e-6, (base + movement(random)) * 1e-6),
                         markAt((x + step(random)) * 1e-9, (y + step(random)) * 1e-9, base2 * 1e-6,
                                (base2 + movement(random)) * 1e-6)});
    }
    int differing = 0;
    for (const Case& c : cases) {
        if (planeDistance(c.a, c.b) == 0)
            continue;
        const QString got = decimal::fixed(relativeSettlementDiff(c.a, c.b), kRelativeSettlementDecimals);
        const std::string expected = relativeByOracle(c.a, c.b);
        if (got.toStdString() != expected && ++differing <= 5)
            ADD_FAILURE() << got.toStdString() << " instead of " << expected << " for (" << c.a.x << ", " << c.a.y
                          << ") – (" << c.b.x << ", " << c.b.y << ")";
    }
    EXPECT_EQ(differing, 0);
}
