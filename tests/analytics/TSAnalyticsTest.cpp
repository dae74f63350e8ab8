/*
 * Checks how wells with temperature series are sorted into states and how a whole position is
 * judged from its wells. The first two tests build series in memory and hand them straight to
 * classify(). The later two go through the database: cycle ids are set, read() fills the series by
 * cycle and by well, classifyCycles() makes one record per listed cycle, and cycles() gives the
 * records back. That order matters, since classification works on what read() left behind.
 */
#include "AnalyticsFixture.h"

#include "analytics/AnalyticsState.h"
#include "analytics/TSAnalytics.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "support/StatementCounter.h"
#include "support/PositionRead.h"
#include "support/ReadFound.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace {

// In an attribute it means that the value is not set; in a result, that no well gave a mean.
constexpr double inf = std::numeric_limits<double>::infinity();

ElementPoint well(int id)
{
    ElementPoint p;
    p.element_id = id;
    p.name = QStringLiteral("ТС.%1").arg(id);
    return p;
}

// A series whose mean over 1..5 m is j and whose value at 10 m is m.
DepthProfile series(double j, double m)
{
    DepthProfile s;
    for (int d = 1; d <= 5; ++d)
        s.insert(d, j);
    // 10 m lies outside the criterion depths 1..5, so m must not leak into the mean: for j -0.3
    // and m -0.6 the mean is -0.3, while all six readings would give -0.35.
    s.insert(10, m);
    return s;
}

// The depths match those filled by series(), so a well built there can be assessed until a test
// spoils one attribute.
void giveAttributes(Position& position)
{
    position.attributes = new PositionAttributes;
    PositionAttributes& a = *position.attributes;
    // Without this flag the figures below count for nothing and the state is NoNorms.
    a.loaded = true;
    a.temperature_deep_min = 1;
    a.temperature_deep_max = 5;
    a.base_depth = 10;
    a.temperature_h = -0.5;
    a.temperature_bf = -0.1;
}

} // namespace

// The mean is judged first: up to -0.5 gives state 0, up to -0.1 state 1, both limits included.
// Above -0.1 the base temperature decides: up to -0.1 gives 2, higher gives 3. So (-0.11, 0.3) is
// 1 in spite of its warm base, while (-0.04, -0.1) is 2 and (-0.04, -0.05) is 3.
TEST(TSCycleAnalytics, ClassifiesByMeanAndBaseTemperature)
{
    // Temperatures count to the places of their readings (-0.05 of readings
    // to 0.01 °C is above the upper limit -0.1, never rounded onto it); a
    // base temperature on the upper limit is "не выше" it: ОР II, never НИ.
    struct Case { double j, m; int expected; } cases[] = {
        {-0.5, -0.6, 0}, {-0.3, -0.6, 1}, {-0.1, -0.6, 1}, {-0.05, 0.3, 3}, {-0.11, 0.3, 1},
        {-0.04, -0.2, 2}, {-0.04, 0.3, 3}, {-0.04, -0.1, 2}, {-0.04, -0.05, 3}, {-0.04, -0.04, 3},
        {-0.09, -0.11, 2}, {-0.49, -0.6, 1}, {-0.51, -0.6, 0},
    };
    Position position;
    giveAttributes(position);
    QMap<int, DepthProfile> byWell;
    int id = 0;
    for (const Case& c : cases) {
        position.ts_points << well(++id);
        byWell.insert(id, series(c.j, c.m));
    }
    position.ts_points << well(99);  // no series in the cycle
    TSCycleAnalytics a(&position);
    a.classify(byWell);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_TRUE(elementIdsOfPoints(a.wellsByState[cases[i].expected]).contains(i + 1))
            << "J " << cases[i].j << " M " << cases[i].m;
    EXPECT_TRUE(elementIdsOfPoints(a.wellsByState[NoMeasures]).contains(99));
    // The wells cover states 0 to 3 and one has no measures; the unmeasured well does not hide the
    // failing ones.
    EXPECT_EQ(a.positionState(), Fail);
    // The extremes are taken over the means alone: base temperatures such as -0.6 or 0.3 lie
    // outside them and do not count.
    EXPECT_DOUBLE_EQ(a.minMean, -0.51);
    EXPECT_DOUBLE_EQ(a.maxMean, -0.04);
    // Depths are merged across the wells, so thirteen series with the same six depths give six
    // entries in ascending order.
    EXPECT_EQ(a.depths, (QList<double>{1, 2, 3, 4, 5, 10}));
    EXPECT_DOUBLE_EQ(a.depthFrom, 1);
    EXPECT_DOUBLE_EQ(a.depthTo, 5);
    EXPECT_DOUBLE_EQ(a.baseDepth, 10);
}

