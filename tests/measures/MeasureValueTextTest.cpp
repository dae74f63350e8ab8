#include "core/DecimalValue.h"
#include "measures/KindMeasure.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The rule written plainly: the value's shortest decimals, every one of them
// (nothing measured is rounded off); with four decimals or less, Qt's fixed
// text.
QString plainValueText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 4);
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const int point = shortest.indexOf(QLatin1Char('.'));
    if (point < 0 || shortest.size() - point - 1 <= 4)
        return QString::number(value, 'f', 4);
    return shortest;
}

} // namespace

// Field values (few decimals, either sign), values on a rounding half, carries
// into a new digit, values too small to show, zeros of both signs, large and
// huge values and what is not finite: the text is the rule's for each, and
// reads back as the very value.
TEST(MeasureValueText, FollowsTheRuleForEveryKindOfValue)
{
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 12.34, -12.34, -5.5, 98.70925, 98.70924999, 99.99995, -99.99995,
        0.99995, -0.99995, 9.99995, 0.00005, -0.00005, 0.00004999, 1e-10, -1e-10, 5e-324, -5e-324,
        0.1 + 0.2, 1.0 / 3, -2.0 / 3, 123456.78905, 999999999.99995, 999999999.9999, 1e9, -1e9, 1e9 + 0.5,
        123456789012.345, 1e15 + 0.125, 1e22, -1e23, 1.7976931348623157e308, -1.7976931348623157e308,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double value : cases) {
        EXPECT_EQ(measureValueText(value), plainValueText(value)) << value;
        if (std::isfinite(value))
            EXPECT_EQ(measureValueText(value).toDouble(), value) << value;  // stored as read
    }

    std::mt19937_64 random(20231214);
    std::uniform_int_distribution<int> decimals(0, 8);
    std::uniform_int_distribution<int> magnitude(-6, 12);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<quint64> bits;
    for (int i = 0; i < 20000; ++i) {
        // A value as a file writes it (a few decimals), and any double at all.
        const double scale = std::pow(10.0, decimals(random));
        const double written = std::round(unit(random) * std::pow(10.0, magnitude(random)) * scale) / scale;
        quint64 raw = bits(random);
        double any;
        std::memcpy(&any, &raw, sizeof any);
        for (double value : {written, any}) {
            ASSERT_EQ(measureValueText(value), plainValueText(value)) << value;
            if (std::isfinite(value))
                ASSERT_EQ(measureValueText(value).toDouble(), value) << value;
        }
    }
}
