/*
 * Checks the verdicts TSImportValidator gives on a measured temperature series, first through its
 * two static decisions on single points, then through validate against rows in a test database.
 * validate finds the position of the record's element, reads that position's depth range and the
 * series of an earlier cycle, and writes flags, means, outliers and steep points into the record.
 * What it reads is kept in the validator until clearCache, so the tests take care whether rows
 * change before or after a read. The last test requires the same verdicts however the earlier
 * series were fetched.
 */
#include "TsDbFixture.h"

#include "kinds/ts/TSImportValidator.h"
#include "kinds/ts/TSMeasure.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Marks a mean or a criterion bound that was not determined.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the ids directly instead of looking them up, so a test can also use ids that the lists
// lack, such as 23, 77 or -1. The record exists in memory only and is not stored in ts_meas.
TSMeasure recordOf(int elementId, int cycleId, const QString& series)
{
    TSMeasure m(LookupList{{QStringLiteral("TS-1"), 21}, {QStringLiteral("TS-2"), 22}}, {}, {},
                LookupList{{QStringLiteral("01.03.23 | 05.03.23 | "), 1}, {QStringLiteral("06.03.23 | 31.03.23 | "), 2}});
    m.elementId = elementId;
    m.cycleId = cycleId;
    m.setSeriesText(series);
    return m;
}

} // namespace

TEST(TSImportValidator, PositionOfElement)
{
    // Element 21 is listed under positions 1 and 2. The lowest position wins, whatever the order
    // of insertion, since a QMap is kept sorted by key.
    QMap<int, QList<int>> map{{2, {21, 5}}, {1, {7, 21}}, {3, {9}}};
    TSImportValidator v(&map);
    EXPECT_EQ(v.positionOfElement(21), 1);
    EXPECT_EQ(v.positionOfElement(9), 3);
    EXPECT_EQ(v.positionOfElement(99), -1);
    EXPECT_EQ(v.positionOfElement(-1), -1);
    // The validator works from the caller's map through a pointer, so after clearCache it sees the
    // emptied map. The map therefore has to outlive the validator.
    map.clear();
    v.clearCache();
    EXPECT_EQ(v.positionOfElement(21), -1);
}

