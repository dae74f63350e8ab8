// Plan maps over sites whose edges do not run along the axes: rectangles, hexagons and an L turned
// 0, 17, 30, 45 and 60 degrees, drawn with 4 or 400 vertices, either way round, from any vertex,
// built by triangulation and by the inverse-distance grid, smoothed and not, over tilts, bowls and
// flat fields. Every mark lies under the hatch of its own band (or of the next one where its value
// lies on a level), the hatches tile the outline (no position under two, none under none, their
// areas adding up to the outline's) and every loop is simple.

#include "contours/LevelMap.h"
#include "core/OutlineIndex.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// The sites in their own frame; the fields are given in that frame and turn with the site.
const PlanLoop kRectangle{{0, 0}, {110, 0}, {110, 80}, {0, 80}};
const PlanLoop kHexagon{{25, 0}, {75, 0}, {100, 43.3}, {75, 86.6}, {25, 86.6}, {0, 43.3}};
const PlanLoop kL{{0, 0}, {100, 0}, {100, 40}, {50, 40}, {50, 80}, {0, 80}};

struct Field {
    const char* name;
    std::function<double(double u, double v)> at;
};

const Field kFields[] = {
    {"tilt", [](double u, double) { return -15 + 30 * u / 110; }},
    {"bowl", [](double u, double v) { return 4 - 23 * std::exp(-((u - 60) * (u - 60) + (v - 35) * (v - 35)) / (2 * 18 * 18)); }},
    {"tilt and bowl",
     [](double u, double v) {
         return -15 + 30 * u / 110 - 12 * std::exp(-((u - 80) * (u - 80) + (v - 30) * (v - 30)) / (2 * 15 * 15));
     }},
    {"flat at a level", [](double, double) { return -5.0; }},
    {"flat", [](double, double) { return 0.3; }},
};

// A site: its outline in its own frame, turned by the angle about the frame's origin and moved away
// from it.
const PlanPoint kPlace{200, 150};

PlanPoint placed(PlanPoint p, double degrees)
{
    const PlanPoint t = turnedPoint(p, {0, 0}, degrees);
    return {t.x + kPlace.x, t.y + kPlace.y};
}

PlanLoop placedLoop(const PlanLoop& loop, double degrees)
{
    PlanLoop out;
    for (const PlanPoint& p : loop)
        out.push_back(placed(p, degrees));
    return out;
}

// Marks at pseudo-random places inside the site, with the field's values.
NcGePoint3dArray siteMarks(const PlanLoop& site, double degrees, const Field& field, int count, std::uint32_t seed)
{
    NcGePoint3dArray marks;
    for (const PlanPoint& at : placesInside(site, count, seed)) {
        const PlanPoint p = placed(at, degrees);
        marks.append(NcGePoint3d(p.x, p.y, field.at(at.x, at.y)));
    }
    return marks;
}

// The palette entry of a value, -1 beyond the palette.
int entryOf(const LevelMap& palette, double value)
{
    for (int e = 0; e < palette.entries.size(); ++e)
        if (palette.entries[e].min <= value && value < palette.entries[e].max)
            return e;
    return -1;
}

// Checks the map against its marks and its outline; a value within `onLevel` of a level may read the
// band on the level's other side (where a smoothed line passes the mark).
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
        if (!right && ++wrong <= 5)
            ADD_FAILURE() << "the mark at " << m.x << ", " << m.y << " of " << m.z << " under "
                          << (bands.empty() ? QStringLiteral("no hatch") : QStringLiteral("the band %1 of %2 hatches").arg(bands.front()).arg(bands.size())).toStdString();
    }
    EXPECT_EQ(0, wrong) << "of " << marks.length() << " marks";

    const OutlineIndex edges(planArray(outline));
    int samples = 0, twice = 0, none = 0;
    forEachGridSample(outline, 1.3, [&](double x, double y) {
        if (edges.near(x, y, 1e-4))
            return;
        ++samples;
        const std::size_t n = bandsAt(map.hatches, x, y).size();
        if (n > 1 && ++twice <= 3)
            ADD_FAILURE() << "two hatches at " << x << ", " << y;
        if (n == 0 && ++none <= 3)
            ADD_FAILURE() << "no hatch at " << x << ", " << y;
    });
    EXPECT_GT(samples, 2000);
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, none);

    double area = 0;
    int faults = 0;
    for (const MapHatch& h : map.hatches) {
        area += hatchArea(h);
        for (const PlanLoop& loop : h.loops) {
            const QString fault = loopFault(loop);
            if (!fault.isEmpty() && ++faults <= 3)
                ADD_FAILURE() << "a loop of " << loop.size() << " vertices of the band " << h.band << ": " << fault.toStdString();
        }
    }
    EXPECT_NEAR(loopArea(outline), area, 1e-6 * loopArea(outline));
    EXPECT_EQ(0, faults);
}

