// Two squares joined by a 5 cm neck (0.3 m and 1 m long, along their middle or their edge, or meeting
// along 5 cm), near the origin and in state coordinates (millions of metres): the hatches cover the
// whole outline, the neck and the bands a few millimetres wide across it included, in every variant
// of the map (triangulation and inverse-distance grid, smoothed and not).

#include "contours/LevelMap.h"
#include "core/OutlineIndex.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Shape {
    const char* name;
    PlanLoop outline;
    double dx, dy;   // where the second square's marks lie from the first's
};

const Shape kShapes[] = {
    {"neck 0.3 m long",
     {{10, 10}, {10.5, 10}, {10.5, 10.225}, {10.8, 10.225}, {10.8, 10}, {11.3, 10}, {11.3, 10.5}, {10.8, 10.5}, {10.8, 10.275}, {10.5, 10.275}, {10.5, 10.5}, {10, 10.5}},
     0.8, 0},
    {"neck 1 m long",
     {{10, 10}, {10.5, 10}, {10.5, 10.225}, {11.5, 10.225}, {11.5, 10}, {12, 10}, {12, 10.5}, {11.5, 10.5}, {11.5, 10.275}, {10.5, 10.275}, {10.5, 10.5}, {10, 10.5}},
     1.5, 0},
    {"neck 1 m long at the corner", {{10, 10}, {10.5, 10}, {10.5, 10.45}, {11.5, 10.45}, {11.5, 10}, {12, 10}, {12, 10.5}, {10, 10.5}}, 1.5, 0},
    {"squares meeting along 5 cm", {{10, 10}, {10.5, 10}, {10.5, 10.45}, {11, 10.45}, {11, 10.95}, {10.5, 10.95}, {10.5, 10.5}, {10, 10.5}}, 0.5, 0.45},
};

// The hatches tile the outline: their areas add up to its area and every position of a fine grid
// inside it (off its edges) lies under one.
void expectCovered(const BuiltMap& map, const PlanLoop& outline)
{
    double area = 0;
    for (const MapHatch& h : map.hatches)
        area += hatchArea(h);
    EXPECT_NEAR(loopArea(outline), area, 1e-6 * loopArea(outline));
    const OutlineIndex edges(planArray(outline));
    int none = 0, samples = 0;
    forEachGridSample(outline, 0.004, [&](double x, double y) {
        if (edges.near(x, y, 1e-5))
            return;
        ++samples;
        if (bandsAt(map.hatches, x, y).empty() && ++none <= 3)
            ADD_FAILURE() << "no hatch at " << x << ", " << y;
    });
    EXPECT_GT(samples, 20000);
    EXPECT_EQ(0, none);
}

class NarrowNeckMap : public PlanMapTest {};

TEST_P(NarrowNeckMap, TheHatchesCoverBothSquaresAndTheNeck)
{
    const int method = GetParam();
    for (const Shape& shape : kShapes)
        for (const PlanPoint away : {PlanPoint{0, 0}, PlanPoint{512345.678, 6123456.789}}) {
            SCOPED_TRACE(testing::Message() << shape.name << " moved by " << away.x << ", " << away.y);
            PlanLoop outline = shape.outline;
            for (PlanPoint& p : outline)
                p = {p.x + away.x, p.y + away.y};
            // A tilt over each square, -6 to -4.4 mm and 4 to 5.6 mm: every band between crosses the neck.
            NcGePoint3dArray marks;
            for (double x : {10.1, 10.25, 10.4})
                for (double y : {10.1, 10.25, 10.4}) {
                    marks.append(NcGePoint3d(x + away.x, y + away.y, -6 + 2 * (x - 10) + 2 * (y - 10)));
                    marks.append(NcGePoint3d(x + shape.dx + away.x, y + shape.dy + away.y, 4 + 2 * (x - 10) + 2 * (y - 10)));
                }
            const QString picture = QString::fromLatin1(shape.name).replace(QLatin1Char(' '), QLatin1Char('-')) + (away.x > 0 ? "-far" : "");
            for (const bool smoothed : {false, true}) {
                SCOPED_TRACE(smoothed ? "smoothed" : "plain");
                expectCovered(buildPlanMap(marks, LevelMap::Deformation, method, outline, picture, smoothed), outline);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Methods, NarrowNeckMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
