// Stored deformation profiles: writing, reading with the values of cycles or a prediction, statistics.

#include "DeformationFixture.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "support/PositionRead.h"
#include "support/ReadFound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks what a profile writes to the database and what it computes from the elevations read back.
// storeProfile inserts a profile and returns just its id; the tests then give that id to a new
// object, so that the values they compare come from the tables. From there read fetches the stored
// record, setCycles loads the elevations of two cycles or a prediction, and computeStatistics
// derives the extremes and the mean. Raw SQL checks the rows or sets up states that insert
// refuses. The sorting test at the end needs no database. Infinity stands for a missing elevation
// and for extremes without a pair.
const double inf = std::numeric_limits<double>::infinity();

DeformationProfilePoint mark(int id, double x, double y, double param, double dist)
{
    DeformationProfilePoint p;
    p.element_id = id;
    p.x = x;
    p.y = y;
    p.param = param;
    p.dist = dist;
    // Set by hand for points built here; loading decides it anew, so mark 4 stored with true comes
    // back false when its cycle has no elevation.
    p.hasValue = true;
    return p;
}

// Marks 1..4 along y = 0, stored for position 1000 under the name.
int storeProfile(const QString& name, QVector<DeformationProfilePoint> points = {})
{
    DeformationProfileClass p;
    p.position_id = 1000;
    p.name = name;
    // An empty list means the four default marks, so this helper cannot be used to store a profile
    // without points.
    p.points = points.isEmpty() ? QVector<DeformationProfilePoint>{mark(1, 0, 0, 0.0, 0), mark(2, 10, 0, 0.3333, 10),
                                                                    mark(3, 20, 0, 0.6667, 20), mark(4, 30, 0, 1.0, 30)}
                                : points;
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns int.
    EXPECT_TRUE(p.insert()) << p.lastError().toStdString();
    return p.profile_id;
}

TEST(DeformationProfileStorage, InsertWritesHeaderAndPointsTogether)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    // Quotes, a semicolon, a backslash and a line break would damage SQL put together from text,
    // and %1 would be replaced by a later arg(); the names must come back unchanged.
    const QStringList hostile = {"O'Brien; drop table deformation_profiles;--", "a\\b %1 \"q\"\nnext"};
    for (const QString& name : hostile) {
        const int id = storeProfile(name);
        ASSERT_GT(id, 0);
        DeformationProfileClass back;
        back.profile_id = id;
        ASSERT_TRUE(foundBy(back.read()));
        EXPECT_EQ(back.name, name);
        EXPECT_EQ(back.position_id, 1000);
        ASSERT_EQ(back.points.size(), 4);
        // mark() sets no name, so this one was supplied by the reading.
        EXPECT_EQ(back.points[1].name, "М.2");
        EXPECT_DOUBLE_EQ(back.points[1].param, 0.3333);
        EXPECT_DOUBLE_EQ(back.points[3].dist, 30.0);
        EXPECT_DOUBLE_EQ(back.points[0].h, 0.5);
    }
    EXPECT_EQ(f.db.scalar("select ST_AsText(geom) from deformation_profiles order by profile_id limit 1"),
              "LINESTRING(0 0,10 0,20 0,30 0)");
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles_points"), "8");

    // Without points, or with one point (no line string), nothing at all is stored.
    DeformationProfileClass empty;
    empty.position_id = 1000;
    EXPECT_FALSE(empty.insert());
    EXPECT_EQ(empty.profile_id, -1);
    DeformationProfileClass single;
    single.position_id = 1000;
    single.points = {mark(1, 0, 0, 0, 0)};
    EXPECT_FALSE(single.insert());
    EXPECT_FALSE(single.lastError().isEmpty());
    // Two valid points but no position_id, so the missing position is the one reason left to
    // refuse.
    DeformationProfileClass nowhere;
    nowhere.points = {mark(1, 0, 0, 0, 0), mark(2, 10, 0, 1, 10)};
    EXPECT_FALSE(nowhere.insert());
    // Still the two headers and 2 * 4 points from the loop: the refused inserts left no header
    // behind.
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles"), "2");
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles_points"), "8");
}

TEST(DeformationProfileStorage, UpdateRewritesThePointsRemoveDeletesAndExistenceIsPerPosition)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    DeformationProfileClass p;
    p.profile_id = storeProfile("первый");
    ASSERT_TRUE(foundBy(p.read()));
    EXPECT_TRUE(foundBy(p.storedInPosition()));

    p.name = "второй";
    p.points = {mark(2, 10, 0, 0, 0), mark(3, 20, 0, 1, 10)};
    ASSERT_TRUE(p.update());
    EXPECT_EQ(f.db.rows("select profile_name, ST_AsText(geom) from deformation_profiles"),
              QStringList{"второй|LINESTRING(10 0,20 0)"});
    // Two rows and not six: the update replaces the old points and does not add to them.
    EXPECT_EQ(f.db.rows("select element_id, param, dist from deformation_profiles_points order by param"),
              (QStringList{"2|0|0", "3|1|10"}));

    // A failing update (one point: no line) leaves the stored profile as it was.
    p.points = {mark(4, 30, 0, 0, 0)};
    EXPECT_FALSE(p.update());
    // Had the old points been deleted before the failure and not restored, this would be 0.
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles_points"), "2");

    // The copy keeps the profile id, so only the position decides the answer.
    DeformationProfileClass other = p;
    other.position_id = 1001;
    EXPECT_FALSE(foundBy(other.storedInPosition()));
    other.position_id = -1;
    EXPECT_FALSE(foundBy(other.storedInPosition()));

    ASSERT_TRUE(p.remove());
    EXPECT_FALSE(foundBy(p.storedInPosition()));
    EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles_points"), "0");
    DeformationProfileClass gone;
    gone.profile_id = p.profile_id;
    EXPECT_FALSE(foundBy(gone.read()));
    EXPECT_TRUE(gone.name.isEmpty());
}

