#include "AnalyticsFixture.h"

#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "support/StatementCounter.h"
#include "support/PositionRead.h"
#include "support/ReadFound.h"

#include <cmath>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

ElementPoint mark(int id)
{
    ElementPoint p;
    p.element_id = id;
    p.name = QStringLiteral("М.%1").arg(id);
    return p;
}

// A position record held in memory: attributes with averagediff (cm) and
// relativediff, and marks 1..n.
void giveAttributes(Position& position, double averagediff, double relativediff = inf)
{
    position.attributes = new PositionAttributes;
    position.attributes->loaded = true;
    position.attributes->averagediff = averagediff;
    position.attributes->relativediff = relativediff;
}

QList<int> ids(const QList<ElementPoint>& points) { return elementIdsOfPoints(points); }

} // namespace

TEST(DMCycleAnalytics, ClassifiesMarksAgainstTheLimitAndItsTenthMore)
{
    Position position;
    giveAttributes(position, 2);
    for (int i = 1; i <= 6; ++i)
        position.dm_points << mark(i);
    const QMap<int, double> d{{1, 0.02}, {2, 0.021}, {3, 0.0221}, {4, -0.021}, {5, inf}};  // 6: none
    DMCycleAnalytics c(&position);
    c.classify(d);
    EXPECT_DOUBLE_EQ(c.limit, 0.02);
    EXPECT_DOUBLE_EQ(c.upperLimit, 0.022);
    EXPECT_EQ(ids(c.marksByState[Normal]), QList<int>{1});
    EXPECT_EQ(ids(c.marksByState[Limited]), (QList<int>{2, 4}));
    EXPECT_EQ(ids(c.marksByState[Fail]), QList<int>{3});
    EXPECT_EQ(ids(c.marksByState[NoMeasures]), (QList<int>{5, 6}));
    EXPECT_FALSE(c.marksByState.contains(LimitedII));
    EXPECT_DOUBLE_EQ(c.minDisplacement, -0.021);
    EXPECT_DOUBLE_EQ(c.maxDisplacement, 0.0221);
    EXPECT_EQ(c.failCount(), 1);

    // Without an averagediff there is no verdict: the measured marks are
    // told apart from the unmeasured, and the position has no norm.
    position.attributes->averagediff = inf;
    DMCycleAnalytics unlimited(&position);
    unlimited.classify(d);
    EXPECT_TRUE(unlimited.marksByState[Normal].isEmpty());
    EXPECT_EQ(ids(unlimited.marksByState[NoNorms]), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(unlimited.marksByState[NoMeasures]), (QList<int>{5, 6}));
    EXPECT_EQ(unlimited.positionState(), NoNorms);
}

TEST(DMCycleAnalytics, PositionStateFromTheShareOfMarksOutsideTheLimit)
{
    struct Case { QList<int> states; int expected; } cases[] = {
        {{0, 0, 0, 0}, 0}, {{0, 0, 0, 1}, 1}, {{0, 0, 1, 3}, 2}, {{0, 1, 3, 3, 3}, 3},
        {{4, 4, 4}, 4}, {{}, 4}, {{0, 0, 0, 1, 4, 4, 4}, 1},
    };
    Position position;
    giveAttributes(position, 2);
    for (const Case& c : cases) {
        DMCycleAnalytics a(&position);
        int id = 0;
        for (int s : c.states)
            a.marksByState[s] << mark(++id);
        EXPECT_EQ(a.positionState(), c.expected) << QStringList([&] {
            QStringList t;
            for (int s : c.states) t << QString::number(s);
            return t;
        }()).join(',').toStdString();
    }
    EXPECT_EQ(DMCycleAnalytics().positionState(), NoNorms);
    Position bare;
    DMCycleAnalytics noAttributes(&bare);
    noAttributes.marksByState[Normal] << mark(1);
    EXPECT_EQ(noAttributes.positionState(), NoNorms);
}

