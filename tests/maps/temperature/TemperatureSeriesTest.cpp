// The series reader, the interpolation and the weighted mean of the temperature maps and sections.

#include "maps/temperature/TemperatureSeries.h"

#include "core/DecimalValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Readings without a usable number. The cases below expect an interpolation between neighbours to
// give no value as soon as one of the two holds infinity or NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes pairs of key and temperature, the key being a depth or an elevation. A key given twice
// keeps the pair inserted last.
TemperatureSeries series(std::initializer_list<std::pair<double, double>> pairs)
{
    TemperatureSeries s;
    for (const auto& p : pairs)
        s.insert(p.first, p.second);
    return s;
}

// Equal series, NaN temperatures counting as equal.
void expectSeries(const TemperatureSeries& actual, const TemperatureSeries& expected, const char* text)
{
    // The keys are compared first because value() answers with a default for an absent key, so a
    // missing entry of 0 degrees would pass unseen. A failed ASSERT leaves this helper but not the
    // test that called it.
    ASSERT_EQ(actual.keys(), expected.keys()) << text;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // NaN is unequal even to itself, so a plain comparison would fail on two series that both
        // hold it at this key.
        const double got = actual.value(it.key());
        if (std::isnan(it.value()))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(got, it.value()) << text << " at " << it.key();
    }
}

} // namespace

TEST(TemperatureSeries, ReadsStoredTexts)
{
    const struct
    {
        const char* text;
        TemperatureSeries expected;
    } cases[] = {
        {"", {}},
        {"2.0:-1.0|3.0:-2.0", series({{2, -1}, {3, -2}})},
        {"1:5|1:7", series({{1, 7}})},                        // a later key replaces
        {"1:5||2:6|", series({{1, 5}, {2, 6}})},              // empty parts are skipped
        {"abc|1:5", series({{1, 5}})},                        // a part without ":" too
        {"1:|x:4", series({{1, 0}, {0, 4}})},                 // no number reads as 0
        {"1:2:3", series({{1, 2}})},                          // depth, then temperature
        {" 0.5 : -1.25 |2:inf", series({{0.5, -1.25}, {2, kInf}})},
        {"3:nan|nan:1", series({{3, kNaN}, {0, 1}})},         // a NaN depth cannot be a key
        {"1,5:2", series({{0, 2}})},                          // a comma is no decimal point
    };
    for (const auto& c : cases)
        expectSeries(parseSeries(QString::fromUtf8(c.text)), c.expected, c.text);
}

TEST(TemperatureSeries, ElevationIsHeadMinusHeightMinusDepth)
{
    // The readings are a list and not yet a series: depth 0.5 stands in it twice, and the repeat
    // is resolved only when a series is built from it.
    const QVector<SeriesReading> readings = parseSeriesReadings("0.5:1|2:3|0.5:4");
    ASSERT_EQ(readings.size(), 3);  // stored order, repeats included
    EXPECT_EQ(readings[2].temperature, 4);
    // With head 100 and height 1.5 the depth 0.5 lies at 100 - 1.5 - 0.5 = 98 and the depth 2 at
    // 96.5. The later reading at 0.5 wins, so 98 holds 4 and not 1.
    expectSeries(seriesByElevation(readings, 100, 1.5), series({{98, 4}, {96.5, 3}}), "elevation");
    expectSeries(seriesByDepth(readings), series({{0.5, 4}, {2, 3}}), "depth");
    // The result is the temperature at the greatest depth, here 3 at depth 2, and not the depth
    // itself nor the last reading stored.
    EXPECT_EQ(deepestReading(readings), 3.0);
    EXPECT_EQ(deepestReading(parseSeriesReadings("3:5|1:6|3:7")), 7.0);  // the later of the deepest
    EXPECT_EQ(deepestReading({}), std::nullopt);
}

TEST(TemperatureSeries, InterpolatesInclusiveAtBothEnds)
{
    // The temperature falls by 1 from depth 2 to 3, so 2.5 gives -1 - 0.5 = -1.5. Both end keys
    // belong to the range, and 1.99 or 3.01 is already outside.
    const TemperatureSeries w1 = series({{2, -1}, {3, -2}});
    // At depth 3 the reading is finite, yet no value is expected: an inner key is taken as the end
    // of the pair before it, and that pair starts with the infinity at 2.
    const TemperatureSeries gap = series({{1, 1}, {2, kInf}, {3, 3}, {4, kNaN}});
    const struct
    {
        const char* name;
        // The temporaries in the table, such as the empty series, live as long as the array
        // because they are bound while an aggregate is initialised in braces. A constructor added
        // to this struct would end that and leave the references dangling.
        const TemperatureSeries& s;
        double x;
        std::optional<double> expected;
    } cases[] = {
        {"inner", w1, 2.5, -1.5},
        {"first key", w1, 2.0, -1.0},
        {"last key", w1, 3.0, -2.0},
        {"below", w1, 1.99, std::nullopt},
        {"above", w1, 3.01, std::nullopt},
        {"NaN", w1, kNaN, std::nullopt},
        {"empty", TemperatureSeries(), 0, std::nullopt},
        {"single key at its key", series({{1, 5}}), 1, std::nullopt},
        {"non-finite neighbour", gap, 1.5, std::nullopt},
        {"inner key ends the pair before it", gap, 3.0, std::nullopt},
        {"NaN neighbour", gap, 3.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = interpolateSeries(c.s, c.x);
        // Both sides must agree on having a value before either is dereferenced; the check stops
        // the test otherwise.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
        }
        // The section's entry point has to give the very same result as the general one, bit for
        // bit, and also the same lack of a result.
        EXPECT_EQ(interpolateSectionValue(c.s, c.x), got) << c.name;
    }
}

