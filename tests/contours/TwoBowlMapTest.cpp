// A deformation map over a U-shaped boundary with two settlement bowls, a deep one in the base
// beside the notch and a shallow one against the outer edge of an arm (where the grid's nodes lie on
// the boundary and on the diagonals of the iso-lines' points), and a heave, built by triangulation
// and by inverse-distance weighting as the map command builds it: every mark and every grid node
// lies under the hatch of its own band, no point lies under two hatches, and nothing drawn leaves the
// boundary.

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "context/ContextFixture.h"
#include "support/HostDocument.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct P {
    double x, y;
};

// The U: a 180 × 150 block with a notch 60 wide and 90 deep from the top; concave corners at
// (60, 60) and (120, 60).
const std::vector<P> kU{{0, 0}, {180, 0}, {180, 150}, {120, 150}, {120, 60}, {60, 60}, {60, 150}, {0, 150}};

bool inside(const std::vector<P>& poly, double x, double y)
{
    bool odd = false;
    for (std::size_t j = 0, e = poly.size() - 1; j < poly.size(); e = j++)
        if ((poly[j].y > y) != (poly[e].y > y) && x < (poly[e].x - poly[j].x) * (y - poly[j].y) / (poly[e].y - poly[j].y) + poly[j].x)
            odd = !odd;
    return odd;
}

double segmentDistance(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double edgeDistance(const std::vector<P>& poly, P p)
{
    double best = 1e300;
    for (std::size_t j = 0; j < poly.size(); ++j)
        best = std::min(best, segmentDistance(p, poly[j], poly[(j + 1) % poly.size()]));
    return best;
}

// How far a point lies outside the U (0 inside).
double outside(P p) { return inside(kU, p.x, p.y) ? 0 : edgeDistance(kU, p); }

double settlement(double x, double y)
{
    auto bowl = [&](double cx, double cy, double depth, double sigma) {
        const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return depth * std::exp(-r2 / (2 * sigma * sigma));
    };
    return 0.25 + bowl(150, 35, -45, 12) + bowl(10, 100, -15, 9) + bowl(25, 120, 3, 9);
}

// Marks on a 3 m grid, each moved by up to 0.6 m (a fixed sequence, the same on every machine).
AcGePoint3dArray marks()
{
    std::uint32_t state = 12345;
    auto jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return (double(state >> 8) / double(1u << 24) - 0.5) * 1.2;
    };
    AcGePoint3dArray pts;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 50; ++j) {
            const double x = 1.5 + 3 * i + jitter(), y = 1.5 + 3 * j + jitter();
            if (inside(kU, x, y))
                pts.append(AcGePoint3d(x, y, settlement(x, y)));
        }
    return pts;
}

struct Hatch {
    int band = -1;
    std::vector<std::vector<P>> loops;
    bool covers(P p) const
    {
        bool odd = false;
        for (const auto& loop : loops)
            odd ^= inside(loop, p.x, p.y);
        return odd;
    }
};

class TwoBowlMap : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        guard.ctx.Connection = nullptr;
        guard.ctx.Connected = false;
        ASSERT_NE(nullptr, drawing.doc);
        for (const wchar_t* name : {L"MAP", L"LINES", L"OUTLINES"})
            drawing.addLayer(name);
    }

    ModuleContextGuard guard;
    HostDocument drawing;
};