TEST(DMProfileAnalytics, ClassifiesTheRatioToRelativediff)
{
    struct Case { double limit, v; int expected; } cases[] = {
        {0.002, 0.0005, 0}, {0.002, 0.0016, 1}, {0.002, 0.002, 2}, {0.002, 0.00201, 3},
        {0.002, inf, 4}, {0.002, -inf, 4}, {0.002, std::nan(""), 4}, {0, 0.0005, 5}, {inf, 0.0005, 5},
    };
    for (const Case& c : cases) {
        DMProfileAnalytics a;
        a.limit = c.limit;
        EXPECT_EQ(a.classifyRatio(c.v), c.expected) << c.limit << " " << c.v;
    }
    DMProfileAnalytics widened;
    widened.limit = 0.002;
    widened.classifyRatio(0.0012);
    widened.classifyRatio(-0.0005);
    EXPECT_DOUBLE_EQ(widened.minRelative, -0.0005);
    EXPECT_DOUBLE_EQ(widened.maxRelative, 0.0012);
    DMProfileAnalytics untouched;
    untouched.limit = 0;
    untouched.classifyRatio(0.001);
    EXPECT_TRUE(std::isinf(untouched.minRelative) && std::isinf(untouched.maxRelative));

    DMProfileAnalytics fresh;
    EXPECT_EQ(fresh.state, NoMeasures);
    EXPECT_EQ(fresh.stateCounts.keys(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(fresh.failProfileIds().isEmpty());
    EXPECT_TRUE(elementIdsOfPoints({}).isEmpty());
}

// A mark moves from its reading in the base cycle, as the deformation
// report's total does; without one it has no displacement in any cycle.
TEST(DMPositionAnalytics, DisplacementsFromEachMarksReadingInTheBaseCycle)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Mark 1 is measured in cycles 2 and 3 but has a null reading in the
    // base cycle 1.
    f.db.exec("update dm_meas set meas = null where element_id = 1 and cycle_id = 1;"
              "insert into dm_meas (element_id, cycle_id, meas) values (1, 2, 99.99);");
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    ASSERT_TRUE(position.loaded);
    DMPositionAnalytics a(&position);
    a.cycleMap = f.ctx.cycles();
    a.addCycleIds(QList<int>{1, 2});
    a.addCycleIds(QVector<int>{3});  // appends
    ASSERT_EQ(a.cycleIds, (QList<int>{1, 2, 3}));
    StatementCounter counter(f.ctx.connection());
    valueRead(a.read());
    EXPECT_EQ(counter.count(), 1);
    a.classifyCycles();

    // Mark 1: no value in the base cycle, so no displacement at all.
    EXPECT_FALSE(a.displacementsByMark.contains(1));
    EXPECT_EQ(a.displacementsByMark[4].keys(), (QList<int>{1, 3}));
    EXPECT_DOUBLE_EQ(a.displacementsByMark[4][1], 0.0);
    EXPECT_DOUBLE_EQ(a.displacementsByMark[4][3], 0.03);
    EXPECT_EQ(a.elevationsByCycle[2].keys(), QList<int>{1});
    EXPECT_EQ(a.displacementsByCycle.keys(), (QList<int>{1, 2, 3}));

    const QMap<int, DMCycleAnalytics> cycles = a.cycles();
    ASSERT_EQ(cycles.keys(), (QList<int>{1, 2, 3}));
    // Cycle 1: mark 1 has no reading (4), the others are their own reference (0).
    EXPECT_EQ(ids(cycles[1].marksByState[NoMeasures]), QList<int>{1});
    EXPECT_EQ(cycles[1].positionState(), Normal);
    // Cycle 3: mark 1 none, then 0.01, 0.021, 0.03; two of three outside.
    EXPECT_EQ(ids(cycles[3].marksByState[NoMeasures]), QList<int>{1});
    EXPECT_EQ(ids(cycles[3].marksByState[Normal]), (QList<int>{2}));
    EXPECT_EQ(ids(cycles[3].marksByState[Limited]), QList<int>{3});
    EXPECT_EQ(ids(cycles[3].marksByState[Fail]), QList<int>{4});
    EXPECT_EQ(cycles[3].positionState(), Fail);
    // A cycle absent from the result gives a default record.
    EXPECT_EQ(cycles.value(77).positionState(), NoNorms);
    EXPECT_EQ(a.profileStatesByCycle().value(77).state, NoMeasures);
}

TEST(DMPositionAnalytics, NullReadingIsNoElevationNotZero)
{
    VELKA_REQUIRE_DB();
    // A null and the server's texts of values that are no elevation alike:
    // the mark is unmeasured in that cycle, not at elevation 0 (a false "H").
    for (const char* reading : {"null", "'Infinity'", "'-Infinity'", "'NaN'"}) {
        AnalyticsFixture f;
        f.db.exec(QStringLiteral("update dm_meas set meas = %1 where element_id = 4 and cycle_id = 3").arg(reading));
        const std::unique_ptr<Position> positionHeld = positionRead(1000);
        Position& position = *positionHeld;
        DMPositionAnalytics a(&position);
        a.addCycleIds(QList<int>{1, 3});
        valueRead(a.read());
        a.classifyCycles();
        const DMCycleAnalytics c3 = a.cycles().value(3);
        EXPECT_EQ(ids(c3.marksByState[NoMeasures]), QList<int>{4}) << reading;
        EXPECT_EQ(c3.failCount(), 0) << reading;
        EXPECT_FALSE(a.elevationsByCycle[3].contains(4)) << reading;
    }
    // As the base reading: the mark has no displacement in any cycle, a
    // later reading is no reference.
    AnalyticsFixture f;
    f.db.exec("update dm_meas set meas = 'Infinity' where element_id = 4 and cycle_id = 1;"
              "insert into dm_meas (element_id, cycle_id, meas) values (4, 2, 100.029);");
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    DMPositionAnalytics a(&position);
    a.addCycleIds(QList<int>{1, 2, 3});
    valueRead(a.read());
    a.classifyCycles();
    EXPECT_FALSE(a.displacementsByMark.contains(4));
    EXPECT_EQ(ids(a.cycles().value(3).marksByState[Normal]), (QList<int>{1, 2}));
    EXPECT_EQ(ids(a.cycles().value(3).marksByState[NoMeasures]), QList<int>{4});
}

TEST(DMPositionAnalytics, LaterNullReadingOfACycleLeavesTheMarkUnmeasured)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Two marks of their own position, each read twice in cycle 3: mark 9 gets
    // a value and then a null reading, mark 8 the other way round. The later
    // reading (by measurement id) counts.
    f.db.exec("insert into positions_attributes (position_id, averagediff) values (1001, 2);"
              "insert into dm_elements (element_id, element_name, type_id, state_id, position_id) overriding system value"
              " values (8, 'М.8', 'dm', 'exist', 1001), (9, 'М.9', 'dm', 'exist', 1001);"
              "insert into dm_meas (element_id, cycle_id, meas) values"
              " (8, 1, 100.0), (8, 3, null), (8, 3, 100.03),"
              " (9, 1, 100.0), (9, 3, 100.01), (9, 3, null);");
    const std::unique_ptr<Position> positionHeld = positionRead(1001);
    Position& position = *positionHeld;
    ASSERT_EQ(ids(position.dm_points), (QList<int>{8, 9}));
    DMPositionAnalytics a(&position);
    a.addCycleIds(QList<int>{1, 3});
    valueRead(a.read());
    a.classifyCycles();

    EXPECT_EQ(a.elevationsByMark[9].keys(), QList<int>{1});
    EXPECT_EQ(a.elevationsByCycle[3].keys(), QList<int>{8});
    EXPECT_NEAR(a.elevationsByCycle[3].value(8), 100.03, 1e-9);
    EXPECT_FALSE(a.displacementsByMark[9].contains(3));
    const DMCycleAnalytics c3 = a.cycles().value(3);
    EXPECT_EQ(ids(c3.marksByState[NoMeasures]), QList<int>{9});
    EXPECT_EQ(ids(c3.marksByState[Fail]), QList<int>{8});
    EXPECT_EQ(c3.failCount(), 1);
}