TEST(TSCycleAnalytics, UnassessableWellsAndPositionStates)
{
    // Mean -0.3 lies between the limits, so the untouched attributes give Limited and any other
    // state comes from the one change a case makes.
    const QMap<int, DepthProfile> one{{1, series(-0.3, -0.6)}};
    struct Case { const char* what; std::function<void(PositionAttributes&)> change; int well, position; } cases[] = {
        {"as set", [](PositionAttributes&) {}, Limited, Limited},
        {"no upper limit", [](PositionAttributes& a) { a.temperature_bf = inf; }, NoNorms, NoNorms},
        {"no lower limit", [](PositionAttributes& a) { a.temperature_h = inf; }, NoNorms, NoNorms},
        {"no criterion depths", [](PositionAttributes& a) { a.temperature_deep_min = a.temperature_deep_max = inf; },
         NoMeasures, NoMeasures},
        {"base depth outside the series", [](PositionAttributes& a) { a.base_depth = 12; }, NoMeasures, NoMeasures},
        {"no attributes", [](PositionAttributes& a) { a.loaded = false; }, NoNorms, NoNorms},
    };
    for (const Case& c : cases) {
        Position position;
        giveAttributes(position);
        c.change(*position.attributes);
        position.ts_points << well(1);
        TSCycleAnalytics a(&position);
        a.classify(one);
        EXPECT_EQ(a.wellsByState[c.well].size(), 1) << c.what;
        EXPECT_EQ(a.positionState(), c.position) << c.what;
        // With the base depth at 12 the mean over 1..5 could still be taken, yet a well that
        // cannot be assessed adds nothing to the extremes.
        if (c.well == NoMeasures && c.position != NoNorms) {
            EXPECT_TRUE(std::isinf(a.minMean)) << c.what;
        }
    }
    // A record made without a position has no norms to judge by, which is also what a lookup of an
    // unknown cycle yields.
    EXPECT_EQ(TSCycleAnalytics().positionState(), NoNorms);
    TSCycleAnalytics fresh;
    EXPECT_EQ(fresh.wellsByState.keys(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(fresh.lowerLimit, -0.5);
    EXPECT_DOUBLE_EQ(fresh.upperLimit, -0.1);
}

TEST(TSPositionAnalytics, ReadsSeriesAndClassifiesEveryListedCycle)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Damaged texts: one that does not parse, one with inf and nan entries.
    f.db.exec("insert into ts_meas (element_id, cycle_id, meas) values (11, 1, 'garbage'),"
              " (12, 1, '1:-0.2|2:inf|3:nan|10:-0.2')");
    // The analytics gets the position by address, so the holder is declared before it and outlives
    // it.
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    TSPositionAnalytics a(&position);
    a.cycleMap = f.ctx.cycles();
    a.setCycleIds(QList<int>{7});
    a.setCycleIds(QVector<int>{1, 2, 3});  // replaces
    ASSERT_EQ(a.cycleIds, (QList<int>{1, 2, 3}));
    // Counting starts after the position is read, so the two statements belong to read() alone:
    // one by cycle and one by well, however many cycles are listed.
    StatementCounter counter(f.ctx.connection());
    valueRead(a.read());
    EXPECT_EQ(counter.count(), 2);
    a.classifyCycles();

    EXPECT_FALSE(a.seriesByCycle[1].contains(11));
    // Entries that are not finite are dropped one by one and the rest of the text is kept; both
    // remaining readings are -0.2, hence the mean.
    EXPECT_EQ(a.seriesByCycle[1][12].keys(), (QList<double>{1, 10}));
    EXPECT_EQ(a.seriesByWell[11].keys(), QList<int>{3});

    const QMap<int, TSCycleAnalytics> cycles = a.cycles();
    ASSERT_EQ(cycles.keys(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(elementIdsOfPoints(cycles[1].wellsByState[NoMeasures]), QList<int>{11});
    EXPECT_EQ(elementIdsOfPoints(cycles[1].wellsByState[Limited]), QList<int>{12});  // J -0.2
    EXPECT_EQ(cycles[2].wellsByState[NoMeasures].size(), 2);  // nothing measured in cycle 2
    EXPECT_EQ(cycles[2].positionState(), NoMeasures);
    EXPECT_EQ(elementIdsOfPoints(cycles[3].wellsByState[Normal]), QList<int>{11});
    EXPECT_EQ(elementIdsOfPoints(cycles[3].wellsByState[Limited]), QList<int>{12});
    // One well is Normal and one Limited: the worse state stands for the position.
    EXPECT_EQ(cycles[3].positionState(), Limited);
    EXPECT_NEAR(a.minMean, -0.6, 1e-9);
    EXPECT_NEAR(a.maxMean, -0.2, 1e-9);

    // The extremes only widen: a second classification over cycle 3 alone keeps them.
    a.setCycleIds(QList<int>{3});
    valueRead(a.read());
    a.classifyCycles();
    EXPECT_EQ(a.cycles().keys(), QList<int>{3});
    EXPECT_NEAR(a.maxMean, -0.2, 1e-9);
    // Cycle 9 was not listed, so QMap::value returns a default record, and that reports NoNorms.
    EXPECT_EQ(a.cycles().value(9).positionState(), NoNorms);
}

// Each block has its own position and analytics but shares the database, so the block that deletes
// the measurements comes last.
TEST(TSPositionAnalytics, EmptyWellOrCycleListsSendNoFailingStatement)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // No wells: nothing is asked, no cycle gets a record.
    {
        const std::unique_ptr<Position> positionHeld = positionRead(1001);
        Position& position = *positionHeld;
        TSPositionAnalytics a(&position);
        a.setCycleIds(QList<int>{1, 3});
        StatementCounter counter(f.ctx.connection());
        valueRead(a.read());
        a.classifyCycles();
        EXPECT_EQ(counter.count(), 0);
        EXPECT_TRUE(a.cycles().isEmpty());
        EXPECT_EQ(a.cycles().value(3).positionState(), NoNorms);
    }
    // Wells but no cycles: only the reading by well; the cycle map stays as it was.
    {
        const std::unique_ptr<Position> positionHeld = positionRead(1000);
        Position& position = *positionHeld;
        TSPositionAnalytics a(&position);
        // Planted by hand under a cycle that is not listed, to show whether read() touches the
        // map.
        a.seriesByCycle[5][11] = DepthProfile{{1, 1.0}};
        StatementCounter counter(f.ctx.connection());
        valueRead(a.read());
        EXPECT_EQ(counter.count(), 1);
        EXPECT_EQ(a.seriesByWell.size(), 2);
        EXPECT_EQ(a.seriesByCycle.keys(), QList<int>{5});
        // Records follow the listed ids, not the keys of the series map, so the planted cycle 5
        // gets none.
        a.classifyCycles();
        EXPECT_TRUE(a.cycles().isEmpty());
    }
    // Wells never measured: both maps emptied, every listed cycle 4 (5 without attributes).
    {
        f.db.exec("delete from ts_meas");
        const std::unique_ptr<Position> positionHeld = positionRead(1000);
        Position& position = *positionHeld;
        TSPositionAnalytics a(&position);
        a.setCycleIds(QList<int>{1, 3});
        valueRead(a.read());
        a.classifyCycles();
        EXPECT_TRUE(a.seriesByWell.isEmpty());
        // NoMeasures proves that the record exists, as a missing one would come back as NoNorms.
        EXPECT_EQ(a.cycles().value(3).positionState(), NoMeasures);
        EXPECT_EQ(a.cycles().value(3).wellsByState[NoMeasures].size(), 2);
    }
}
