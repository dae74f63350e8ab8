#include "core/DecimalValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A double stands for the decimal of its shortest text: what the user typed
// or the server stored.
TEST(DecimalValue, ADoubleIsTheDecimalItWasWrittenAs)
{
    const struct
    {
        double value;
        QString text;
    } cases[] = {{2, "2"},          {2.2, "2.2"},          {0.1 + 0.2, "0.3"}, {-0.0005, "-0.0005"},
                 {1e-9, "0.000000001"}, {1200, "1200"},    {0, "0"},           {101.2345, "101.2345"},
                 {1.1 * 2, "2.2"},  {-20.00000000000001, "-20"}};  // noise past 15 digits is dropped
    for (const auto& c : cases)
        EXPECT_EQ(DecimalValue::of(c.value).text(0), c.text) << c.value;
    EXPECT_FALSE(DecimalValue::of(std::numeric_limits<double>::infinity()).valid);
    EXPECT_FALSE(DecimalValue::of(std::nan("")).valid);
}

// Rounding at a precision is half away from zero on the decimal digits,
// whatever the double's binary neighbour (1.65 is 1.6499999999999999).
TEST(DecimalValue, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    const struct
    {
        double value;
        int decimals;
        QString text;
    } cases[] = {{1.65, 1, "1.7"},          {-1.65, 1, "-1.7"},          {-0.35, 1, "-0.4"},
                 {0.25, 1, "0.3"},          {-0.45, 1, "-0.5"},          {-0.44999, 1, "-0.4"},
                 {2.675, 2, "2.68"},        {100.00005, 4, "100.0001"},  {0.0004999999999999, 6, "0.000500"},
                 {-0.0499999999999972, 4, "-0.0500"}, {1e15, 2, "1000000000000000.00"}, {0.04, 1, "0.0"},
                 {-0.04, 1, "0.0"},         {7, 0, "7"},                 {0.5, 0, "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(DecimalValue::rounded(c.value, c.decimals).text(c.decimals), c.text) << c.value << " " << c.decimals;
    EXPECT_FALSE(DecimalValue::rounded(std::numeric_limits<double>::infinity(), 2).valid);
}

// Values of different places compare exactly; multiples stay exact.
TEST(DecimalValue, ComparesAndMultipliesExactly)
{
    const auto cmp = [](double a, int da, double b) {
        return DecimalValue::rounded(a, da).compare(DecimalValue::of(b));
    };
    EXPECT_EQ(cmp(0.02, 4, 0.02), 0);
    EXPECT_EQ(cmp(0.0201, 4, 0.02), 1);
    EXPECT_EQ(cmp(0.0199, 4, 0.02), -1);
    EXPECT_EQ(cmp(-0.5, 1, -0.5), 0);
    EXPECT_EQ(cmp(-0.5, 1, -0.45), -1);
    EXPECT_EQ(cmp(5, 0, 5.000000001), -1);
    const DecimalValue two = DecimalValue::of(2);
    EXPECT_EQ(two.times(11, 1).text(2), "2.20");
    EXPECT_EQ(DecimalValue::of(0.002).times(25, 2).text(6), "0.000500");
    EXPECT_EQ(DecimalValue::of(0.002).times(8, 1).text(6), "0.001600");
    EXPECT_EQ(DecimalValue::of(2.005).times(11, 1).text(2), "2.2055");
    EXPECT_EQ(DecimalValue::of(22).compare(two.times(11, 0)), 0);
    // A value beyond the other's places by far is beyond it whatever its size.
    EXPECT_EQ(DecimalValue::of(1e18).compare(DecimalValue::of(1e-9)), 1);
    EXPECT_EQ(DecimalValue::of(-1e18).compare(DecimalValue::of(1e-9)), -1);
}

// Sums and differences of readings are exact and keep the places of the finer
// reading; a mean is rounded once, half away from zero.
TEST(DecimalValue, AddsSubtractsAndDividesExactly)
{
    const auto d = [](double v) { return DecimalValue::of(v); };
    const struct
    {
        double a, b;
        const char* difference;  // a - b at its places
        const char* sum;
    } cases[] = {
        {99.97995, 100.0, "-0.02005", "199.97995"},       {-100.02005, -100.0, "-0.02005", "-200.02005"},
        {100.02005, 100.0, "0.02005", "200.02005"},       {-99.97995, -100.0, "0.02005", "-199.97995"},
        {0.1, 0.2, "-0.1", "0.3"},                        {100.0401, 99.9799, "0.0602", "200.0200"},
        {1e15, 0.5, "999999999999999.5", "1000000000000000.5"}, {0, -0.00005, "0.00005", "-0.00005"},
        {-0.1, -2.05, "1.95", "-2.15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d(c.a).minus(d(c.b)).text(0), c.difference) << c.a << " - " << c.b;
        EXPECT_EQ(d(c.a).plus(d(c.b)).text(0), c.sum) << c.a << " + " << c.b;
    }
    // Places beyond one's range make no value rather than a wrong one.
    EXPECT_FALSE(d(1e18).minus(d(1e-9)).valid);
    EXPECT_FALSE(d(1).minus(DecimalValue()).valid);

    EXPECT_EQ(d(-0.02005).movedPoint(3).signedText(1), "-20.05");
    EXPECT_EQ(d(0.02205).movedPoint(3).signedText(1), "+22.05");
    EXPECT_EQ(d(0).movedPoint(3).signedText(1), "0.0");
    EXPECT_EQ(d(0.02).movedPoint(3).signedText(1), "+20.0");
    EXPECT_EQ(d(-0.0401).abs().text(4), "0.0401");

    const struct
    {
        double value;
        int decimals;
        const char* text;
    } rounding[] = {{-0.02005, 4, "-0.0201"}, {0.02005, 4, "0.0201"}, {-0.02004, 4, "-0.0200"},
                    {0.0200, 6, "0.02"},      {1.005, 2, "1.01"},     {-1.005, 2, "-1.01"}};
    for (const auto& r : rounding)
        EXPECT_EQ(d(r.value).roundedTo(r.decimals).text(0), r.text) << r.value << " at " << r.decimals;

    const struct
    {
        double sum;
        qint64 count;
        int decimals;
        const char* mean;
    } means[] = {{-1.38, 3, 2, "-0.46"}, {-1.37, 2, 2, "-0.69"}, {-0.9, 2, 2, "-0.45"}, {-0.9, 2, 1, "-0.5"},
                 {0.9, 2, 1, "0.5"},     {1, 3, 3, "0.333"},     {2, 3, 3, "0.667"},    {-2, 3, 0, "-1"},
                 {0.0001, 4, 2, "0.00"}};
    for (const auto& m : means)
        EXPECT_EQ(d(m.sum).dividedBy(m.count, m.decimals).text(m.decimals), m.mean) << m.sum << " / " << m.count;
    EXPECT_FALSE(d(1).dividedBy(0, 2).valid);
}
