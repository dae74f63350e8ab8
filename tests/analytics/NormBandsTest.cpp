#include "analytics/AnalyticsState.h"
#include "analytics/NormBands.h"

#include <gtest/gtest.h>

#include <limits>

using namespace normbands;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}

// Each bound exactly, one unit of the measured precision inside it and one
// outside, for limits whose products are not exact in binary.
TEST(NormBands, SettlementsOnTheLimitAndItsTenthMore)
{
    const struct
    {
        double displacement;  // metres, as two elevations' difference gives it
        double averagediff;   // cm
        int state;
    } cases[] = {
        {100.0 - 100.02, 2, Normal},       {101.2145 - 101.2345, 2, Normal}, {-0.0199, 2, Normal},
        {-0.0201, 2, Limited},             {0.0220, 2, Limited},             {99.9780 - 100.0, 2, Limited},
        {0.0219, 2, Limited},              {0.0221, 2, Fail},                {-0.0221, 2, Fail},
        {0.03, 3, Normal},                 {100.123 - 100.093, 3, Normal},   {0.033, 3, Limited},
        {0.0331, 3, Fail},                 {0.0200, 2.005, Normal},          {0.0201, 2.005, Limited},
        {0.0220, 2.005, Limited},          {0.0221, 2.005, Fail},            {0.02005, 2.005, Limited},
        {0.0, 0, Normal},                  {0.0001, 0, Fail},
        {inf, 2, NoMeasures},              {0.5, inf, NoNorms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settlementState(c.displacement, c.averagediff), c.state) << c.displacement << " " << c.averagediff;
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

// The mean and the base temperature count to 0.1 °C; a base temperature on
// the upper limit is within it ("не выше"): a measured well is never "НИ".
TEST(NormBands, WellsOnTheTemperatureLimits)
{
    const struct
    {
        double mean, base, th, tbf;
        int state;
    } cases[] = {
        {-1.0, -2, -1.0, -0.5, Normal},    {-1.1, -2, -1.0, -0.5, Normal},     {-0.9, -2, -1.0, -0.5, Limited},
        {-1.04, -2, -1.0, -0.5, Normal},   {-0.96, -2, -1.0, -0.5, Normal},   {-0.5, -2, -1.0, -0.5, Limited},
        {-0.94, -2, -1.0, -0.5, Limited},  {-0.45, -2, -1.0, -0.5, Limited},  {-0.44, -2, -1.0, -0.5, LimitedII}, {-0.4, -0.5, -1.0, -0.5, LimitedII},
        {-0.4, -0.6, -1.0, -0.5, LimitedII}, {-0.4, -0.4, -1.0, -0.5, Fail},   {-0.4, -0.45, -1.0, -0.5, LimitedII},
        {-0.4, -0.44, -1.0, -0.5, Fail},   {0.3, 0.3, -1.0, -0.5, Fail},       {-0.3, -0.3, -0.5, -0.3, Limited},
        {-0.2, inf, -1.0, -0.5, NoMeasures}, {-0.2, -0.2, inf, -0.5, NoNorms}, {-0.2, -0.2, -1.0, inf, NoNorms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(groundState(c.mean, c.base, c.th, c.tbf), c.state)
            << c.mean << " " << c.base << " " << c.th << " " << c.tbf;
}
