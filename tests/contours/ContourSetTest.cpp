// Post-processing of iso-lines and their closing into level-band outlines.

#include "contours/ContourSet.h"
#include "contours/PlanRegion.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

NcGePoint3dArray line(std::initializer_list<NcGePoint3d> list)
{
    NcGePoint3dArray a;
    for (const auto& p : list)
        a.append(p);
    return a;
}

const NcGePoint3dArray kSquare = line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});

TEST(ContourSet, ProbeValues)
{
    ContourSet five({}, {});
    five.setLevels({4, 0, 2, 1, 3});
    const std::vector<double> expected{0.9, 1.1, 1.5, 1.9, 2.1, 2.5, 2.9, 3.1};
    const std::vector<double> probes = five.probeValues();
    ASSERT_EQ(expected.size(), probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_NEAR(expected[i], probes[i], 1e-12) << i;
    ContourSet two({}, {});
    two.setLevels({0, 10});
    EXPECT_EQ((std::vector<double>{9.9, 0.1}), two.probeValues());
}

TEST(ContourSet, ThinningAndSplitting)
{
    ContourSet set({line({{0, 0, 1}, {0.05, 0, 1}, {1, 0, 1}, {1.05, 0, 1}}), line({{0, 0, 2}, {100, 0, 2}})}, kSquare);
    set.filterLines(0.1);
    ASSERT_EQ(3, set.lines[0].length());
    EXPECT_EQ(1.05, set.lines[0][2].x);   // the last point stays
    set.refineLines(50, 5);
    // Each point once: no piece of no length where a vertex meets the points added after it.
    const double xs[] = {100, 80, 60, 40, 20, 0};
    ASSERT_EQ(6, set.lines[1].length());
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(xs[i], set.lines[1][i].x, 1e-9) << i;
        EXPECT_EQ(2, set.lines[1][i].z);
    }
    EXPECT_EQ(2, set.lineVersions[1].first.length());   // the traced line is kept as it was
}

