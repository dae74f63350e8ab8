/*
 * Checks the functions that parse, interpolate, average and merge depth profiles, which map a
 * depth to a value. Most tests are tables of cases run through one loop, with the expected result
 * beside the input. Failures are reported by a false return, and the tables also check that the
 * output variable then keeps its old content. The last two tests cover the exact counterparts of
 * the double functions, which matter when a result lies on a rounding boundary.
 */
#include "kinds/ts/DepthProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pairs are depth first, value second, inserted in the order they are listed.
DepthProfile profile(std::initializer_list<std::pair<double, double>> pairs)
{
    DepthProfile p;
    for (const auto& pair : pairs)
        p.insert(pair.first, pair.second);
    return p;
}

} // namespace

TEST(DepthProfile, ParseKeepsWhatReadsAndSkipsTheRest)
{
    // Empty text is the one input here that leaves the old profile in place. The cases below start
    // from {9, 9} and expect it gone even when parsing returns false, so a non-empty text clears
    // the profile before anything is read.
    DepthProfile p = profile({{7, 7}});
    EXPECT_FALSE(parseDepthProfile(p, QString()));
    EXPECT_EQ(p, profile({{7, 7}}));  // an empty text changes nothing

    // A bad pair is dropped without stopping the rest. "1.0:2.0:3.0" has three fields and "1,5:2"
    // a decimal comma, so nothing is left and the result is false. In
    // "+2:-3e-1|1:+.5|3:++1|4:0x10|5:1.5.1" the first two pairs read as 2 → -0.3 and 1 → 0.5, and
    // the other three are dropped.
    struct Case { const char* text; bool result; DepthProfile expected; };
    const Case cases[] = {
        {"|", false, {}},
        {":", false, {}},
        {"1.0:2.0:3.0", false, {}},
        {" 1.5 : 2 ", true, profile({{1.5, 2}})},
        {"1,5:2", false, {}},
        {"0.50:-1.20|1.00:-1.35|2.00:-0.95", true, profile({{0.5, -1.2}, {1, -1.35}, {2, -0.95}})},
        {"-1:1e1|2:-inf", true, profile({{-1, 10}})},
        {"+2:-3e-1|1:+.5|3:++1|4:0x10|5:1.5.1", true, profile({{1, 0.5}, {2, -0.3}})},
        {"nan:1|2:3", true, profile({{2, 3}})},  // a depth that is not a number cannot be ordered
    };
    for (const Case& c : cases) {
        DepthProfile q = profile({{9, 9}});
        EXPECT_EQ(parseDepthProfile(q, QString::fromUtf8(c.text)), c.result) << c.text;
        EXPECT_EQ(q, c.expected) << c.text;
    }

    // Five pairs leave two depths: x is no number, an infinite value is dropped, and the second
    // 1.00 replaces -2.5 by -2.0. A value of nan is kept, unlike inf, so depth 3 stays in the
    // profile as a reading without a number.
    DepthProfile q;
    ASSERT_TRUE(parseDepthProfile(q, QStringLiteral("1.00:-2.50|x:3|2.00:inf|3.00:nan|1.00:-2.00")));
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.value(1.0), -2.0);
    EXPECT_TRUE(std::isnan(q.value(3.0)));
}

TEST(DepthProfile, InterpolationBothVariants)
{
    // The two variants differ in the step they choose when x falls on a reading. The plain one can
    // use the step that ends at x, so it answers 20 at depth 2 of line; the strict one needs a
    // step that starts at x, and the last depth has none. Between readings they agree: in three,
    // depth 2 lies half way from 1 to 3, giving 2 + 0.5 * 4 = 4.
    const DepthProfile line = profile({{1, 10}, {2, 20}});
    const DepthProfile gap = profile({{1, 10}, {2, kNaN}, {3, 30}});
    const DepthProfile three = profile({{0, 0}, {1, 2}, {3, 6}});
    struct Case { DepthProfile p; double x; bool ok; double value; bool strictOk; double strictValue; };
    const Case cases[] = {
        {line, 1.5, true, 15, true, 15},
        {line, 1, true, 10, true, 10},
        {line, 2, true, 20, false, 0},
        {line, 0.99, false, 0, false, 0},
        {line, 2.01, false, 0, false, 0},
        {line, kNaN, false, 0, false, 0},
        {gap, 2, false, 0, false, 0},
        {gap, 1.5, false, 0, false, 0},
        {gap, 2.5, false, 0, false, 0},
        {gap, 1, false, 0, false, 0},   // both variants use a step that holds the NaN
        {profile({{1, 5}}), 1, false, 0, false, 0},
        {DepthProfile(), 1, false, 0, false, 0},
        {three, 1, true, 2, true, 2},
        {three, 2, true, 4, true, 4},
        {profile({{0, 0}, {1, kInf}, {3, 6}}), 3, false, 0, false, 0},
        {profile({{0, 0}, {1, 2}, {3, kInf}}), 1, true, 2, false, 0},  // strict uses [1, 3]
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        // -777 is in no expected result, so finding it afterwards proves that a failed call did
        // not write to its output.
        double v = -777, s = -777;
        EXPECT_EQ(interpolateDepthProfile(c.p, c.x, v), c.ok) << "case " << i;
        EXPECT_EQ(interpolateDepthProfileStrict(c.p, c.x, s), c.strictOk) << "case " << i;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -777) << "case " << i;
        EXPECT_DOUBLE_EQ(s, c.strictOk ? c.strictValue : -777) << "case " << i;
    }
}