class TurnedSiteMap : public PlanMapTest {};

TEST_P(TurnedSiteMap, EveryMarkLiesInItsBandAndTheHatchesTileTheSite)
{
    const int method = GetParam();
    const struct {
        const char* name;
        PlanLoop site;
    } shapes[] = {{"rectangle", kRectangle}, {"hexagon", kHexagon}, {"L", kL}};
    // The ways the outline is drawn, taken in turn.
    const std::function<PlanLoop(const PlanLoop&)> drawn[] = {
        [](const PlanLoop& l) { return l; },
        [](const PlanLoop& l) { return splitLoop(l, 400); },
        [](const PlanLoop& l) { return reversedLoop(loopStartingAt(l, 2)); },
        [](const PlanLoop& l) { return loopStartingAt(reversedLoop(splitLoop(l, 400)), 137); },
    };
    const double angles[] = {0, 17, 30, 45, 60};
    int turn = 0;
    for (std::size_t s = 0; s < std::size(shapes); ++s)
        for (std::size_t a = 0; a < std::size(angles); ++a)
            for (const bool smoothed : {true, false}) {
                const Field& field = kFields[(s + a + (smoothed ? 0 : 2)) % std::size(kFields)];
                const PlanLoop outline = drawn[turn++ % std::size(drawn)](placedLoop(shapes[s].site, angles[a]));
                SCOPED_TRACE(testing::Message() << shapes[s].name << " turned " << angles[a] << ", " << outline.size()
                                                << " vertices, " << field.name << (smoothed ? ", smoothed" : ""));
                const NcGePoint3dArray marks = siteMarks(shapes[s].site, angles[a], field, 150, 17 + std::uint32_t(a));
                const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, outline, QString(), smoothed);
                checkMap(map, outline, marks, smoothed ? 0.3 : 1e-6);
            }
}

// The rectangle turned 30 degrees with 400 marks over a tilt and a bowl, its outline drawn every
// way: each map is right, whichever way it was drawn.
TEST_P(TurnedSiteMap, TheBandsDependOnTheAreaNotOnHowTheOutlineWasDrawn)
{
    const int method = GetParam();
    const PlanLoop site = placedLoop(kRectangle, 30);
    const NcGePoint3dArray marks = siteMarks(kRectangle, 30, kFields[2], 400, 3);
    const struct {
        const char* name;
        PlanLoop outline;
    } variants[] = {
        {"4 vertices", site},
        {"reversed", reversedLoop(site)},
        {"another first vertex", loopStartingAt(site, 1)},
        {"10 vertices", splitLoop(site, 10)},
        {"400 vertices", splitLoop(site, 400)},
        {"400 vertices reversed from another vertex", loopStartingAt(reversedLoop(splitLoop(site, 400)), 77)},
    };
    for (const bool smoothed : {true, false})
        for (const auto& v : variants) {
            SCOPED_TRACE(testing::Message() << v.name << (smoothed ? ", smoothed" : ""));
            checkMap(buildPlanMap(marks, LevelMap::Deformation, method, v.outline, QString(), smoothed), v.outline, marks,
                     smoothed ? 0.3 : 1e-6);
        }
}

// Six marks in a rectangle turned 30 degrees: the corner beyond the -10 line lies in the band from
// -20 to -10, the one beyond +10 in the band from +10 to +20.
TEST_P(TurnedSiteMap, SixMarksInARectangleTurnedThirtyDegrees)
{
    const int method = GetParam();
    const PlanLoop outline{{32.369, -12.141}, {127.631, 42.859}, {87.631, 112.141}, {-7.631, 57.141}};
    NcGePoint3dArray marks;
    for (const NcGePoint3d& p : {NcGePoint3d(36.029, 1.519, 5.99), NcGePoint3d(6.029, 53.481, 13.49), NcGePoint3d(75, 24.019, -3.75),
                                 NcGePoint3d(45, 75.981, 3.75), NcGePoint3d(113.971, 46.519, -13.49), NcGePoint3d(83.971, 98.481, -5.99)})
        marks.append(p);
    for (const bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "plain");
        const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, outline,
                                          smoothed ? QStringLiteral("six-marks") : QString(), smoothed);
        checkMap(map, outline, marks, 1e-6);
        EXPECT_EQ(std::vector<int>{2}, bandsAt(map.hatches, 113.971, 46.519));
        EXPECT_EQ(std::vector<int>{13}, bandsAt(map.hatches, 6.029, 53.481));
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, TurnedSiteMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