TEST(DeformationProfileStorage, LoadTakesTheValuesOfTheCyclesOrThePrediction)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    DeformationProfileClass p;
    p.profile_id = storeProfile("п");
    p.loadProjectCycles();
    EXPECT_TRUE(p.setCycles(1, 2).ok());
    ASSERT_EQ(p.points.size(), 4);
    EXPECT_EQ(p.cycleIds, (QList<int>{1, 2}));
    EXPECT_TRUE(p.points[1].hasValue);
    // Elevations are in metres: 99.99 - 100.00 = -0.01, compared with a tolerance because the
    // subtraction is not exact in binary.
    EXPECT_NEAR(p.points[1].delta, -0.01, 1e-9);
    EXPECT_NEAR(p.points[2].delta, -0.03, 1e-9);
    // Mark 4 has no elevation in cycle 2: no value, left out of the pairs and the statistics.
    EXPECT_FALSE(p.points[3].hasValue);
    EXPECT_DOUBLE_EQ(p.points[3].meas_base, 100.0);
    EXPECT_EQ(p.points[3].meas_current, inf);
    EXPECT_TRUE(p.computeStatistics().ok());
    EXPECT_NEAR(p.maxSettlement, 0.03, 1e-9);
    EXPECT_NEAR(p.meanSettlement, 0.04 / 3, 1e-9);
    // Differences keep their sign: -0.01 - 0 = -0.01 and -0.03 - (-0.01) = -0.02, so the larger
    // step is the minimum.
    EXPECT_NEAR(p.minSettlementDiff, -0.02, 1e-9);
    EXPECT_NEAR(p.maxSettlementDiff, -0.01, 1e-9);
    // Relative differences use the absolute value over the distance: 0.02 / 10 = 0.002 and 0.01 /
    // 10 = 0.001.
    EXPECT_NEAR(p.maxRelativeDiff, 0.002, 1e-9);
    EXPECT_NEAR(p.minRelativeDiff, 0.001, 1e-9);

    // Reversed cycles give the same range; a load for other cycles starts the extremes afresh.
    EXPECT_TRUE(p.setCycles(3, 1).ok());
    EXPECT_EQ(p.cycleIds, (QList<int>{1, 2, 3}));
    // Zero right after the load, before computeStatistics has run; the values of cycles 1 and 2
    // must not linger.
    EXPECT_EQ(p.maxSettlementDiff, 0.0);
    EXPECT_EQ(p.minSettlementDiff, 0.0);
    EXPECT_TRUE(p.setCycles(99, 1).ok());
    EXPECT_EQ(p.cycleIds, (QList<int>{1, 2, 3}));

    p.usePrediction = true;
    p.predictionId = 5;
    EXPECT_TRUE(p.setCycles(1, 2).ok());
    ASSERT_TRUE(p.points[3].hasValue);
    EXPECT_NEAR(p.points[3].delta, -0.05, 1e-9);

    p.usePrediction = false;
    EXPECT_TRUE(p.setCycles(-1, 2).ok());
    EXPECT_TRUE(p.cycleIds == (QList<int>{1, 2}));  // -1 is no project cycle: nothing reloaded
    // Set directly, without setCycles: computeStatistics itself must drop the values loaded
    // earlier and give zeros.
    p.baseCycleId = -1;
    EXPECT_TRUE(p.computeStatistics().ok());
    for (const DeformationProfilePoint& point : p.points)
        EXPECT_FALSE(point.hasValue);
    EXPECT_EQ(p.maxSettlement, 0.0);
    EXPECT_EQ(p.meanSettlement, 0.0);
}