// Splitting at the form's maximum adds no two points closer than the finest
// spacing the map shows (its larger side over 10,000): on a 100 m map a
// 100 m line takes at most 10,000 pieces, a 1 cm segment one piece.
TEST(ContourSet, SplittingStopsAtTheFinestSpacingTheMapShows)
{
    const NcGePoint3dArray map = line({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    ContourSet set({line({{0, 0, 2}, {100, 0, 2}}), line({{0, 1, 3}, {0.01, 1, 3}})}, map);
    ASSERT_NEAR(set.finestSpacing(), 0.01, 1e-12);
    set.refineLines(0, 100000);
    EXPECT_LE(set.lines[0].length(), 10000 + 3);
    EXPECT_GE(set.lines[0].length(), 10000);
    EXPECT_LE(set.lines[1].length(), 3);
}

TEST(ContourSet, SplineCounts)
{
    const NcGePoint3dArray closed = line({{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {0, 10, 3}, {0, 0, 3}});
    NcGePoint3dArray out;
    ASSERT_TRUE(CardinalSpline(closed, 0.5, 5).compute(out));
    ASSERT_EQ(21, out.length());
    EXPECT_EQ(10, out.first().x);   // starts and ends at p1
    EXPECT_EQ(0, out.first().y);
    EXPECT_TRUE(out.first().distanceTo(out.last()) == 0);
    EXPECT_EQ(3, out[7].z);
    ASSERT_TRUE(CardinalSpline(closed, 0.5, 10).compute(out));
    EXPECT_EQ(4 * 10 + 1, out.length());   // ten pieces a span, none of no length at its end
    const NcGePoint3dArray open = line({{0, 0, 1}, {10, 0, 1}, {20, 5, 1}, {30, 5, 1}});
    ASSERT_TRUE(CardinalSpline(open, 0.5, 5).compute(out));
    EXPECT_EQ(5 + 5 + 5 + 1, out.length());   // each span from its first vertex, the last vertex added
    EXPECT_EQ(30, out.last().x);
    NcGePoint3dArray untouched = line({{7, 7, 7}});
    EXPECT_FALSE(CardinalSpline(line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0.5, 5).compute(untouched));
    EXPECT_EQ(1, untouched.length());
    ContourSet set({open, line({{0, 0, 2}, {1, 1, 2}})}, kSquare);
    set.smoothLines(0.37, 5);
    EXPECT_TRUE(set.smoothedReady);
    set.applySmoothing();
    EXPECT_FALSE(set.smoothedReady);
    EXPECT_EQ(16, set.lines[0].length());
    EXPECT_EQ(2, set.lines[1].length());
}

TEST(ContourSet, AllLinesClosedGiveTheBoundaryAndTwoOutlinesPerRing)
{
    const NcGePoint3dArray ring = line({{4, 4, 1}, {6, 4, 1}, {6, 6, 1}, {4, 6, 1}, {4, 4, 1}});
    ContourSet set({ring}, kSquare);
    set.setLevels({0, 1, 2});
    set.surfacePoints = line({{0, 0, 0.5}, {10, 0, 0.6}, {10, 10, 0.7}, {0, 10, 0.8}, {5, 5, 1.5}});
    ASSERT_TRUE(set.closeContours());
    ASSERT_EQ(3u, set.closedContours.size());
    EXPECT_EQ(0, set.closedContours[0].first().z);     // the whole boundary, in the band of its samples
    EXPECT_EQ(5, set.closedContours[0].length());
    EXPECT_EQ(1, set.closedContours[1].first().z);     // the ring at its level ...
    EXPECT_EQ(0, set.closedContours[2].first().z);     // ... and at the one below
    const auto groups = set.bandGroups();
    ASSERT_EQ(3u, groups.size());
    EXPECT_EQ(2u, groups[0].size());   // the boundary and the ring's lower outline
    EXPECT_EQ(1u, groups[1].size());
    EXPECT_TRUE(groups[2].empty());
    EXPECT_GT(planArea(groups[0][0]), planArea(groups[0][1]));
}

TEST(ContourSet, ALineAcrossTheSquareBoundsTwoOutlines)
{
    ContourSet set({line({{0, 5, 1}, {5, 5.2, 1}, {10, 5, 1}})}, kSquare);
    set.setLevels({0, 1, 2});
    set.surfacePoints = line({{5, 1, 0.5}, {5, 9, 1.5}});
    ASSERT_TRUE(set.closeContours());
    ASSERT_EQ(2u, set.closedContours.size());
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const NcGePoint3dArray& outline = set.closedContours[std::size_t(i)];
        EXPECT_TRUE(outline.first().distanceTo(outline.last()) == 0);
        values[i] = outline.first().z;
    }
    // Both outlines meet only the level-1 line: one holds the lower, one the upper probe.
    EXPECT_EQ(1.0, std::max(values[0], values[1]));
    EXPECT_EQ(0.0, std::min(values[0], values[1]));
}

TEST(ContourSet, OutlineOfOneLevelTakesItsBandFromTheProbeInside)
{
    // Two lines of level 2 cut a strip out of the square; the strip's value comes from a probe. Its
    // inside lies next to the lines: a probe in a band further up (3.4, within a ring of level 3 not
    // given here) still gives the band just above the lines.
    const std::pair<double, double> cases[] = {{2.7, 2}, {3.4, 2}, {1.5, 1}};
    for (const auto& [probe, band] : cases) {
        ContourSet set({line({{0, 3, 2}, {10, 3, 2}}), line({{10, 7, 2}, {0, 7, 2}})}, kSquare);
        set.setLevels({0, 1, 2, 3, 4});
        set.surfacePoints = line({{5, 5, probe}, {5, 1, 0.1}, {5, 9, 0.1}});
        ASSERT_TRUE(set.closeContours());
        bool found = false;
        for (const NcGePoint3dArray& outline : set.closedContours) {
            double ymin = 1e9, ymax = -1e9;
            for (const auto& p : outline) {
                ymin = std::min(ymin, p.y);
                ymax = std::max(ymax, p.y);
            }
            if (ymin == 3 && ymax == 7) {
                EXPECT_EQ(band, outline.first().z) << probe;
                found = true;
            }
        }
        EXPECT_TRUE(found) << probe;
    }
}

TEST(ContourSet, ProbesOutsideTheOutlineOrInAPitOfTheSameLevelDoNotDecideItsBand)
{
    // A line of level 1 cuts the corner (0, 0) off the square. The first surface point lies in the
    // corner, on the diagonal through the corner (10, 10) of the other outline, which must not take
    // it for its own: the other outline lies above the line.
    {
        ContourSet set({line({{0, 3, 1}, {3, 0, 1}})}, kSquare);
        set.setLevels({0, 1, 2});
        set.surfacePoints = line({{1, 1, 0.5}, {6, 6, 1.5}, {4, 7, 1.5}});
        ASSERT_TRUE(set.closeContours());
        ASSERT_EQ(2u, set.closedContours.size());
        for (const NcGePoint3dArray& outline : set.closedContours)
            EXPECT_EQ(outline.length() > 5 ? 1.0 : 0.0, outline.first().z);
    }
    // A strip between two lines of level 2 with a pit inside (a ring of level 2 round lower values):
    // the first probe lies in the pit, so its value tells the other side of the level.
    ContourSet set({line({{0, 3, 2}, {10, 3, 2}}), line({{10, 7, 2}, {0, 7, 2}}),
                    line({{4, 4.5, 2}, {6, 4.5, 2}, {6, 5.5, 2}, {4, 5.5, 2}, {4, 4.5, 2}})},
                   kSquare);
    set.setLevels({0, 1, 2, 3, 4});
    set.surfacePoints = line({{5, 5, 1.5}, {2, 5, 2.5}, {5, 1, 0.1}, {5, 9, 0.1}});
    ASSERT_TRUE(set.closeContours());
    int strips = 0;
    for (const NcGePoint3dArray& outline : set.closedContours)
        if (outline.length() == 5 && outline[0].y == 3) {
            EXPECT_EQ(2, outline.first().z);
            ++strips;
        }
    EXPECT_EQ(1, strips);
}

TEST(ContourSet, LinesAreClippedToTheBoundary)
{
    // A smoothed line overshoots the square near its corner; its points outside move onto the edge.
    ContourSet set({line({{0, 9, 1}, {9.5, 9.9, 1}, {10.3, 10.2, 1}, {9, 0, 1}})}, kSquare);
    set.clipLinesToBoundary();
    const NcGePoint3dArray& l = set.lines[0];
    ASSERT_EQ(4, l.length());
    EXPECT_EQ(9.5, l[1].x);
    EXPECT_EQ(10, l[2].x);
    EXPECT_EQ(10, l[2].y);
    EXPECT_EQ(1, l[2].z);
    EXPECT_EQ(10.3, set.lineVersions[0].first[2].x);   // the traced line is kept as it was

    // A traced line whose ends lie just outside: clipped, it still bounds the two halves.
    ContourSet across({line({{-0.05, 5, 1}, {5, 5.2, 1}, {10.05, 5, 1}})}, kSquare);
    across.setLevels({0, 1, 2});
    across.surfacePoints = line({{5, 1, 0.5}, {5, 9, 1.5}});
    across.clipLinesToBoundary();
    ASSERT_TRUE(across.closeContours());
    ASSERT_EQ(2u, across.closedContours.size());
    for (const NcGePoint3dArray& outline : across.closedContours)
        EXPECT_NEAR(outline.first().z == 0 ? 51 : 49, planArea(outline), 0.1);
}

TEST(ContourSet, OutOfListLevelsLeaveOutlinesWithoutABand)
{
    // A ring at the lowest level bounds the band it opens only: one outline of it, in that band.
    ContourSet low({line({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 4, 0}})}, kSquare);
    low.setLevels({0, 1, 2});
    low.surfacePoints = line({{0, 0, 0.5}});
    ASSERT_TRUE(low.closeContours());
    ASSERT_EQ(2u, low.closedContours.size());
    EXPECT_EQ(0, low.intervalOf(low.closedContours.back().first().z));
    EXPECT_EQ(4, low.closedContours.back().length());
    // A strip at the highest level with lower values inside takes the band just below the top.
    ContourSet top({line({{0, 3, 2}, {10, 3, 2}}), line({{10, 7, 2}, {0, 7, 2}})}, kSquare);
    top.setLevels({0, 1, 2});
    top.surfacePoints = line({{5, 5, 1.5}});
    ASSERT_TRUE(top.closeContours());
    bool strip = false;
    for (const NcGePoint3dArray& outline : top.closedContours)
        if (outline.length() == 5 && outline[0].y == 3) {
            EXPECT_EQ(1, outline.first().z);
            strip = true;
        }
    EXPECT_TRUE(strip);
    ContourSet none({}, {});
    EXPECT_TRUE(none.bandGroups().empty());
    EXPECT_THROW(none.closeContours(), std::exception);   // no boundary: the build reports it
}

TEST(ContourSet, EachRegionTakesTheBandOfTheSurfaceInsideIt)
{
    // A line of -5 runs across the square; below it a line of -10 cuts off the corner (10, 0). Along
    // the boundary the corner follows the -5 line's end: the corner lies beyond -10 all the same,
    // as the surface inside it says.
    ContourSet set({line({{0, 6, -5}, {10, 4, -5}}), line({{7, 0, -10}, {10, 2, -10}})}, kSquare);
    set.setLevels({-20, -10, -5, 0});
    set.fieldValues = [](const std::vector<NcGePoint2d>& at) {
        std::vector<double> values;
        for (const NcGePoint2d& p : at)
            values.push_back(p.y > 2 * (p.x - 7) / 3 && p.y < 5 ? -7 : p.y >= 5 ? -2 : -12);
        return values;
    };
    ASSERT_TRUE(set.closeContours());
    ASSERT_EQ(3u, set.closedContours.size());
    auto holds = [](const NcGePoint3dArray& outline, double x, double y) {
        return std::any_of(outline.begin(), outline.end(), [&](const NcGePoint3d& p) { return p.x == x && p.y == y; });
    };
    for (const NcGePoint3dArray& outline : set.closedContours) {
        const double expected = holds(outline, 10, 0) ? -20 : holds(outline, 0, 0) ? -10 : -5;
        EXPECT_EQ(expected, outline.first().z);
    }
}

TEST(ContourSet, TheLinesAroundARegionOverruleAValueBeyondThem)
{
    ContourSet set({}, {});
    set.setLevels({0, 1, 2, 3, 4});
    EXPECT_EQ(2, set.regionBand(2.5, {2, 3}));
    EXPECT_EQ(1, set.regionBand(2.5, {1, 2}));     // between the lines of 1 and 2, whatever the value
    EXPECT_EQ(2, set.regionBand(3.6, {2}));        // above the one level: the band it opens
    EXPECT_EQ(1, set.regionBand(0.2, {2}));        // below it: the band under it
    EXPECT_EQ(3, set.regionBand(3.6, {}));
    EXPECT_EQ(-1, set.regionBand(4.5, {4}));       // above the highest level: no band
    EXPECT_EQ(-1, set.regionBand(std::nan(""), {1, 2}));
}

TEST(PlanRegion, APositionInsideKeepsOutOfTheHoles)
{
    const NcGePoint3dArray ring = line({{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}, {1, 1, 0}});
    const NcGePoint3dArray other = line({{20, 1, 0}, {30, 1, 0}, {30, 9, 0}, {20, 1, 0}});
    double x = 0, y = 0;
    ASSERT_TRUE(pointInsideRegion(kSquare, {&ring, &other}, x, y));
    EXPECT_TRUE(x < 1 || x > 9 || y < 1 || y > 9) << x << ", " << y;
    EXPECT_TRUE(x > 0 && x < 10 && y > 0 && y < 10) << x << ", " << y;
    EXPECT_FALSE(pointInsideRegion(line({{0, 0, 0}, {5, 5, 0}, {0, 0, 0}}), {}, x, y));
}

TEST(PlanRegion, OutlinesAreWrittenAsSimpleLoops)
{
    auto area = [](const NcGePoint3dArray& l) { return planArea(l); };
    // Two squares that touch at (5, 5), walked as one outline.
    const NcGePoint3dArray eight = line({{0, 0, 1}, {5, 0, 1}, {5, 5, 1}, {10, 5, 1}, {10, 10, 1}, {5, 10, 1}, {5, 5, 1}, {0, 5, 1}, {0, 0, 1}});
    std::vector<NcGePoint3dArray> loops = simpleLoops(eight, 1e-6);
    ASSERT_EQ(2u, loops.size());
    for (const NcGePoint3dArray& l : loops) {
        EXPECT_EQ(5, l.length());
        EXPECT_DOUBLE_EQ(25, area(l));
        EXPECT_EQ(1, l.first().z);
        EXPECT_TRUE(l.first().distanceTo(l.last()) == 0);
    }
    // A spike out along an edge and back, a repeated point and a point along the way: one square.
    const NcGePoint3dArray spike = line({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 5, 0}, {13, 5, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    loops = simpleLoops(spike, 1e-6);
    ASSERT_EQ(1u, loops.size());
    EXPECT_DOUBLE_EQ(100, area(loops[0]));
    for (const NcGePoint3d& p : loops[0])
        EXPECT_LE(p.x, 10);
    // Out and back along one line: no loop at all.
    EXPECT_TRUE(simpleLoops(line({{0, 0, 0}, {4, 4, 0}, {0, 0, 0}}), 1e-6).empty());
    EXPECT_TRUE(simpleLoops(line({{0, 0, 0}, {4, 4, 0}, {8, 8, 0}, {2, 2, 0}, {0, 0, 0}}), 1e-6).empty());
}

// Outlines that cross or touch themselves away from their vertices, or run along themselves, are cut
// there: each loop is simple, the loops do not overlap, and they fill what the outline filled
// even-odd, each with the area on its left.
TEST(PlanRegion, OutlinesThatCrossOrTouchThemselvesAreCutThere)
{
    const struct {
        const char* name;
        NcGePoint3dArray outline;
        std::vector<double> areas;   // of the loops, largest first
    } cases[] = {
        {"a bow tie crossing at (5, 5)", line({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}), {25, 25}},
        {"a vertex on an edge (a square under another, reached by a cut of no width down its middle)",
         line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, 0, 0}, {8, 0, 0}, {8, -3, 0}, {2, -3, 0}, {2, 0, 0}, {5, 0, 0},
               {5, 10, 0}, {0, 10, 0}, {0, 0, 0}}),
         {118}},
        {"a vertex a tenth of the tolerance off an edge",
         line({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {5, 1e-7, 0}, {0, 4, 0}, {0, 0, 0}}), {10, 10}},
        {"an edge along another for a stretch",
         line({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {6, 5, 0}, {6, 0, 0}, {3, 0, 0}, {3, -4, 0}, {1, -4, 0}, {1, 0, 0}, {0, 0, 0}}), {20, 8}},
        {"a loop crossing twice near a far origin",
         line({{412000, 6512000, 0}, {412010, 6512000, 0}, {412010, 6512010, 0}, {412004, 6512010, 0}, {412004, 6511995, 0},
               {412006, 6511995, 0}, {412006, 6512012, 0}, {412000, 6512012, 0}, {412000, 6512000, 0}}),
         {52, 40, 10}},
        // Runs that touch or overlap along a line: the stretches run an even number of times bound nothing.
        {"a cut of no width to a courtyard that touches another wall",
         line({{0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 35, 0}, {35, 35, 0}, {50, 0, 0}, {65, 35, 0}, {35, 35, 0},
               {0, 35, 0}, {0, 0, 0}}),
         {6000, 525}},
        {"the same courtyard wound the other way",
         line({{0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 35, 0}, {35, 35, 0}, {65, 35, 0}, {50, 0, 0}, {35, 35, 0},
               {0, 35, 0}, {0, 0, 0}}),
         {6000, 525}},
        {"a wall segment run twice",
         line({{0, 0, 0}, {60, 0, 0}, {60, 10, 0}, {40, 10, 0}, {40, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 0, 0}}),
         {5800}},
        {"a wall segment run three times",
         line({{0, 0, 0}, {60, 0, 0}, {60, 10, 0}, {40, 10, 0}, {40, 0, 0}, {60, 0, 0}, {60, -10, 0}, {40, -10, 0}, {40, 0, 0},
               {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 0, 0}}),
         {5800, 200}},
        {"a wall drawn twice round",
         line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}), {}},
    };
    for (const auto& c : cases)
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", walked the other way" : ""));
            NcGePoint3dArray outline = c.outline;
            if (reversed)
                outline.reverse();
            std::vector<NcGePoint3dArray> loops = simpleLoops(outline, 1e-6);
            std::vector<double> areas;
            double twiceTotal = 0;
            for (const NcGePoint3dArray& l : loops) {
                areas.push_back(planArea(l));
                twiceTotal += twicePlanArea(l);
                PlanLoop plan;
                for (int k = 0; k + 1 < l.length(); ++k)
                    plan.push_back({l[k].x, l[k].y});
                EXPECT_EQ(loopFault(plan), QString());
            }
            std::sort(areas.rbegin(), areas.rend());
            ASSERT_EQ(areas.size(), c.areas.size());
            for (std::size_t k = 0; k < areas.size(); ++k)
                EXPECT_NEAR(areas[k], c.areas[k], 1e-6);
            // The loops keep the area on their left (a courtyard wound clockwise): their signed areas add
            // up to the area the outline fills even-odd, counted here on a grid of 400 × 400 cells.
            PlanLoop walk;
            for (const NcGePoint3d& p : outline)
                walk.push_back({p.x, p.y});
            const PlanBox box = planBox(outline);
            const double dx = (box.xmax - box.xmin) / 400, dy = (box.ymax - box.ymin) / 400;
            int inside = 0;
            for (int i = 0; i < 400; ++i)
                for (int j = 0; j < 400; ++j)
                    inside += insidePlanLoop(walk, box.xmin + (i + 0.5) * dx, box.ymin + (j + 0.5) * dy);
            EXPECT_NEAR(twiceTotal / 2, inside * dx * dy, 0.01 * (box.xmax - box.xmin) * (box.ymax - box.ymin));
        }
}

} // namespace
