// Plan maps built as the map commands build them (the palette of the command, the boundary fixed,
// triangulation or inverse-distance grid, the dialog's defaults otherwise, smoothing on): a flat
// field is one hatch of the band holding its value (none beyond the palette); smoothed bands never
// overlap; the map depends on the outline's area only, not on its direction or on vertices added
// along its edges.

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "support/PlanMapBuild.h"


#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// An L of 100 × 80 with the corner 50 × 40 cut off at the top right.
const PlanLoop kL{{0, 0}, {100, 0}, {100, 40}, {50, 40}, {50, 80}, {0, 80}};

// Marks on a 9 m grid inside the L, all at the value.
NcGePoint3dArray flatMarks(double value)
{
    NcGePoint3dArray marks;
    for (double x = 4; x < 100; x += 9)
        for (double y = 3; y < 80; y += 9)
            if (insidePlanLoop(kL, x, y))
                marks.append(NcGePoint3d(x, y, value));
    return marks;
}

class FlatFieldMap : public PlanMapTest {};

TEST_P(FlatFieldMap, IsOneHatchOfTheBandHoldingItsValue)
{
    const int method = GetParam();
    // The deformation palette (the deformation map's) and the temperature palette (the temperature
    // and temperature-difference maps'); band -1: beyond the palette, no hatch.
    const struct {
        int palette;
        double value;
        int band;
    } cases[] = {
        {LevelMap::Deformation, 0.0, 8},     {LevelMap::Deformation, 0.3, 8},     {LevelMap::Deformation, -0.3, 7},
        {LevelMap::Deformation, -5.0, 4},    {LevelMap::Deformation, 5.0, 12},    {LevelMap::Deformation, -7.3, 3},
        {LevelMap::Deformation, -100.0, 0},  {LevelMap::Deformation, 100.0, 15},  {LevelMap::Deformation, 120.0, -1},
        {LevelMap::Deformation, -150.0, -1}, {LevelMap::Temperature, 0.0, 8},     {LevelMap::Temperature, -0.5, 7},
        {LevelMap::Temperature, -1.0, 6},    {LevelMap::Temperature, -20.0, 0},   {LevelMap::Temperature, 10.0, 13},
        {LevelMap::Temperature, 12.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << c.palette << ", value " << c.value);
        const BuiltMap map = buildPlanMap(flatMarks(c.value), c.palette, method, kL,
                                      QStringLiteral("flat-%1-%2").arg(c.palette).arg(c.value));
        if (c.band < 0) {
            for (const MapHatch& h : map.hatches)
                EXPECT_TRUE(h.loops.empty() || h.band < 0) << "a hatch of band " << h.band;
            continue;
        }
        ASSERT_EQ(1u, map.hatches.size());
        EXPECT_EQ(c.band, map.hatches.front().band);
        int samples = 0, wrong = 0;
        forEachGridSample(kL, 2.5, [&](double x, double y) {
            ++samples;
            const std::vector<int> bands = bandsAt(map.hatches, x, y);
            if (bands != std::vector<int>{c.band} && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << " " << bands.size() << " hatches";
        });
        EXPECT_GT(samples, 800);
        EXPECT_EQ(0, wrong);
    }
}

// Marks on a flat field at -5.0 but two (-4.9 and -5.1): the map lies in the band from -5 but
// around the -5.1 mark, which dips into the band just below; no band further off, no overlap.
TEST_P(FlatFieldMap, AFlatFieldWithTwoMarksOffItKeepsItsBand)
{
    NcGePoint3dArray marks = flatMarks(-5.0);
    marks[7].z = -4.9;
    marks[20].z = -5.1;
    const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, GetParam(), kL, QStringLiteral("flat-two-off"));
    int samples = 0, twice = 0, own = 0, below = 0, elsewhere = 0;
    forEachGridSample(kL, 2.5, [&](double x, double y) {
        ++samples;
        const std::vector<int> bands = bandsAt(map.hatches, x, y);
        if (bands.size() > 1)
            ++twice;
        else if (bands == std::vector<int>{4})
            ++own;
        else if (bands == std::vector<int>{3})
            ++below;
        else
            ++elsewhere;
    });
    EXPECT_GT(samples, 800);
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, elsewhere);
    EXPECT_GT(own, samples * 7 / 10) << below << " below";
}