// Of two readings of a mark in one cycle the later in time counts: by date
// (an undated one before every dated one), then by measurement id; in the
// base cycle as in the current one, and against a prediction too.
TEST(DeformationProfileStorage, TheLaterOfTwoReadingsOfACycleCounts)
{
    VELKA_REQUIRE_DB();
    // In the second case 99.98 wins by its date although it was inserted first; in the third the
    // dates are equal and the later insert wins. In the fourth the dated 100.01 beats the undated
    // 100.02 in the base cycle, and the current value stays the fixture's 99.99.
    const struct {
        const char* readings;  // more readings of mark 2, after the fixture's undated ones
        double base;
        double current;
    } cases[] = {
        {"(2, 2, null, 99.98)", 100.0, 99.98},
        {"(2, 2, '2021-05-02', 99.98), (2, 2, '2021-05-01', 99.96)", 100.0, 99.98},
        {"(2, 2, '2021-05-01', 99.96), (2, 2, '2021-05-01', 99.98)", 100.0, 99.98},
        {"(2, 1, '2021-01-01', 100.01), (2, 1, null, 100.02)", 100.01, 99.99},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that readings added by one case do not compete in the
        // next.
        DeformationFixture f;
        f.db.exec(QStringLiteral("insert into dm_meas (element_id, cycle_id, date, meas) values %1").arg(QLatin1String(c.readings)));
        DeformationProfileClass p;
        p.profile_id = storeProfile("п");
        p.loadProjectCycles();
        ASSERT_TRUE(p.setCycles(1, 2).ok());
        ASSERT_EQ(p.points.size(), 4);
        EXPECT_DOUBLE_EQ(p.points[1].meas_base, c.base) << c.readings;
        EXPECT_DOUBLE_EQ(p.points[1].meas_current, c.current) << c.readings;
        EXPECT_NEAR(p.points[1].delta, c.current - c.base, 1e-9) << c.readings;
        // The other marks keep their one reading.
        EXPECT_NEAR(p.points[2].delta, -0.03, 1e-9) << c.readings;
        p.usePrediction = true;
        p.predictionId = 5;
        ASSERT_TRUE(p.setCycles(1, 2).ok());
        EXPECT_DOUBLE_EQ(p.points[1].meas_base, c.base) << c.readings;
        // The prediction replaces only the current value, 99.95 in each case; the base still
        // follows the rule of the later reading.
        EXPECT_DOUBLE_EQ(p.points[1].meas_current, 99.95) << c.readings;
    }
}

TEST(DeformationProfileStorage, StatisticsOfOnePointAndOfMarksAtOnePlace)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    f.db.exec("update dm_elements set x = 10, y = 0 where element_id = 3");
    DeformationProfileClass one;
    one.profile_id = storeProfile("один", {mark(1, 0, 0, 0, 0), mark(2, 10, 0, 1, 10)});
    // insert refuses a single point, so the second is deleted afterwards. This must run before the
    // next profile is stored, as it removes mark 2 from all profiles.
    f.db.exec(QStringLiteral("delete from deformation_profiles_points where element_id = 2"));
    EXPECT_TRUE(one.setCycles(1, 2).ok());
    EXPECT_TRUE(one.computeStatistics().ok());
    EXPECT_TRUE(one.hasPoints);
    EXPECT_EQ(one.points.size(), 1);
    // One point makes no pair, so the extremes keep their starting values, with the minimum above
    // the maximum. Code that shows them must expect infinities here.
    EXPECT_EQ(one.minSettlementDiff, inf);
    EXPECT_EQ(one.maxSettlementDiff, -inf);
    EXPECT_EQ(one.minRelativeDiff, inf);
    EXPECT_EQ(one.maxRelativeDiff, -inf);

    DeformationProfileClass together;
    together.profile_id = storeProfile("вместе", {mark(2, 10, 0, 0, 0), mark(3, 10, 0, 1, 0)});
    EXPECT_TRUE(together.setCycles(1, 2).ok());
    EXPECT_TRUE(together.computeStatistics().ok());
    EXPECT_NEAR(together.minSettlementDiff, -0.02, 1e-9);
    // The distance is 0, so the relative difference is given as 0 and not as a division by zero,
    // although the settlements differ by 20 mm.
    EXPECT_EQ(together.maxRelativeDiff, 0.0);

    // The position lists a profile only with points.
    f.db.exec("insert into deformation_profiles (position_id, profile_name) values (1000, 'пустой')");
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    // Three profiles are stored by now, and the one without points is left out. ASSERT guards the
    // indexing below.
    ASSERT_EQ(position.deformationProfiles.size(), 2);
    EXPECT_EQ(position.deformationProfiles[0]->name, "один");
    EXPECT_FALSE(position.deformationProfiles[0]->cycles.isEmpty());
}

TEST(DeformationProfileStorage, SortByParamOrdersEveryLength)
{
    for (int n = 0; n <= 40; ++n) {
        QVector<DeformationProfilePoint> points;
        // Gives unsorted values with repeats: i = 2 gives 4 + 1.0 and i = 9 gives 5 + 0, both 5.
        // Equal params may end in either order, hence the ASSERT_LE below.
        for (int i = 0; i < n; ++i)
            points.append(mark(i, 0, 0, double((i * 7919) % 13) + (i % 3) * 0.5, 0));
        // The second pointer is the last element itself, not one past it. An empty list has no
        // such element, so the call is skipped for n = 0.
        if (n > 0)
            DeformationProfileClass::sortPointsByParam(points.data(), points.data() + n - 1);
        for (int i = 1; i < n; ++i)
            ASSERT_LE(points[i - 1].param, points[i].param) << "n=" << n;
    }
}

} // namespace