TEST_P(TwoBowlMap, EveryPointLiesUnderTheHatchOfItsOwnBand)
{
    const int method = GetParam();
    IsoContoursCmdDialog dialog;
    dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
    dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
    dialog.findChild<QCheckBox*>(QStringLiteral("IsoLineOutCheck"))->setChecked(true);
    dialog.findChild<QComboBox*>(QStringLiteral("IsoLineOutLayer"))->setCurrentText(QStringLiteral("LINES"));
    dialog.findChild<QCheckBox*>(QStringLiteral("IsoContoursOutCheck"))->setChecked(true);
    dialog.findChild<QComboBox*>(QStringLiteral("IsoContoursOutLayer"))->setCurrentText(QStringLiteral("OUTLINES"));
    const AcGePoint3dArray points = marks();
    ASSERT_GT(points.length(), 2300);
    AcGePoint3dArray boundary;
    for (const P& p : kU)
        boundary.append(AcGePoint3d(p.x, p.y, 0));
    dialog.SetPoints(points);
    dialog.DisablePointsControl();
    dialog.SetBounds(boundary, false);
    dialog.DisableBoundsControl();
    dialog.SetLevelMapID(LevelMap::Deformation);
    HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("okButton"))->click(); });
    ASSERT_EQ(QDialog::Accepted, dialog.exec());
    dialog.PreviewBTN_Clicked();
    // The bands by their colour: the level map's entry of each hatch.
    const LevelMap& map = dialog.levelMap;
    std::vector<Hatch> hatches;
    for (const NcDbObjectId& id : dialog.hatchIds) {
        NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
        ASSERT_EQ(Nc::eOk, h.openStatus());
        Hatch hatch;
        for (int e = 0; e < map.entries.size(); ++e)
            if (map.entries[e].color == h->color())
                hatch.band = e;
        ASSERT_GE(hatch.band, 0);
        for (int k = 0; k < h->numLoops(); ++k) {
            int type = 0;
            NcGePoint2dArray vertices;
            NcGeDoubleArray bulges;
            ASSERT_EQ(Nc::eOk, h->getLoopAt(k, type, vertices, bulges));
            std::vector<P> loop;
            for (const NcGePoint2d& v : vertices) {
                loop.push_back({v.x, v.y});
                EXPECT_LT(outside({v.x, v.y}), 1e-3) << "hatch loop at " << v.x << ", " << v.y;
            }
            hatch.loops.push_back(loop);
        }
        hatches.push_back(hatch);
    }
    ASSERT_GT(hatches.size(), 8u);
    for (const NcDbObjectIdArray* ids : {&dialog.isoLineIds, &dialog.closedContourIds}) {
        ASSERT_FALSE(ids->isEmpty());
        for (const NcDbObjectId& id : *ids) {
            NcDbObjectPointer<NcDbPolyline> pl(id, NcDb::kForRead);
            ASSERT_EQ(Nc::eOk, pl.openStatus());
            for (unsigned k = 0; k < pl->numVerts(); ++k) {
                NcGePoint2d v;
                pl->getPointAt(k, v);
                EXPECT_LT(outside({v.x, v.y}), 1e-3) << "polyline at " << v.x << ", " << v.y;
            }
        }
    }

    // Marks and grid nodes (the surface's points) away from the boundary: under exactly one hatch,
    // of their own band, or of the next one where the value lies within 0.5 mm of the band's edge.
    int checked = 0, wrong = 0, twice = 0, none = 0;
    for (const NcGePoint3d& s : dialog.surface.points) {
        const P p{s.x, s.y};
        if (!inside(kU, p.x, p.y) || edgeDistance(kU, p) < 0.01)
            continue;
        ++checked;
        std::vector<int> bands;
        for (const Hatch& h : hatches)
            if (h.covers(p))
                bands.push_back(h.band);
        if (bands.empty()) {
            ++none;
            continue;
        }
        if (bands.size() > 1)
            ++twice;
        const LevelEntry& e = map.entries[bands.front()];
        if (s.z < e.min - 0.5 || s.z > e.max + 0.5) {
            if (++wrong <= 10)
                ADD_FAILURE() << "value " << s.z << " at " << p.x << ", " << p.y << " under the band " << e.min << " … " << e.max;
        }
    }
    EXPECT_GT(checked, method == 0 ? 2300 : 40000);
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, none);
}

INSTANTIATE_TEST_SUITE_P(Methods, TwoBowlMap, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
