// The loops of a band's hatch made a valid polygon where they touch: the area filled even-odd stays
// the same, every loop is simple, and no hole meets its outer loop at two points or more.

#include "contours/HatchPolygons.h"
#include "contours/PlanRegion.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds small closed loops by hand, passes them to validPolygonLoops and measures what comes
// back. loop() repeats the first point at the end; filledArea() and the loopFault() check leave
// that repeat out before they use a loop. One test runs a table of cases near the origin, the
// other takes the diamond between two sides to large coordinates.
NcGePoint3dArray loop(std::initializer_list<PlanPoint> points)
{
    NcGePoint3dArray a;
    for (const PlanPoint& p : points)
        a.append(NcGePoint3d(p.x, p.y, 2));
    a.append(a.first());
    return a;
}

double filledArea(const std::vector<NcGePoint3dArray>& loops)
{
    MapHatch hatch;
    for (const NcGePoint3dArray& l : loops) {
        PlanLoop p;
        for (int k = 0; k + 1 < l.length(); ++k)
            p.push_back({l[k].x, l[k].y});
        hatch.loops.push_back(p);
    }
    return hatchArea(hatch);
}

TEST(HatchPolygons, HolesMeetingTheirOuterLoopBecomePartOfIt)
{
    const NcGePoint3dArray square = loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // The square's area is 16. The diamond between bottom and top has area 4 and leaves 12 in a
    // left and a right piece; reaching the right side too, it has area 6 and leaves 10 in three. A
    // hole along the bottom becomes a notch, so one loop remains, and a loop drawn twice cancels
    // itself under even-odd.
    const struct {
        const char* name;
        std::vector<NcGePoint3dArray> loops;
        std::size_t expected;   // loops written
        double area;            // filled even-odd
    } cases[] = {
        {"a hole apart", {square, loop({{1, 1}, {2, 1}, {2, 2}})}, 2, 15.5},
        {"a diamond touching the bottom and the top", {square, loop({{2, 0}, {3, 2}, {2, 4}, {1, 2}})}, 2, 12},
        {"a diamond touching three sides", {square, loop({{2, 0}, {4, 2}, {2, 4}, {1, 2}})}, 3, 10},
        {"a hole touching the bottom at one point", {square, loop({{2, 0}, {3, 2}, {1, 2}})}, 2, 14},
        {"a hole along the bottom between vertices", {square, loop({{1, 0}, {3, 0}, {2, 1}})}, 1, 15},
        {"a hole whose vertex lies 1e-9 off the edge", {square, loop({{2, 1e-9}, {3, 2}, {2, 4}, {1, 2}})}, 2, 12},
        {"a loop drawn twice", {square, loop({{1, 1}, {2, 1}, {2, 2}}), loop({{2, 1}, {2, 2}, {1, 1}})}, 1, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<NcGePoint3dArray> written = validPolygonLoops(c.loops);
        EXPECT_EQ(c.expected, written.size());
        EXPECT_NEAR(c.area, filledArea(written), 1e-8);
        for (const NcGePoint3dArray& l : written) {
            PlanLoop p;
            for (int k = 0; k + 1 < l.length(); ++k)
                p.push_back({l[k].x, l[k].y});
            EXPECT_EQ(QString(), loopFault(p));
            // loop() gives its points z = 2, so a loop that was split or joined must still carry
            // that height.
            EXPECT_EQ(2, l.first().z);
        }
    }
}

// Far from the origin the same.
TEST(HatchPolygons, FarFromTheOriginTheSame)
{
    const double x0 = 412345.678, y0 = 6512345.678;
    auto far = [&](std::initializer_list<PlanPoint> points) {
        NcGePoint3dArray a;
        for (const PlanPoint& p : points)
            a.append(NcGePoint3d(x0 + p.x, y0 + p.y, 0));
        a.append(a.first());
        return a;
    };
    const std::vector<NcGePoint3dArray> loops{far({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), far({{2, 0}, {3, 2}, {2, 4}, {1, 2}})};
    const std::vector<NcGePoint3dArray> written = validPolygonLoops(loops);
    ASSERT_EQ(2u, written.size());
    // The halves are 6 each. The tolerance is wider than near the origin because neighbouring
    // doubles at 6.5 million lie about 1e-9 apart.
    EXPECT_NEAR(12.0, std::fabs(twicePlanArea(written[0]) + twicePlanArea(written[1])) / 2, 1e-6);
}

} // namespace