TEST(TemperatureSeries, WeightedMeanOverTheInterval)
{
    // The temperature is twice the depth, so a mean equals the value at the middle of the
    // interval. From 0.5 to 2 the steps give 1.5 * 0.5 + 3 * 1 = 3.75, and divided by the length
    // 1.5 that is 2.5.
    const TemperatureSeries rising = series({{0, 0}, {1, 2}, {2, 4}});
    const TemperatureSeries current = series({{0, 1}, {1, 3}, {2, 5}});
    // The infinity at 2 spoils the two steps that touch it. To the end, the steps 0 to 1 and 3 to
    // 4 remain, with means 1 and 3 over equal lengths, hence 2.
    const TemperatureSeries holed = series({{0, 1}, {1, 1}, {2, kInf}, {3, 3}, {4, 3}});
    const struct
    {
        const char* name;
        const TemperatureSeries& s;
        double from, to;
        // When set, the interval runs to the deepest reading and "to" is ignored: from 1 with "to"
        // 0.5 the mean covers 1 to 2 and is 3.
        bool toEnd;
        std::optional<double> expected;
    } cases[] = {
        {"map form example", rising, 0.5, 2, false, 2.5},
        {"difference form current", current, 0.5, 2, false, 3.5},
        {"whole steps", rising, 0, 2, false, 2.0},
        // A well that does not cover the interval has no mean of it.
        {"beyond the readings", rising, -5, 50, false, std::nullopt},
        {"deeper than the deepest reading", rising, 1, 4, false, std::nullopt},
        {"above the first reading", rising, -0.5, 1, false, std::nullopt},
        {"to the end from above the first reading", rising, -0.5, 1, true, std::nullopt},
        {"inside one step", rising, 0.25, 0.75, false, 1.0},
        {"inside one step, uneven", series({{0, 0}, {4, 8}}), 1, 2, false, 3.0},
        {"from an inner key into a step", rising, 1, 1.5, false, 2.5},
        {"reversed", rising, 1.5, 0.5, false, std::nullopt},
        {"start below the deepest reading", rising, 5, 1, false, std::nullopt},
        {"collapsed", rising, 1, 1, false, std::nullopt},
        {"initial 0 to 0", rising, 0, 0, false, std::nullopt},
        {"initial 0 to 0 to the end", rising, 0, 0, true, 2.0},
        {"to the end ignores to", rising, 1, 0.5, true, 3.0},
        {"non-finite step spoils the mean", holed, 0, 4, false, std::nullopt},
        {"to the end skips a non-finite step", holed, 0, 0, true, 2.0},
        {"empty", TemperatureSeries(), 0, 1, true, std::nullopt},
        {"single reading", series({{1, 5}}), 0, 2, true, std::nullopt},
        {"NaN end", rising, kNaN, 1, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = depthWeightedMeanTemperature(c.s, c.from, c.to, c.toEnd);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-12) << c.name;
        }
        EXPECT_EQ(weightedMeanSeries(c.s, c.from, c.to, c.toEnd), got) << c.name;
        // The mean on the decimals as read may differ from the one on doubles in the last bits,
        // hence the tolerance, but both must refuse the same intervals.
        const auto asRead = depthWeightedMeanAsRead(c.s, c.from, c.to, c.toEnd);
        ASSERT_EQ(asRead.has_value(), got.has_value()) << c.name;
        if (asRead) {
            EXPECT_NEAR(*asRead, *got, 1e-12) << c.name;
        }
    }
}

// A value computed on doubles lands beside a half (-0.9645 is
// -0.96449999… there, the mean -1.715 is -1.7149999…) and rounds the wrong
// way; the value as read is the exact one and rounds away from zero.
TEST(TemperatureSeries, ValuesAsReadRoundAsTheirExactDecimals)
{
    const struct
    {
        const char* name;
        // Computed while the table is built. For the uneven steps the mean is -0.3015 * 0.3 -
        // 0.3025 * 0.7 = -0.3022 over a length of 1.
        std::optional<double> value;
        int decimals;
        const char* expected;
    } cases[] = {
        {"interpolated half below zero", interpolateSeriesAsRead(series({{0, -0.964}, {1, -0.965}}), 0.5), 3, "-0.965"},
        {"interpolated half above zero", interpolateSeriesAsRead(series({{0, 0.964}, {1, 0.965}}), 0.5), 3, "0.965"},
        {"interpolated one unit inside", interpolateSeriesAsRead(series({{0, -0.964}, {1, -0.965}}), 0.4), 3, "-0.964"},
        {"at a reading", interpolateSeriesAsRead(series({{0, -0.964}, {1, -0.965}}), 1), 3, "-0.965"},
        {"mean half below zero", depthWeightedMeanAsRead(series({{0, -1.71}, {1, -1.72}}), 0, 1, false), 2, "-1.72"},
        {"mean half above zero", depthWeightedMeanAsRead(series({{0, 1.71}, {1, 1.72}}), 0, 1, false), 2, "1.72"},
        {"mean to the end", depthWeightedMeanAsRead(series({{0, -1.71}, {1, -1.72}}), 0, 0, true), 2, "-1.72"},
        {"mean over uneven steps", depthWeightedMeanAsRead(series({{0, -0.301}, {0.3, -0.302}, {1, -0.303}}), 0, 1, false),
         4, "-0.3022"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.value.has_value()) << c.name;
        EXPECT_EQ(DecimalValue::rounded(*c.value, c.decimals).text(c.decimals), c.expected) << c.name;
    }
    // The plain interpolation on doubles is the one that errs here.
    EXPECT_EQ(DecimalValue::rounded(*interpolateSeries(series({{0, -0.964}, {1, -0.965}}), 0.5), 3).text(3), "-0.964");
}