TEST(TSImportValidator, OutlierDecision)
{
    // The expected temperature lies on the straight line between the neighbours (d0, t0) and (d1,
    // t1), and a point is an outlier when it is more than 0.2 off it. For {0, 0, 1, 0.8, 4, 2} the
    // line gives 2 * 1 / 4 = 0.5 at depth 1, and 0.8 is 0.3 away. Both neighbours must lie within
    // min and max, bounds included, or there is no finding.
    struct Case { double d0, t0, d, t, d1, t1, min, max; bool outlier; };
    const Case cases[] = {
        {0, 0, 2, 0.25, 4, 0, 0, 10, true},
        {0, 0, 2, 0.2, 4, 0, 0, 10, false},      // exactly the limit: no finding
        {0, 0, 2, -0.21, 4, 0, 0, 10, true},
        {0, 0, 1, 0.5, 4, 2, 0, 10, false},      // on the line between the neighbours
        {0, 0, 1, 0.8, 4, 2, 0, 10, true},       // expected 0.5
        {0, 0, 2, 5, 4, 0, 0.5, 10, false},      // upper neighbour above the range
        {0, 0, 2, 5, 4, 0, 0, 3.9, false},       // lower neighbour below the range
        {1, 0, 2, 5, 4, 0, 1, 4, true},          // both on the bounds: inclusive
        // Near the limit on decimals that doubles do not hold, above and
        // below the line: the readings' decimals decide, to the last unit.
        {0.1, 0.3, 0.4, 0.6, 0.7, 0.5, 0, 10, false},    // 0.2 above the line exactly
        {0.1, 0.3, 0.4, 0.2, 0.7, 0.5, 0, 10, false},    // 0.2 below it exactly
        {0.1, 0.3, 0.4, 0.601, 0.7, 0.5, 0, 10, true},
        {0.1, 0.3, 0.4, 0.199, 0.7, 0.5, 0, 10, true},
        {0.1, 0.3, 0.4, 0.599, 0.7, 0.5, 0, 10, false},
        {0.1, 0.3, 0.4, 0.201, 0.7, 0.5, 0, 10, false},
        {0, 0.1, 0.7, 0.4, 1.4, 0.3, 0, 10, false},
        {0, -0.1, 0.7, -0.4, 1.4, -0.3, 0, 10, false},
        {0, -0.1, 0.7, -0.4001, 1.4, -0.3, 0, 10, true},
        {0, -0.1, 0.7, 0.0001, 1.4, -0.3, 0, 10, true},
        // Far from the limit, either way and either sign.
        {0.3, -1.1, 1.0, -1.0, 1.7, -1.7, 0, 10, true},
        {0.3, -1.1, 1.0, -1.3, 1.7, -1.7, 0, 10, false},
        {0.3, 1.1, 1.0, 1.0, 1.7, 1.7, 0, 10, true},
        {0.3, 1.1, 1.0, 1.3, 1.7, 1.7, 0, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSImportValidator::isOutlier(c.d0, c.t0, c.d, c.t, c.d1, c.t1, c.min, c.max), c.outlier)
            << c.d << " " << c.t;
}

TEST(TSImportValidator, SteepDecision)
{
    // A pair is steep when the temperature changes by more than 0.2 per metre, in either
    // direction. From -1.0 at 0.5 to -0.75 at 1.5 is 0.25 a metre and steep; ending at -0.875
    // makes it 0.125 and is not. Exactly 0.2, as 0.06 over 0.3 in {1.1, 2.2, 1.4, 2.26}, is still
    // allowed.
    struct Case { double d0, t0, d, t; bool steep; };
    const Case cases[] = {
        // 0.2 a metre to the last decimal, rising and falling: 0.14 / 0.7 is
        // 0.20000000000000004 on doubles, 0.16 / 0.7 0.19999999999999996.
        {0, 0, 0.7, 0.14, false},
        {0, 0, 0.7, -0.14, false},
        {0.1, 0.3, 0.8, 0.44, false},
        {0.1, 0.3, 0.8, 0.16, false},
        {0.3, -1.1, 1.0, -1.24, false},
        {0.3, -1.1, 1.0, -0.96, false},
        {1.1, 2.2, 1.4, 2.26, false},
        {0, 0, 0.7, 0.141, true},
        {0, 0, 0.7, -0.141, true},
        {0.1, 0.3, 0.8, 0.441, true},
        {0.1, 0.3, 0.8, 0.159, true},
        {0.3, -1.1, 1.0, -1.241, true},
        {0.3, -1.1, 1.0, -0.959, true},
        {0, 0, 0.7, 0.139, false},
        {0, 0, 0.7, -0.139, false},
        // Far from the limit.
        {0.5, -1.0, 1.5, -0.75, true},
        {0.5, -1.0, 1.5, -1.25, true},
        {0.5, -1.0, 1.5, -0.875, false},
        {0.5, 1.0, 1.5, 0.875, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSImportValidator::isSteep(c.d0, c.t0, c.d, c.t), c.steep) << c.d0 << " " << c.t0 << " " << c.d << " " << c.t;
}

TEST_F(TsDbTest, ValidationFlags)
{
    // One row describes what the database holds, the series to be checked and everything validate
    // should leave in the record.
    struct Case
    {
        const char* what;
        // False leaves positions_attributes without a row, which has the same outcome as a row
        // whose minimum is NULL: NoCriterion.
        bool attributes;
        // Pasted into the insert as it stands, so it can also hold NULL.
        const char* criterion;   // "min, max" as SQL values
        // An empty or unreadable text counts as no earlier series, just like nullptr.
        const char* previous;    // stored series of cycle 1; nullptr: none
        const char* current;
        // NoCriterion comes alone: the 0.25 gradient in those rows is not reported.
        // IntervalNotCovered means that the current series starts below the minimum depth or ends
        // above the maximum. An earlier series that is itself too short gives NoComparisonData
        // when the current one covers the range; when both are short, as in "gradient 0.25", only
        // IntervalNotCovered is set.
        int flags;
        // Keyed by depth with the measured temperature as value. A steep pair is entered under its
        // deeper point: 0.50:-1.00|1.50:-0.75 gives {1.5, -0.75}.
        DepthProfile outliers, gradients;
    };
    const DepthProfile none;
    // Pairs and neighbours count only with both points inside the range, so the step from 0.50 to
    // 2.00 is ignored when the minimum is 1. In "no comparison, still tested" the line gives 0.25
    // at depths 1 and 2, where 0 and 0.5 are measured. Both are 0.25 off and so outliers, and the
    // step of 0.5 between them is steep. A change of mean is reported only above 1.0: from -0.49
    // to -1.50 is 1.01, from -0.50 exactly 1.00.
    const Case cases[] = {
        {"no attributes row", false, "", "0.00:0.00", "0.50:-1.00|1.50:-0.75", NoCriterion, none, none},
        {"unset minimum", true, "NULL, 10", "0.00:0.00", "0.50:-1.00|1.50:-0.75", NoCriterion, none, none},
        {"first measurement", true, "0, 10", nullptr, "0.50:-1.00|1.50:-0.90", NoComparisonData | IntervalNotCovered, none, none},
        {"empty previous", true, "0, 10", "", "0.50:-1.00|1.50:-0.90", NoComparisonData | IntervalNotCovered, none, none},
        {"unreadable previous", true, "0, 10", "x:y|z", "0.50:-1.00|1.50:-0.90", NoComparisonData | IntervalNotCovered, none, none},
        {"previous outside the range", true, "0, 10", "20.00:1.00|30.00:1.00", "0.00:-1.00|10.00:-0.90",
         NoComparisonData, none, none},
        // A series short of the range has no mean of it, said, never the mean of its part.
        {"current short of the range", true, "0, 10", "0.00:-1.00|10.00:-1.00", "0.00:-1.00|9.00:-1.00",
         IntervalNotCovered, none, none},
        {"current starting below the range's top", true, "0, 10", "0.00:-1.00|10.00:-1.00",
         "0.50:-1.00|10.00:-1.00", IntervalNotCovered, none, none},
        {"current on both bounds", true, "0.5, 9", "0.00:-1.00|10.00:-1.00", "0.50:-1.00|9.00:-1.00", ValidData, none,
         none},
        {"previous short of the range", true, "0, 10", "0.00:-1.00|9.00:-1.00", "0.00:-1.00|10.00:-1.00",
         NoComparisonData, none, none},
        // 0.14 / 0.7 is 0.20000000000000004 on doubles: the limit itself, judged exactly.
        {"gradient exactly 0.2 on a step of 0.7", true, "0, 10", "0.00:0.00|0.70:0.14|10.00:0.14",
         "0.00:0.00|0.70:0.14|10.00:0.14", ValidData, none, none},
        {"gradient one unit above 0.2 on a step of 0.7", true, "0, 10", "0.00:0.00|0.70:0.141|10.00:0.141",
         "0.00:0.00|0.70:0.141|10.00:0.141", HighChangeRate, none, DepthProfile{{0.7, 0.141}}},
        {"no comparison, still tested", true, "0, 10", nullptr, "0.00:0.00|1.00:0.00|2.00:0.50|3.00:0.50",
         NoComparisonData | Outliers | HighChangeRate | IntervalNotCovered, DepthProfile{{1, 0}, {2, 0.5}}, DepthProfile{{2, 0.5}}},
        {"mean change 1.1", true, "0, 10", "0.00:-0.40|10.00:-0.40", "0.00:-1.50|10.00:-1.50", MeanChangeExceeded,
         none, none},
        {"mean change exactly 1.0", true, "0, 10", "0.00:-0.50|10.00:-0.50", "0.00:-1.50|10.00:-1.50", ValidData,
         none, none},
        {"mean change just above 1.0", true, "0, 10", "0.00:-0.49|10.00:-0.49", "0.00:-1.50|10.00:-1.50",
         MeanChangeExceeded, none, none},
        // The same near the limit upwards, across zero and on steps doubles do not hold.
        {"mean change exactly 1.0 upwards", true, "0, 10", "0.00:-1.50|10.00:-1.50", "0.00:-0.50|10.00:-0.50",
         ValidData, none, none},
        {"mean change exactly 1.0 across zero", true, "0, 0.7", "0.00:0.30|0.70:0.30|10.00:0.30",
         "0.00:-0.70|0.70:-0.70|10.00:-0.70", ValidData, none, none},
        {"mean change just above 1.0 across zero", true, "0, 0.7", "0.00:0.30|0.70:0.30|10.00:0.30",
         "0.00:-0.701|0.70:-0.701|10.00:-0.701", MeanChangeExceeded, none, none},
        {"mean change just below 1.0 upwards", true, "0.1, 0.8", "0.00:0.10|0.70:0.24|10.00:0.24",
         "0.00:1.099|0.70:1.239|10.00:1.239", ValidData, none, none},
        {"mean change just above 1.0 upwards", true, "0.1, 0.8", "0.00:0.10|0.70:0.24|10.00:0.24",
         "0.00:1.101|0.70:1.241|10.00:1.241", MeanChangeExceeded, none, none},
        {"gradient 0.25", true, "0, 10", "0.50:-1.00|1.50:-0.75", "0.50:-1.00|1.50:-0.75", HighChangeRate | IntervalNotCovered, none,
         DepthProfile{{1.5, -0.75}}},
        {"gradient 0.125", true, "0, 10", "0.50:-1.00|1.50:-0.875", "0.50:-1.00|1.50:-0.875", IntervalNotCovered, none, none},
        {"gradient exactly 0.2", true, "0, 10", "0.00:0.00|5.00:1.00", "0.00:0.00|5.00:1.00", IntervalNotCovered, none, none},
        {"steep pair above the range", true, "1, 10", "0.50:0.00|2.00:5.00|3.00:5.00", "0.50:0.00|2.00:5.00|3.00:5.00",
         IntervalNotCovered, none, none},
        {"steep pair below the range", true, "0, 2", "0.00:0.00|2.00:0.00", "0.00:0.00|2.00:0.00|3.00:5.00",
         ValidData, none, none},
        {"outlier inside", true, "0, 10", "0.00:0.00|4.00:0.00", "0.00:0.00|2.00:0.25|4.00:0.00", Outliers | IntervalNotCovered,
         DepthProfile{{2, 0.25}}, none},
        {"deviation exactly 0.2", true, "0, 10", "0.00:0.00|4.00:0.00", "0.00:0.00|2.00:0.20|4.00:0.00", IntervalNotCovered,
         none, none},
        {"outlier with a neighbour outside", true, "0.5, 10", "0.50:0.00|4.00:0.00", "0.00:0.00|2.00:0.25|4.00:0.00",
         IntervalNotCovered, none, none},
        {"two points never outliers", true, "0, 10", "0.00:0.00|1.00:0.10", "0.00:0.00|1.00:0.10", IntervalNotCovered, none,
         none},
    };
    // Ties element 21 to position 1, the position whose criterion each case writes.
    QMap<int, QList<int>> positions{{1, {21, 22}}};
    for (const Case& c : cases) {
        // Both tables are emptied so that neither a criterion nor an earlier series of the
        // previous case can reach this one.
        db().exec("delete from ts_meas; delete from positions_attributes;");
        if (c.attributes)
            db().exec(QStringLiteral("insert into positions_attributes (position_id, temperature_deep_min, "
                                     "temperature_deep_max) values (1, %1)").arg(QString::fromUtf8(c.criterion)));
        if (c.previous)
            db().exec(QStringLiteral("insert into ts_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
                                     "values (21, 1, 1, '2023-03-02', '%1', 1)").arg(QString::fromUtf8(c.previous)));
        // Built anew for each case, after its rows are in place, because a validator holds on to
        // what it has read.
        TSImportValidator v(&positions);
        TSMeasure m = recordOf(21, 2, QString::fromUtf8(c.current));
        // A leftover entry that validate has to remove. It must be gone even where the check ends
        // at NoCriterion, so results replace the old ones and are not added to them.
        m.outliers.insert(99, 99);
        EXPECT_EQ(v.validate(&m), c.flags) << c.what;
        EXPECT_EQ(m.validity, c.flags) << c.what;
        EXPECT_TRUE(m.validated) << c.what;
        EXPECT_EQ(m.outliers, c.outliers) << c.what;
        EXPECT_EQ(m.steepGradients, c.gradients) << c.what;
        // A second line of the well in the same read, compared with what the first one read.
        TSMeasure again = recordOf(21, 2, QString::fromUtf8(c.current));
        EXPECT_EQ(v.validate(&again), c.flags) << c.what;
        // Also holds when neither mean was determined, as infinity compares equal to infinity.
        EXPECT_EQ(again.previousMean, m.previousMean) << c.what;
        EXPECT_EQ(again.outliers, c.outliers) << c.what;
        EXPECT_EQ(again.steepGradients, c.gradients) << c.what;
    }
}

TEST_F(TsDbTest, ValidationMeansAndElementErrors)
{
    // Cycle 3 has the highest id but the earliest dates and number, so the search for an earlier
    // cycle cannot go by id. "overriding system value" lets the insert choose the id of an
    // identity column. The series of cycle 2 averages -5.00 and would show at once in previousMean
    // if it were picked up.
    db().exec("insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max) values (1, 0, 10);"
              "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
              " (3, 0, '2023-01-01', '2023-01-31', '');"
              "insert into ts_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (21, 3, 1, '2023-01-10', '0.00:-0.40|10.00:-0.40', 1),"
              " (21, 1, 1, '2023-03-02', NULL, 1),"
              " (21, 2, 1, '2023-03-10', '0.00:-5.00|10.00:-5.00', 1)");
    QMap<int, QList<int>> positions{{1, {21, 22}}, {2, {23}}};
    TSImportValidator v(&positions);

    // the NULL series of cycle 1 is passed over for cycle 3's; a later cycle plays no part
    TSMeasure m = recordOf(21, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
    // From -0.4 to -1.5 the mean moves by 1.1, above the limit of 1.0.
    EXPECT_EQ(v.validate(&m), MeanChangeExceeded);
    EXPECT_DOUBLE_EQ(m.currentMean, -1.5);
    EXPECT_DOUBLE_EQ(m.previousMean, -0.4);
    EXPECT_EQ(m.criterionFrom, 0);
    EXPECT_EQ(m.criterionTo, 10);

    // a series short of the range has no mean of it, never the mean of its part
    TSMeasure shortOne = recordOf(21, 2, QStringLiteral("0.00:-1.50|5.00:-1.50"));
    // The mean of the covered part would be -1.5 and would raise MeanChangeExceeded. That flag
    // must stay away, while the earlier mean is still worked out and stored.
    EXPECT_EQ(v.validate(&shortOne), IntervalNotCovered);
    EXPECT_EQ(shortOne.currentMean, kInf);
    EXPECT_DOUBLE_EQ(shortOne.previousMean, -0.4);

    // a cycle with no earlier cycle: nothing to compare with
    TSMeasure first = recordOf(21, 3, QStringLiteral("0.00:-1.50|10.00:-1.50"));
    // The current series covers the range, yet its mean is left undetermined too when there is
    // nothing to compare it with.
    EXPECT_EQ(v.validate(&first), NoComparisonData);
    EXPECT_EQ(first.currentMean, kInf);
    EXPECT_EQ(first.previousMean, kInf);

    // an unknown cycle finds no earlier measurement
    TSMeasure unknownCycle = recordOf(21, -1, QStringLiteral("0.00:-1.50|10.00:-1.50"));
    EXPECT_EQ(v.validate(&unknownCycle), NoComparisonData);

    // no element, or an element of no listed position: the error stands alone
    for (int element : {-1, 77}) {
        TSMeasure e = recordOf(element, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
        // An ElementError leaves the validated flag as it was, whereas NoCriterion counts as a
        // finished check and sets it.
        e.validated = false;
        EXPECT_EQ(v.validate(&e), ElementError);
        EXPECT_FALSE(e.validated);
    }
    // A null record is answered with the error and not dereferenced.
    EXPECT_EQ(v.validate(nullptr), ElementError);

    // position 2 has no attributes row
    TSMeasure other = recordOf(23, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
    // Element 23 has a listed position, so this is not an ElementError. Without a criterion row
    // the bounds in the record stay infinite.
    EXPECT_EQ(v.validate(&other), NoCriterion);
    EXPECT_EQ(other.criterionFrom, kInf);

    // the cache is per read: a measurement written meanwhile is seen after clearCache
    db().exec("delete from ts_meas where cycle_id = 3");
    TSMeasure again = recordOf(21, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
    // The row of cycle 3 is already deleted, but the validator still compares with the series it
    // read before.
    EXPECT_EQ(v.validate(&again), MeanChangeExceeded);
    v.clearCache();
    // After the cache is cleared only the NULL series of cycle 1 is left as an earlier one, and
    // that gives no comparison.
    EXPECT_EQ(v.validate(&again), NoComparisonData);
}

TEST_F(TsDbTest, EarlierSeriesReadAheadGiveTheVerdictsOfEachWellsOwnRead)
{
    // The two wells get different earlier means, -0.4 and -1.0, so a mix-up between them changes
    // the verdict.
    db().exec("insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max) values (1, 0, 10);"
              "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
              " (3, 0, '2023-01-01', '2023-01-31', '');"
              "insert into ts_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (21, 3, 1, '2023-01-10', '0.00:-0.40|10.00:-0.40', 1),"
              " (22, 3, 1, '2023-01-10', '0.00:-1.00|10.00:-1.00', 1)");
    QMap<int, QList<int>> positions{{1, {21, 22}}};
    // Each entry is one way to bring the earlier series into the validator before the same two
    // checks.
    struct Way
    {
        const char* what;
        std::function<void(TSImportValidator&)> read;
        bool readBefore;  // the stored rows are read before the check: a later change is not seen
    };
    const Way ways[] = {
        {"each well asks", [](TSImportValidator&) {}, false},
        {"prefetched", [](TSImportValidator& v) { v.prefetch({21, 22, 21, -1}); }, true},
        {"read ahead and taken", [](TSImportValidator& v) {
             // Sending and collecting are separate calls: takeAhead has to follow prefetchAhead
             // for the rows to be held before the update below.
             v.prefetchAhead({21, 22, 21, -1});
             v.takeAhead();
         }, true},
        // The check takes what was sent ahead before it asks anything else.
        {"read ahead, taken by the check", [](TSImportValidator& v) { v.prefetchAhead({22, 21}); }, false},
        // Dropped, it leaves the connection free and each well asks again.
        {"read ahead, then forgotten", [](TSImportValidator& v) {
             v.prefetchAhead({21, 22});
             v.clearCache();
         }, false},
    };
    for (const Way& way : ways) {
        // A new validator each time, so that no series cached by the way before can hide a failed
        // read.
        TSImportValidator v(&positions);
        way.read(v);
        // Proves that the rows were really held in advance: if a check asked the database again,
        // it would find a mean of -9 instead of -0.4 or -1.0. The other ways may read during the
        // check, so their rows are left alone.
        if (way.readBefore)
            db().exec("update ts_meas set meas = '0.00:-9.00|10.00:-9.00' where cycle_id = 3");
        TSMeasure first = recordOf(21, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
        TSMeasure second = recordOf(22, 2, QStringLiteral("0.00:-1.50|10.00:-1.50"));
        // Well 21 moves from -0.4 to -1.5, a change of 1.1 and above the limit. Well 22 below
        // moves from -1.0 to -1.5, only 0.5, and stays valid.
        EXPECT_EQ(v.validate(&first), MeanChangeExceeded) << way.what;
        EXPECT_DOUBLE_EQ(first.previousMean, -0.4) << way.what;
        EXPECT_EQ(v.validate(&second), ValidData) << way.what;
        EXPECT_DOUBLE_EQ(second.previousMean, -1.0) << way.what;
        // Puts back the series that the update may have overwritten, because the rows are inserted
        // once and shared by all the ways.
        db().exec("update ts_meas set meas = '0.00:-0.40|10.00:-0.40' where element_id = 21;"
                  "update ts_meas set meas = '0.00:-1.00|10.00:-1.00' where element_id = 22");
    }
}