// Only the listed cycles' readings are read, in one statement; when the
// listed cycles hold none, a second asks whether the marks were ever
// measured, so that they get a cycle without measurements (4) and are not
// taken for marks never measured.
TEST(DMPositionAnalytics, ReadsOnlyTheListedCyclesUnlessTheyHoldNone)
{
    VELKA_REQUIRE_DB();
    const struct {
        const char* extra;
        QList<int> listed;
        QList<int> markOneCycles;  // the cycles of mark 1's elevations read
        QList<int> marksRead;
        QList<int> classified;
        long statements;
    } cases[] = {
        {"", {1, 3}, {1, 3}, {1, 2, 3, 4}, {1, 3}, 1},
        {"insert into dm_meas (element_id, cycle_id, meas) values (1, 2, 99.99)", {1, 3}, {1, 3}, {1, 2, 3, 4}, {1, 3}, 1},
        {"insert into dm_meas (element_id, cycle_id, meas) values (1, 2, 99.99)", {2}, {2}, {1}, {2}, 1},
        {"", {2}, {}, {}, {2}, 2},
        {"delete from dm_meas", {1, 3}, {}, {}, {}, 2},
    };
    for (const auto& c : cases) {
        const QString label = QStringLiteral("%1 / %2 cycles").arg(QLatin1String(c.extra)).arg(c.listed.size());
        AnalyticsFixture f;
        if (*c.extra)
            f.db.exec(c.extra);
        const std::unique_ptr<Position> positionHeld = positionRead(1000);
        DMPositionAnalytics a(positionHeld.get());
        a.addCycleIds(c.listed);
        StatementCounter counter(f.ctx.connection());
        valueRead(a.read());
        EXPECT_EQ(counter.count(), c.statements) << label.toStdString();
        a.classifyCycles();
        EXPECT_EQ(a.elevationsByMark.value(1).keys(), c.markOneCycles) << label.toStdString();
        EXPECT_EQ(a.elevationsByMark.keys(), c.marksRead) << label.toStdString();
        EXPECT_EQ(a.cycles().keys(), c.classified) << label.toStdString();
    }
    // Cycle 2 alone, which holds no reading of the marks: a cycle without measurements.
    AnalyticsFixture f;
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    DMPositionAnalytics a(positionHeld.get());
    a.addCycleIds(QList<int>{2});
    valueRead(a.read());
    a.classifyCycles();
    EXPECT_EQ(a.cycles().value(2).positionState(), NoMeasures);
    EXPECT_EQ(ids(a.cycles().value(2).marksByState[NoMeasures]), (QList<int>{1, 2, 3, 4}));
}

