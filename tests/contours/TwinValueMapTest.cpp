// Marks at one place of the plan (twins): the map keeps the value of the first and drops the other's
// everywhere, at the samples on the boundary and in the inverse-distance grid as in the triangulation.
// Twenty marks of +3.7 mm and, at the place of one of them, a twin of -12 mm: the map is one band,
// the band of +3.7 mm, whole; so is a site whose values are all equal without a twin.

#include "contours/LevelMap.h"
#include "contours/TinSurface.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class TwinValueMap : public PlanMapTest {};

TEST_P(TwinValueMap, ADroppedTwinPaintsNothingAndEqualValuesAreOneBand)
{
    const int method = GetParam();
    const PlanLoop outline{{0, 0}, {60, 0}, {60, 40}, {0, 40}};
    NcGePoint3dArray equal;
    for (const PlanPoint& p : placesInside(outline, 20, 3))
        equal.append(NcGePoint3d(p.x, p.y, 3.7));
    NcGePoint3dArray twins = equal;
    twins.append(NcGePoint3d(equal[7].x, equal[7].y, -12));
    // The surface weighs its values from the first of the two only.
    EXPECT_EQ(equal.length(), pointsKeptInPlan(twins, TinSurface::kTolerance).length());

    const LevelMap palette(LevelMap::Deformation);
    for (const auto& [name, marks] : {std::pair{"all equal", equal}, std::pair{"a twin of -12 mm", twins}})
        for (const bool smoothed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (smoothed ? ", smoothed" : ""));
            const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, outline, QString(), smoothed);
            std::set<int> bands;
            for (const MapHatch& h : map.hatches)
                bands.insert(h.band);
            EXPECT_EQ(std::set<int>{paletteEntryOf(palette, 3.7)}, bands);
            double area = 0;
            for (const MapHatch& h : map.hatches)
                area += hatchArea(h);
            EXPECT_NEAR(2400, area, 1e-3);
        }
}

INSTANTIATE_TEST_SUITE_P(Methods, TwinValueMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