INSTANTIATE_TEST_SUITE_P(Methods, FlatFieldMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

// A field with bowls and a ridge, sampled at marks.
double field(double x, double y)
{
    return 8 * std::sin(x / 17) * std::cos(y / 13) - 3 + 0.05 * (x - y);
}

NcGePoint3dArray fieldMarks(const PlanLoop& area, int count, std::uint32_t seed)
{
    NcGePoint3dArray marks;
    for (const PlanPoint& p : placesInside(area, count, seed))
        marks.append(NcGePoint3d(p.x, p.y, field(p.x, p.y)));
    return marks;
}

class MapOutline : public FlatFieldMap {};

TEST_P(MapOutline, TheBandsDependOnTheAreaNotOnHowTheOutlineWasDrawn)
{
    const int method = GetParam();
    // The L with a vertex in the middle of each of its four longest edges: 10 vertices.
    const PlanLoop ten{{0, 0}, {50, 0}, {100, 0}, {100, 40}, {50, 40}, {50, 80}, {25, 80}, {0, 80}, {0, 40}, {0, 20}};
    const NcGePoint3dArray marks = fieldMarks(kL, 150, 7);
    const LevelMap palette(LevelMap::Deformation);
    const QList<double> levels = palette.levelValues();
    auto nearLevel = [&](double x, double y) {
        for (double level : levels)
            if (std::fabs(field(x, y) - level) < 0.6)
                return true;
        return false;
    };
    const BuiltMap reference = buildPlanMap(marks, LevelMap::Deformation, method, ten, QStringLiteral("outline-ten"));
    const struct {
        const char* name;
        PlanLoop outline;
    } variants[] = {
        {"reversed", reversedLoop(ten)},
        {"another first vertex", loopStartingAt(ten, 4)},
        {"the six corners only", kL},
        {"400 vertices", splitLoop(kL, 400)},
        {"400 vertices reversed", reversedLoop(splitLoop(kL, 400))},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, v.outline,
                                      QStringLiteral("outline-%1").arg(QString::fromUtf8(v.name).replace(' ', '-')));
        int samples = 0, differ = 0;
        forEachGridSample(kL, 1.0, [&](double x, double y) {
            ++samples;
            const std::vector<int> a = bandsAt(reference.hatches, x, y), b = bandsAt(map.hatches, x, y);
            // A sample within half a metre of a band edge of either map may go either way.
            auto edgeNear = [&](const BuiltMap& m, const std::vector<int>& here) {
                for (const auto& [dx, dy] : {std::pair<double, double>{0.5, 0}, {-0.5, 0}, {0, 0.5}, {0, -0.5}})
                    if (bandsAt(m.hatches, x + dx, y + dy) != here)
                        return true;
                return false;
            };
            if (a != b && !nearLevel(x, y) && !edgeNear(reference, a) && !edgeNear(map, b) && ++differ <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << (a.empty() ? -1 : a.front()) << " against "
                              << (b.empty() ? -1 : b.front());
        });
        EXPECT_GT(samples, 5500);
        EXPECT_EQ(0, differ);
    }
}

// With the dialog's smoothing (on by default) no position lies under two hatches: 5 marks, and
// 2,000 over a larger area.
TEST_P(MapOutline, SmoothedBandsNeverOverlap)
{
    const int method = GetParam();
    const PlanLoop square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const PlanLoop wide{{0, 0}, {400, 0}, {400, 300}, {0, 300}};
    NcGePoint3dArray five;
    // Values over most of the palette: its levels lie close together, where the traced lines turn.
    for (const NcGePoint3d& p : {NcGePoint3d(10, 10, -90), NcGePoint3d(90, 12, 80), NcGePoint3d(50, 50, 0.3),
                                 NcGePoint3d(15, 88, 45), NcGePoint3d(85, 90, -60)})
        five.append(p);
    // 2,000 marks of the field with a rough scatter on top.
    NcGePoint3dArray rough = fieldMarks(wide, 2000, 11);
    std::uint32_t state = 5;
    for (NcGePoint3d& p : rough) {
        state = state * 1664525u + 1013904223u;
        p.z += 6 * (double(state >> 8) / double(1u << 24) - 0.5);
    }
    const struct {
        const char* name;
        NcGePoint3dArray marks;
        PlanLoop area;
        double step;
    } cases[] = {{"5 marks", five, square, 0.5}, {"2,000 marks", rough, wide, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltMap map = buildPlanMap(c.marks, LevelMap::Deformation, method, c.area,
                                      QStringLiteral("smooth-%1").arg(c.marks.length()));
        int samples = 0, twice = 0;
        forEachGridSample(c.area, c.step, [&](double x, double y) {
            ++samples;
            if (bandsAt(map.hatches, x, y).size() > 1 && ++twice <= 5)
                ADD_FAILURE() << "two hatches at " << x << ", " << y;
        });
        EXPECT_GT(samples, 30000);
        EXPECT_EQ(0, twice);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, MapOutline, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