TEST(DMPositionAnalytics, MissingMarksAndMissingReadingsAreTold)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    f.db.exec("insert into positions_attributes (position_id, averagediff) values (1001, 2), (1100, 2);"
              "insert into dm_elements (element_id, element_name, type_id, state_id, position_id) overriding system value"
              " values (9, 'М.9', 'dm', 'exist', 1100)");
    // A position without marks sends no statement and gets 4 in every listed cycle.
    {
        const std::unique_ptr<Position> positionHeld = positionRead(1001);
        Position& position = *positionHeld;
        DMPositionAnalytics a(&position);
        a.addCycleIds(QList<int>{1, 3});
        StatementCounter counter(f.ctx.connection());
        valueRead(a.read());
        EXPECT_EQ(counter.count(), 0);
        a.classifyCycles();
        EXPECT_EQ(a.cycles().keys(), (QList<int>{1, 3}));
        EXPECT_EQ(a.cycles().value(3).positionState(), NoMeasures);
    }
    // A mark that was never measured: no cycle state at all, so 5 on lookup.
    {
        const std::unique_ptr<Position> positionHeld = positionRead(1100);
        Position& position = *positionHeld;
        DMPositionAnalytics a(&position);
        a.addCycleIds(QList<int>{1, 3});
        valueRead(a.read());
        a.classifyCycles();
        EXPECT_TRUE(a.cycles().isEmpty());
        EXPECT_EQ(a.cycles().value(3).positionState(), NoNorms);
    }
    // An empty cycle list: the reading is done, nothing is classified.
    {
        const std::unique_ptr<Position> positionHeld = positionRead(1000);
        Position& position = *positionHeld;
        DMPositionAnalytics a(&position);
        valueRead(a.read());
        a.classifyCycles();
        ASSERT_TRUE(a.evaluateProfiles().ok());
        EXPECT_EQ(a.elevationsByMark.size(), 4);
        EXPECT_TRUE(a.elevationsByCycle.isEmpty());
        EXPECT_TRUE(a.cycles().isEmpty());
        EXPECT_TRUE(a.profileStatesByCycle().isEmpty());
    }
}

