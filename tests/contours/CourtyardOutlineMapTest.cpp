// A building with a courtyard drawn as one closed outline: the courtyard joined to the wall at one
// point (wound as the wall or the other way), reached by a cut of no width (either way round), or by
// a slit from 5 cm down to 0.2 mm; and outlines whose runs meet along a line: a cut of no width to a
// courtyard that touches another wall, a wall run twice or three times, each walked either way. The
// map fills the area the outline fills even-odd: every mark lies under the hatch of its band, no
// position lies under two hatches, none inside the outline under none, and none outside it (the
// courtyard) under any; by triangulation and by the inverse-distance grid, smoothed and not, with the
// temperature and the deformation palettes.

#include "contours/LevelMap.h"
#include "core/OutlineIndex.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PlanLoop joined(PlanLoop a, const PlanLoop& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PlanLoop reversedPart(PlanLoop part)
{
    std::reverse(part.begin(), part.end());
    return part;
}

// The wall is 100 × 60 m, counter-clockwise; the courtyards lie between (35, 20) and (65, 40).
// The courtyard as a pentagon whose tip touches the wall at (50, 0), counter-clockwise from the tip
// (not repeated).
const PlanLoop kTipCourtyard{{50, 0}, {65, 20}, {65, 40}, {35, 40}, {35, 20}};

PlanLoop touchingAtAPoint(bool sameWinding)
{
    // (0, 0) → (50, 0), round the courtyard back to (50, 0), on round the wall.
    PlanLoop courtyard = kTipCourtyard;
    if (!sameWinding)
        courtyard = reversedPart(courtyard);
    std::rotate(courtyard.begin(), std::find_if(courtyard.begin(), courtyard.end(), [](PlanPoint p) { return p.y == 0; }), courtyard.end());
    courtyard.push_back({50, 0});
    return joined(joined({{0, 0}}, courtyard), {{100, 0}, {100, 60}, {0, 60}});
}

PlanLoop keyhole(bool clockwiseCourtyard)
{
    // The wall (100 × 60 m) counter-clockwise from (0, 30) back to it, in along y = 30 to (35, 30), round the courtyard and back out.
    PlanLoop courtyard{{35, 30}, {35, 20}, {65, 20}, {65, 40}, {35, 40}};
    if (clockwiseCourtyard)
        courtyard = {{35, 30}, {35, 40}, {65, 40}, {65, 20}, {35, 20}};
    const PlanLoop wall{{0, 30}, {0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 30}};
    return joined(joined(wall, courtyard), {{35, 30}});
}

PlanLoop slit(double width)
{
    const double h = width / 2;
    return {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 30 + h}, {35, 30 + h}, {35, 40}, {65, 40}, {65, 20}, {35, 20}, {35, 30 - h}, {0, 30 - h}};
}

struct Shape {
    std::string name;
    PlanLoop outline;
};

// Runs that meet along a line. A cut of no width from the left wall along y = 35 to a triangular
// courtyard whose tip touches the bottom wall at (50, 0), the triangle wound either way.
PlanLoop cutToATriangleOnTheWall(bool clockwiseTriangle)
{
    PlanLoop triangle{{35, 35}, {50, 0}, {65, 35}};
    if (clockwiseTriangle)
        triangle = {{35, 35}, {65, 35}, {50, 0}};
    return joined(joined({{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 35}}, triangle), {{35, 35}, {0, 35}});
}

// The bottom wall from x = 40 to 60 run twice, round a notch 10 m deep that the area leaves out.
const PlanLoop kWallRunTwice{{0, 0}, {60, 0}, {60, 10}, {40, 10}, {40, 0}, {100, 0}, {100, 60}, {0, 60}};
// The same stretch run three times, round two notches 10 and 20 m deep: the area leaves out the
// courtyard between them, from y = 10 to 20.
const PlanLoop kWallRunThreeTimes{{0, 0}, {60, 0}, {60, 10}, {40, 10}, {40, 0}, {60, 0}, {60, 20}, {40, 20}, {40, 0}, {100, 0}, {100, 60}, {0, 60}};