TEST(DepthProfile, WeightedMean)
{
    // The mean is the area under the straight lines between readings, divided by the length. For p
    // over 0 to 2 the steps give 1 and 2, so 3 / 2 = 1.5; over 0.5 to 1.5 they give 0.75 and 1, so
    // 1.75.
    const DepthProfile p = profile({{0, 0}, {1, 2}, {2, 2}});
    const DepthProfile nanAt3 = profile({{0, 0}, {1, 2}, {2, 2}, {3, kNaN}});
    const DepthProfile nanAt2 = profile({{0, 0}, {1, 2}, {2, kNaN}, {3, 3}});
    // The interval is first clipped to the depths of the profile: -5 to 10 becomes 0 to 2. Equal
    // ends passed in by the caller return the interpolated value, but ends that become equal
    // through clipping, as 2 to 5 does, fail. A NaN reading spoils just the intervals that touch
    // its steps: nanAt3 still has a mean over 0 to 2.
    struct Case { DepthProfile p; double from, to; bool ok; double mean; };
    const Case cases[] = {
        {p, 0, 2, true, 1.5},
        {p, 0.5, 1.5, true, 1.75},
        {p, -5, 10, true, 1.5},
        {p, 1, 1, true, 2},
        {p, 2, 2, true, 2},           // equal ends: the first variant's value
        {p, 2, 5, false, 0},          // collapses to the depth 2
        {p, -3, 0, false, 0},         // collapses to the depth 0
        {p, 1.5, 0.5, false, 0},      // reversed
        {p, 3, 5, false, 0},          // wholly below: reversed after clipping
        {p, -5, -3, false, 0},        // wholly above: reversed after clipping
        {p, kNaN, 1, false, 0},
        {p, 0, kNaN, false, 0},
        {p, kNaN, kNaN, false, 0},
        {profile({{0, 0}, {2, 4}}), 0.5, 1.0, true, 1.5},
        {profile({{0, 0}, {1, 2}, {3, 6}}), 0, 3, true, (1 * 1 + 4 * 2) / 3.0},
        {nanAt3, 0, 3, false, 0},
        {nanAt3, 2.5, 3, false, 0},
        {nanAt3, 0, 2, true, 1.5},
        {nanAt2, 2.5, 3, false, 0},
        {nanAt2, 0, 1, true, 1},
        {profile({{1, 5}}), 0, 2, false, 0},
        {DepthProfile(), 0, 2, false, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        double mean = -777;
        EXPECT_EQ(weightedMeanDepthProfile(mean, c.p, c.from, c.to), c.ok) << "case " << i;
        // A tolerance is used because the sums are made in doubles; on failure the same line
        // checks that -777 is still there.
        EXPECT_NEAR(mean, c.ok ? c.mean : -777, 1e-12) << "case " << i;
    }
}

// A mean is judged or printed only over an interval the readings cover.
TEST(DepthProfile, CoversDepthInterval)
{
    // The ends need not be readings: 1 to 3 is covered although 3 is not a depth of p. The outer
    // depths themselves count as covered, with no tolerance beyond them, so 0.4999 and 3.5001
    // fail.
    const DepthProfile p = profile({{0.5, -1}, {1, -1.5}, {3.5, -2}});
    const struct { double from, to; bool covers; } cases[] = {
        {0.5, 3.5, true}, {1, 3, true}, {3, 4, false}, {0, 1, false}, {0.4999, 3.5, false}, {0.5, 3.5001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coversDepthInterval(p, c.from, c.to), c.covers) << c.from << "-" << c.to;
    // An empty profile covers nothing, not even an interval of zero length.
    EXPECT_FALSE(coversDepthInterval(DepthProfile(), 0, 0));
}

TEST(DepthProfile, DropNonFiniteAndUnionOfDepths)
{
    DepthProfile p = profile({{1, kInf}, {2, 5}, {3, kNaN}, {4, -kInf}});
    dropNonFiniteDepthValues(p);
    EXPECT_EQ(p, profile({{2, 5}}));

    // The union is sorted and holds a shared depth once, here 1. In the map form the keys 7 and 3
    // label the profiles and do not enter the result.
    const DepthProfile a = profile({{0.5, 1}, {1, 1}, {2, 1}});
    const DepthProfile b = profile({{1, 9}, {3, 9}});
    const QList<double> expected{0.5, 1, 2, 3};
    EXPECT_EQ(unionDepthProfileKeys(QList<DepthProfile>{a, b}), expected);
    EXPECT_EQ(unionDepthProfileKeys(QMap<int, DepthProfile>{{7, b}, {3, a}}), expected);
    EXPECT_TRUE(unionDepthProfileKeys(QList<DepthProfile>()).isEmpty());
    EXPECT_TRUE(unionDepthProfileKeys(QMap<int, DepthProfile>()).isEmpty());

    // -0.0 and 0.0 compare equal, so they must merge into one depth and leave two entries, not
    // three.
    const QList<double> zeros = unionDepthProfileKeys(QList<DepthProfile>{profile({{-0.0, 1}}), profile({{0.0, 2}, {-1, 1}})});
    ASSERT_EQ(zeros.size(), 2);
    EXPECT_EQ(zeros[0], -1);
    EXPECT_EQ(zeros[1], 0);
}

// The exact mean and interpolation round the way the decimals say: a mean of
// -1.715 is -1.7149999… summed in doubles, yet -1.72 at two places; a value
// interpolated half way between -0.125 and -0.13 is -0.1275, -0.128 at three.
// The bound of the mean on doubles: small for readings as files give them,
// none where only the exact mean can tell.
TEST(DepthProfile, MeanSlack)
{
    // Infinity means that no bound can be given and the double mean must not be relied on for
    // rounding. Equal ends fall under this too, although the mean itself accepts them. In the last
    // case doubles near 1e9 lie about 1e-7 apart, so a step of 1e-4 is known to roughly three
    // digits.
    struct Case { const char* what; DepthProfile series; double from, to; bool bounded; };
    const Case cases[] = {
        {"readings of a well", {{0.5, -1.2}, {1.0, -1.35}, {3.0, -1.8}, {10.0, -2.05}}, 0.7, 9.5, true},
        {"the range past the depths", {{0.5, 1.2}, {1.0, 1.35}}, 0.0, 20.0, true},
        {"a single depth", {{0.5, -1.2}, {1.0, -1.35}}, 0.7, 0.7, false},
        {"reversed", {{0.5, -1.2}, {1.0, -1.35}}, 1.0, 0.5, false},
        {"a value not measured", {{0.5, -1.2}, {1.0, kInf}}, 0.5, 1.0, false},
        {"one depth", {{0.5, -1.2}}, 0.0, 1.0, false},
        {"steps too narrow for their depths", {{1e9, 1.0}, {1e9 + 1e-4, 2.0}}, 0.0, 2e9, false},
    };
    for (const Case& c : cases) {
        const double slack = weightedMeanDepthProfileSlack(c.series, c.from, c.to);
        if (c.bounded) {
            EXPECT_GT(slack, 0) << c.what;
            EXPECT_LT(slack, 1e-9) << c.what;
        } else {
            EXPECT_EQ(slack, kInf) << c.what;
        }
    }
}

TEST(DepthProfile, ExactMeanAndInterpolationRoundOnTheirDecimals)
{
    // By hand: the first half metre gives (-1.38 - 1.84) / 2 * 0.5 = -0.805 and the second (-1.84
    // - 1.8) / 2 * 0.5 = -0.91, together exactly -1.715 over a length of 1.
    const DepthProfile series{{3.0, -1.38}, {3.5, -1.84}, {4.0, -1.8}};
    double inDoubles = 0;
    ASSERT_TRUE(weightedMeanDepthProfile(inDoubles, series, 3.0, 4.0));
    EXPECT_NE(inDoubles, -1.715);  // the fault the exact mean removes
    ExactRatio mean;
    ASSERT_TRUE(weightedMeanDepthProfileExact(mean, series, 3.0, 4.0));
    EXPECT_EQ(mean.rounded(2).text(2), QStringLiteral("-1.72"));
    EXPECT_EQ(mean.rounded(3).text(3), QStringLiteral("-1.715"));
    // Equal ends give the interpolated value here as well: half way between -1.38 and -1.84 is
    // -1.61.
    ASSERT_TRUE(weightedMeanDepthProfileExact(mean, series, 3.25, 3.25));
    EXPECT_EQ(mean.rounded(2).text(2), QStringLiteral("-1.61"));
    EXPECT_FALSE(weightedMeanDepthProfileExact(mean, series, 4.0, 3.0));

    const DepthProfile half{{1.0, -0.125}, {2.0, -0.13}};
    ExactRatio at;
    ASSERT_TRUE(interpolateDepthProfileExact(half, 1.5, at));
    EXPECT_EQ(at.rounded(3).text(3), QStringLiteral("-0.128"));
    // The strict exact form keeps the rule of its double counterpart: depth 1 starts a step and is
    // answered, depth 2 is the last reading and is refused.
    ASSERT_TRUE(interpolateDepthProfileStrictExact(half, 1.0, at));
    EXPECT_EQ(at.rounded(3).text(3), QStringLiteral("-0.125"));
    EXPECT_FALSE(interpolateDepthProfileStrictExact(half, 2.0, at));
    EXPECT_FALSE(interpolateDepthProfileExact(half, 2.5, at));
}
