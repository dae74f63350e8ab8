#include "core/TextNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// fixedText writes every value as QString::number(value, 'f', decimals) does:
// exact ties (binary fractions such as 0.125) rounded away from zero, signs of
// values that round to zero, what is no finite number, decimals out of reach.
TEST(FixedText, WritesWhatQtWrites)
{
    std::vector<std::pair<double, int>> cases = {
        {0.125, 2}, {-0.125, 2}, {2.5, 0}, {-2.5, 0}, {0.375, 2}, {1.0625, 3}, {6000000.125, 2},
        {-6000000.125, 2}, {0.0, 2}, {-0.0, 2}, {-0.001, 2}, {0.004, 2}, {1e20, 2}, {123456789.123456789, 9},
        {1.005, 2}, {2.675, 2}, {99.995, 2}, {0.5, 0}, {1.5, 0}, {-0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2}, {std::numeric_limits<double>::infinity(), 4},
        {-std::numeric_limits<double>::infinity(), 0}, {3.14159, -1}, {3.14159, 12}, {1e-300, 4},
        {std::numeric_limits<double>::max(), 2}, {4503599627370495.5, 0},
    };
    std::mt19937_64 random(102);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const double magnitude : {1e-3, 1.0, 360.0, 1e4, 6e6, 1e12}) {
        for (int i = 0; i < 2000; ++i) {
            const double v = unit(random) * magnitude;
            cases.push_back({v, i % 7});
            // Binary fractions: exact ties at one place or another.
            cases.push_back({std::round(v * 16) / 16, i % 5});
        }
    }
    for (const auto& [value, decimals] : cases)
        EXPECT_EQ(fixedText(value, decimals), QString::number(value, 'f', decimals)) << value << " at " << decimals;
}
