// A map without an outline ("Вычислять"): its boundary is the outline of the triangulation, the convex
// hull of the marks, and its hatches cover that hull whole, up to the outermost marks, with either
// method (2,000 marks scattered over a 2 km by 1 km field at state coordinates).

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "maps/IsoContourRun.h"
#include "support/PlanMapBuild.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The convex hull's area by the monotone chain.
double hullArea(std::vector<PlanPoint> points)
{
    std::sort(points.begin(), points.end(), [](const PlanPoint& a, const PlanPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](const PlanPoint& o, const PlanPoint& a, const PlanPoint& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    PlanLoop hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return loopArea(hull);
}

class MapWithoutOutline : public PlanMapTest {};

TEST_P(MapWithoutOutline, CoversTheHullOfItsMarks)
{
    const int method = GetParam();
    NcGePoint3dArray marks;
    std::vector<PlanPoint> places;
    for (const PlanPoint& at : placesInside({{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}, 2000, 3)) {
        places.push_back({at.x + 412000, at.y + 6512000});
        marks.append(NcGePoint3d(places.back().x, places.back().y, -20 + 40 * at.x / 2000 + 5 * std::sin(at.y / 90)));
    }
    std::vector<MapHatch> hatches;
    HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("okButton"))->click(); });
    ASSERT_TRUE(buildIsoContours(
        marks, LevelMap::Deformation,
        [&](IsoContoursCmdDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
            dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
            dialog.findChild<QCheckBox*>(QStringLiteral("CalculateBoundCheck"))->setChecked(true);
        },
        [&](IsoContoursCmdDialog& dialog) { hatches = readMapHatches(dialog.hatchIds, dialog.levelMap); }));
    double area = 0;
    for (const MapHatch& h : hatches)
        area += hatchArea(h);
    EXPECT_NEAR(hullArea(places), area, 1e-6 * area);
}

INSTANTIATE_TEST_SUITE_P(Methods, MapWithoutOutline, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
