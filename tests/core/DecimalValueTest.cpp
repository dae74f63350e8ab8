#include "core/DecimalValue.h"

#include <QPair>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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

// The written form of units and places as they stand: places the value lacks
// are zeros, a value below one gets its leading zero, a zero no sign, places
// below none (a whole number of hundreds) are written out, and the largest
// and smallest values keep every digit.
TEST(DecimalValue, TheTextOfUnitsAndPlaces)
{
    const struct
    {
        qint64 units;
        int scale;
        int minDecimals;
        QString text;
        QString signedText;
    } cases[] = {{0, 0, 0, "0", "0"},
                 {0, 3, 0, "0.000", "0.000"},
                 {0, 0, 2, "0.00", "0.00"},
                 {5, 3, 1, "0.005", "+0.005"},
                 {-5, 3, 4, "-0.0050", "-0.0050"},
                 {12, -2, 0, "1200", "+1200"},
                 {-12, -2, 1, "-1200.0", "-1200.0"},
                 {123456, 2, 1, "1234.56", "+1234.56"},
                 {-100, 2, 0, "-1.00", "-1.00"},
                 {1002345, 4, 4, "100.2345", "+100.2345"},
                 {7, 0, 2, "7.00", "+7.00"},
                 {std::numeric_limits<qint64>::max(), 18, 0, "9.223372036854775807", "+9.223372036854775807"},
                 {-std::numeric_limits<qint64>::max(), 0, 0, "-9223372036854775807", "-9223372036854775807"}};
    for (const auto& c : cases) {
        DecimalValue d;
        d.units = c.units;
        d.scale = c.scale;
        d.valid = true;
        EXPECT_EQ(d.text(c.minDecimals), c.text) << c.units << " at " << c.scale;
        EXPECT_EQ(d.signedText(c.minDecimals), c.signedText) << c.units << " at " << c.scale;
    }
    EXPECT_TRUE(DecimalValue().text(2).isNull());
    EXPECT_TRUE(DecimalValue().signedText(2).isNull());
}

// The decimal of a double is the one its text of 15 significant digits
// gives, for every kind of value a measure holds and around the edges of the
// short way to it: powers of ten, digits rounding up to the next power,
// halves in the 16th digit, the largest and smallest magnitudes it takes.
TEST(DecimalValue, ADoubleIsTheDecimalOfItsFifteenDigits)
{
    const auto expected = [](double value) {
        const QString text = QString::number(value, 'e', 14);
        const int e = text.indexOf(QLatin1Char('e'));
        QString digits = text.left(e);
        digits.remove(QLatin1Char('.'));
        digits.remove(QLatin1Char('-'));
        qint64 units = digits.toLongLong();
        int scale = 14 - text.midRef(e + 1).toInt();
        while (units != 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        return qMakePair(value < 0 ? -units : units, units == 0 ? 0 : scale);
    };
    QVector<double> values = {1e-12, 1e-13, 9.99999999999999e14, 1e15, 0.999999999999999949, 1.00000000000000049,
                              100.0, 99.99999999999999, 123456789012345.6, 0.123456789012345, 2.5e-12,
                              1.2345678901234549, 1.2345678901234551, 101.2345, -0.0005, 1.65, -99.9847};
    for (double p = 1e-13; p < 1e16; p *= 10) {
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)})
            values << v << -v;
    }
    std::mt19937_64 random(93);
    std::uniform_int_distribution<int> thousandths(0, 9999);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> power(-13, 15);
    for (int i = 0; i < 200000; ++i) {
        // elevations and differences as the server gives them, then any magnitude
        values << 100 + thousandths(random) / 10000.0 - i * 0.0011 << (thousandths(random) - 5000) / 10000.0
               << unit(random) * std::pow(10.0, power(random));
    }
    int wrong = 0;
    for (double v : values) {
        const DecimalValue d = DecimalValue::of(v);
        const auto want = expected(v);
        if (!d.valid || d.units != want.first || (d.units != 0 && d.scale != want.second)) {
            if (++wrong <= 10)
                ADD_FAILURE() << QString::number(v, 'g', 17).toStdString() << ": " << d.units << "e-" << d.scale
                              << ", its text gives " << want.first << "e-" << want.second;
        }
    }
    EXPECT_EQ(wrong, 0);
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