std::vector<Shape> shapes()
{
    std::vector<Shape> all{{"courtyard touching the wall at a point, wound as the wall", touchingAtAPoint(true)},
                           {"courtyard touching the wall at a point, wound the other way", touchingAtAPoint(false)},
                           {"keyhole, courtyard counter-clockwise", keyhole(false)},
                           {"keyhole, courtyard clockwise", keyhole(true)}};
    for (const double w : {0.05, 0.001, 0.0002})
        all.push_back({"slit of " + std::to_string(w) + " m", slit(w)});
    const std::vector<Shape> alongALine{{"cut of no width to a triangle on the wall", cutToATriangleOnTheWall(false)},
                                        {"cut of no width to a clockwise triangle on the wall", cutToATriangleOnTheWall(true)},
                                        {"wall run twice", kWallRunTwice},
                                        {"wall run three times", kWallRunThreeTimes}};
    for (const Shape& shape : alongALine) {
        all.push_back(shape);
        all.push_back({shape.name + ", walked clockwise", reversedLoop(shape.outline)});
    }
    return all;
}

// The fields: a cold centre in the courtyard (the values rise away from (50, 30)), whose lines go
// round the courtyard, and a tilt along the building, whose lines cross it.
struct Field {
    const char* name;
    double (*at)(double x, double y);
};
const Field kFields[] = {{"cold centre", [](double x, double y) { return -9 + 0.3 * std::hypot(x - 50, y - 30); }},
                         {"tilt", [](double x, double y) { return -8 + 0.16 * x + 0.02 * y; }}};

int entryOf(const LevelMap& palette, double value)
{
    for (int e = 0; e < palette.entries.size(); ++e)
        if (palette.entries[e].min <= value && value < palette.entries[e].max)
            return e;
    return -1;
}

void checkMap(const BuiltMap& map, const PlanLoop& outline, const NcGePoint3dArray& marks, double onLevel)
{
    int wrong = 0;
    for (const NcGePoint3d& m : marks) {
        const int own = entryOf(map.palette, m.z);
        const std::vector<int> bands = bandsAt(map.hatches, m.x, m.y);
        bool right = bands.size() == 1 && bands.front() == own;
        if (!right && bands.size() == 1 && own >= 0) {
            const LevelEntry& e = map.palette.entries[own];
            right = (bands.front() == own - 1 && m.z - e.min < onLevel) || (bands.front() == own + 1 && e.max - m.z < onLevel);
        }
        if (!right && ++wrong <= 3)
            ADD_FAILURE() << "the mark at " << m.x << ", " << m.y << " of " << m.z << " under "
                          << (bands.empty() ? std::string("no hatch") : "the band " + std::to_string(bands.front()) + " of " + std::to_string(bands.size()) + " hatches");
    }
    EXPECT_EQ(0, wrong) << "of " << marks.length() << " marks";

    const OutlineIndex edges(planArray(outline));
    int twice = 0, none = 0, outside = 0;
    const PlanLoop box{{-5, -5}, {105, -5}, {105, 65}, {-5, 65}};
    forEachGridSample(box, 0.7, [&](double x, double y) {
        if (edges.near(x, y, 1e-3))
            return;
        const std::size_t n = bandsAt(map.hatches, x, y).size();
        if (!insidePlanLoop(outline, x, y)) {
            if (n > 0 && ++outside <= 3)
                ADD_FAILURE() << "a hatch outside the outline at " << x << ", " << y;
            return;
        }
        if (n > 1 && ++twice <= 3)
            ADD_FAILURE() << "two hatches at " << x << ", " << y;
        if (n == 0 && ++none <= 3)
            ADD_FAILURE() << "no hatch at " << x << ", " << y;
    });
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, none);
    EXPECT_EQ(0, outside);
}

class CourtyardOutlineMap : public PlanMapTest {};

TEST_P(CourtyardOutlineMap, TheCourtyardStaysWhiteAndEveryMarkInItsBand)
{
    const int method = GetParam();
    for (const Shape& shape : shapes())
        for (const Field& field : kFields) {
            NcGePoint3dArray marks;
            for (const PlanPoint& p : placesInside(shape.outline, 120, 7))
                marks.append(NcGePoint3d(p.x, p.y, field.at(p.x, p.y)));
            for (const int palette : {int(LevelMap::Temperature), int(LevelMap::Deformation)})
                for (const bool smoothed : {false, true}) {
                    const std::string kind = palette == LevelMap::Temperature ? "temperature" : "deformation";
                    SCOPED_TRACE(shape.name + ", " + field.name + ", " + kind + (smoothed ? ", smoothed" : ""));
                    const QString picture = QString::fromStdString(kind + "-" + shape.name).replace(' ', '-').left(100);
                    const BuiltMap map = buildPlanMap(marks, palette, method, shape.outline, picture, smoothed);
                    checkMap(map, shape.outline, marks, smoothed ? 0.3 : 1e-6);
                }
        }
}

INSTANTIATE_TEST_SUITE_P(Methods, CourtyardOutlineMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
