#include "analytics/AnalyticsState.h"
#include "analytics/MeasuredValues.h"
#include "analytics/NormBands.h"
#include "core/DecimalValue.h"
#include "projects/DeformationProfile.h"

#include <gtest/gtest.h>

#include <limits>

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

// The relative settlement difference of two marks is rounded once, on the
// decimals of their readings and coordinates: 20.005 mm over 10 m is
// 0.0020005, which is 0.002001 and beyond a norm of 0.002 (in doubles the
// ratio is 0.00200049999… and was judged within it).
TEST(NormBands, RelativeSettlementOfTwoMarksIsDecidedOnTheirDecimals)
{
    const auto mark = [](double x, double y, double base, double current) {
        DeformationProfilePoint p;
        p.x = x;
        p.y = y;
        p.meas_base = base;
        p.meas_current = current;
        p.delta = current - base;
        p.hasValue = true;
        return p;
    };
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