TEST(DMProfileAnalytics, StoredProfilesBetweenTwoCycles)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Profile 50 over marks 1..4 (10 m apart): relative settlements between
    // cycles 1 and 3 are 0.001, 0.0011 and 0.0009; profile 51 has one mark.
    f.db.exec("insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value values"
              " (50, 1000, 'ДП-1'), (51, 1000, 'ДП-2');"
              "insert into deformation_profiles_points (profile_id, element_id, param, dist) values"
              " (50, 1, 0, 0), (50, 2, 1, 10), (50, 3, 2, 20), (50, 4, 3, 30), (51, 1, 0, 0);");
    const std::unique_ptr<Position> positionHeld = positionRead(1000);
    Position& position = *positionHeld;
    ASSERT_EQ(position.deformationProfiles.size(), 2);
    DMPositionAnalytics a(&position);
    a.cycleMap = f.ctx.cycles();
    a.addCycleIds(QList<int>{1, 2, 3});
    valueRead(a.read());
    a.classifyCycles();
    ASSERT_TRUE(a.evaluateProfiles().ok());
    const QMap<int, DMProfileAnalytics> profiles = a.profileStatesByCycle();
    ASSERT_EQ(profiles.keys(), (QList<int>{1, 2, 3}));
    const DMProfileAnalytics& p3 = profiles[3];
    EXPECT_DOUBLE_EQ(p3.limit, 0.0020004);
    EXPECT_EQ(p3.limitedProfileIds(), QList<int>{50});  // 0.0011 / 0.0020004 = 0.55
    EXPECT_EQ(p3.noMeasuresProfileIds(), QList<int>{51});
    EXPECT_EQ(p3.stateCounts.value(1), 1);
    EXPECT_EQ(p3.stateCounts.value(4), 1);
    EXPECT_EQ(p3.state, Limited);
    EXPECT_NEAR(p3.minRelative, 0.0009, 1e-9);
    EXPECT_NEAR(p3.maxRelative, 0.0011, 1e-9);
    // Against itself the first cycle has no settlement: ratio 0.
    EXPECT_EQ(profiles[1].normalProfileIds(), QList<int>{50});
    EXPECT_EQ(profiles[1].state, Normal);

    const DMProfileAnalytics pair = *a.makeProfileAnalytics(1, 3, f.ctx.cycles());
    EXPECT_EQ(pair.state, Limited);
    EXPECT_EQ(pair.limitedProfileIds(), QList<int>{50});

    // Without attributes, or with relativediff 0 (no usable norm): 5, no profile judged.
    f.db.exec("update positions_attributes set relativediff = 0 where position_id = 1000");
    const std::unique_ptr<Position> zeroHeld = positionRead(1000);
    Position& zero = *zeroHeld;
    EXPECT_EQ(DMPositionAnalytics(&zero).makeProfileAnalytics(1, 3, f.ctx.cycles())->state, NoNorms);
    EXPECT_EQ(DMPositionAnalytics(&zero).makeProfileAnalytics(1, 3, f.ctx.cycles())->stateCounts.value(4), 0);
    const std::unique_ptr<Position> noneHeld = positionRead(1001);
    Position& none = *noneHeld;
    EXPECT_EQ(DMPositionAnalytics(&none).makeProfileAnalytics(1, 3, f.ctx.cycles())->state, NoNorms);
    f.db.exec("delete from deformation_profiles");
    f.db.exec("update positions_attributes set relativediff = 0.002 where position_id = 1000");
    const std::unique_ptr<Position> withoutProfilesHeld = positionRead(1000);
    Position& withoutProfiles = *withoutProfilesHeld;
    EXPECT_EQ(DMPositionAnalytics(&withoutProfiles).makeProfileAnalytics(1, 3, f.ctx.cycles())->state, NoMeasures);
}
