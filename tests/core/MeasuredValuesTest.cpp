// Settlements printed from their readings: exact, every place they hold.

#include "core/MeasuredValues.h"

#include <gtest/gtest.h>

#include <limits>

// Readings are in metres and the result is later minus earlier, times 1000, so sinking is
// negative: 100 to 99.9969 is -0.0031 m and prints -3.1.
TEST(MeasuredValues, SettlementsInMillimetresAreTheExactDifferenceOfTheirReadings)
{
    // Infinity stands for a missing reading; on either side it gives an empty text, not a number.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        double earlier, later;
        // The fewest decimals printed, not a fixed count: with 1, going from 100.00005 to 100
        // still prints -0.05. The third decimal is the last one kept, so -0.0005 mm becomes
        // -0.001.
        int minDecimals;
        const char* expected;
    } cases[] = {
        {"readings to 0.1 mm", 100, 99.9969, 1, "-3.1"},
        {"a rise", 99.9969, 100, 1, "3.1"},
        {"no change", 100, 100, 1, "0.0"},
        {"below 0.05 mm is no -0.0", 100.00002, 100.00001, 1, "-0.01"},
        {"readings to 0.01 mm keep their places", 100.00005, 100, 1, "-0.05"},
        {"a difference no double holds", 99.97995, 100.02005, 2, "40.10"},
        {"readings to 0.001 mm", 101.25005, 101.249994, 2, "-0.056"},
        {"finer than an instrument gives: rounded once, half away from zero", 100, 99.9999995, 2, "-0.001"},
        {"one unit inside the half", 100, 99.9999996, 2, "0.000"},
        {"far from the origin", 7000000.12345, 7000000.12346, 2, "0.01"},
        {"no earlier reading", kInf, 100, 2, ""},
        {"no later reading", 100, kInf, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measured::settlementMillimetres(c.earlier, c.later, c.minDecimals), QString::fromUtf8(c.expected))
            << c.name;
}
