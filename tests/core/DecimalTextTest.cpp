#include "core/DecimalValue.h"

#include <gtest/gtest.h>

#include <limits>

// Halves round away from zero on the decimal a value was written as, for
// either sign, whatever binary fraction stores it; a carry runs through every
// digit; nothing rounds to "-0".
TEST(DecimalText, RoundsHalvesAwayFromZeroOnTheirDecimalDigits)
{
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.65, 1, "1.7"},       {-1.65, 1, "-1.7"},     {-0.35, 1, "-0.4"},     {0.35, 1, "0.4"},
        {2.675, 2, "2.68"},     {-2.675, 2, "-2.68"},   {1.005, 2, "1.01"},     {0.125, 2, "0.13"},
        {1.64999, 1, "1.6"},    {-1.64999, 1, "-1.6"},  {0.05, 1, "0.1"},       {-0.05, 1, "-0.1"},
        {-0.04, 1, "0.0"},      {-0.0, 2, "0.00"},      {0.0, 0, "0"},          {2.5, 0, "3"},
        {-2.5, 0, "-3"},        {9.95, 1, "10.0"},      {-99.995, 2, "-100.00"}, {0.9999, 3, "1.000"},
        {12.5, 2, "12.50"},     {100.0, 4, "100.0000"}, {1e-7, 2, "0.00"},      {-20.0, 2, "-20.00"},
        {123456.00005, 4, "123456.0001"}, {1e20, 1, "100000000000000000000.0"},
        {0.000500, 6, "0.000500"}, {0.0000005, 6, "0.000001"}, {22.000000000000004, 2, "22.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal::fixed(c.value, c.decimals).toStdString(), c.text) << c.value << " at " << c.decimals;
        EXPECT_EQ(decimal::rounded(c.value, c.decimals), QString::fromLatin1(c.text).toDouble()) << c.value;
    }
    EXPECT_EQ(decimal::fixed(std::numeric_limits<double>::infinity(), 1), "inf");
}

TEST(DecimalText, ScaledUnitsAreTheRoundedDigits)
{
    qint64 units = 0;
    ASSERT_TRUE(decimal::scaled(280799.995, 2, units));
    EXPECT_EQ(units, 28080000);
    ASSERT_TRUE(decimal::scaled(-1.65, 1, units));
    EXPECT_EQ(units, -17);
    EXPECT_FALSE(decimal::scaled(std::numeric_limits<double>::quiet_NaN(), 2, units));
    EXPECT_FALSE(decimal::scaled(1e300, 2, units));
}

// A limit or a level prints as entered: never rounded, at least the places asked.
TEST(DecimalText, EnteredValuesKeepTheirDecimals)
{
    const struct
    {
        double value;
        int places;
        const char* text;
    } cases[] = {{-0.35, 1, "-0.35"}, {0.35, 1, "0.35"}, {2, 1, "2.0"},       {-1.72, 1, "-1.72"}, {-1.7, 1, "-1.7"},
                 {0.0020005, 1, "0.0020005"}, {-0.0, 1, "0.0"}, {100, 0, "100"}, {1e-7, 1, "0.0000001"}, {-2.005, 2, "-2.005"}};
    for (const auto& c : cases)
        EXPECT_EQ(decimal::entered(c.value, c.places), QString::fromLatin1(c.text)) << c.value;
}
