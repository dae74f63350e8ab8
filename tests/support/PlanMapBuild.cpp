/*
 * Drives the iso-contour dialog to build a map in the working drawing and reads the result back,
 * and supplies the plane geometry that map tests need. buildPlanMap() sets the dialog up in one
 * callback and collects the hatches in another, then erases what was drawn. The other functions
 * make variants of an outline, pick places inside it, and measure or check loops. Loops are kept
 * open throughout: the last vertex joins the first without repeating it.
 */
#include "support/PlanMapBuild.h"

#include "contours/ContourSet.h"
#include "contours/IsoContoursCmdDialog.h"
#include "maps/IsoContourRun.h"

#include "cadhost/DrawingRenderer.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

BuiltMap buildPlanMap(const NcGePoint3dArray& marks, int paletteId, int method, const PlanLoop& boundary,
                      const QString& picture, bool smoothed, const QString& savedAs, int pointsPerSpan, bool split)
{
    BuiltMap map;
    // The click must be queued before the build starts, since control returns here only in the two
    // callbacks and after the end.
    HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("okButton"))->click(); });
    const bool built = buildIsoContours(
        marks, paletteId,
        [&](IsoContoursCmdDialog& dialog) {
            // The method number is used as the combo's index, so 0 and 1 depend on the order of
            // its entries. The children are found by object name and used directly, so these names
            // must match the dialog's.
            dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
            dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
            dialog.findChild<QCheckBox*>(QStringLiteral("SplineLine"))->setChecked(smoothed);
            if (pointsPerSpan > 0)
                dialog.findChild<QSpinBox*>(QStringLiteral("SplinePointNum"))->setValue(pointsPerSpan);
            if (split) {
                dialog.findChild<QCheckBox*>(QStringLiteral("RefineLine"))->setChecked(true);
                dialog.findChild<QLineEdit*>(QStringLiteral("RefineLineDist"))->setText(QStringLiteral("1.0"));
            }
            // The iso-lines go into the saved drawing too.
            if (!savedAs.isEmpty()) {
                dialog.findChild<QCheckBox*>(QStringLiteral("IsoLineOutCheck"))->setChecked(true);
                dialog.findChild<QComboBox*>(QStringLiteral("IsoLineOutLayer"))->setCurrentText(QStringLiteral("MAP"));
            }
            fixMapBoundary(dialog, QStringLiteral("0"), planArray(boundary));
        },
        [&](IsoContoursCmdDialog& dialog) {
            // A hatch's band is an index into this palette, so the two are handed back together.
            map.palette = dialog.levelMap;
            map.hatches = readMapHatches(dialog.hatchIds, dialog.levelMap);
            const QString folder = qEnvironmentVariable("VELKA_MAP_PICTURES");
            if (!folder.isEmpty() && !picture.isEmpty())
                renderDrawingToPng(ncdbHostApplicationServices()->workingDatabase(),
                                   QDir(folder).filePath(picture + (method == 0 ? "-tin.png" : "-idw.png")), QSize(900, 800));
            if (!savedAs.isEmpty()) {
                // EXPECT rather than ASSERT, which would leave the callback at once and skip the
                // erasing below.
                EXPECT_EQ(ncdbHostApplicationServices()->workingDatabase()->saveAs(savedAs.toStdWString().c_str()), Nc::eOk);
            }
            // Comes last, as the reading, the picture and the saved file all need the entities.
            // Erasing them leaves the drawing free for the next map.
            for (const NcDbObjectIdArray* ids : {&dialog.hatchIds, &dialog.isoLineIds})
                for (const NcDbObjectId& id : *ids) {
                    NcDbObjectPointer<NcDbEntity> e(id, NcDb::kForWrite);
                    if (e.openStatus() == Nc::eOk)
                        e->erase();
                }
        });
    // If the build fails before the second callback, the map returned is empty.
    EXPECT_TRUE(built);
    return map;
}

NcGePoint3dArray planArray(const PlanLoop& loop)
{
    NcGePoint3dArray a;
    for (const PlanPoint& p : loop)
        a.append(NcGePoint3d(p.x, p.y, 0));
    return a;
}

PlanLoop reversedLoop(PlanLoop loop)
{
    std::reverse(loop.begin(), loop.end());
    return loop;
}

PlanLoop loopStartingAt(const PlanLoop& loop, std::size_t first)
{
    PlanLoop turned;
    // For four vertices and first = 2 the order is 2, 3, 0, 1.
    for (std::size_t k = 0; k < loop.size(); ++k)
        turned.push_back(loop[(first + k) % loop.size()]);
    return turned;
}

PlanLoop splitLoop(const PlanLoop& loop, int vertices)
{
    double perimeter = 0;
    for (std::size_t k = 0; k < loop.size(); ++k)
        perimeter += std::hypot(loop[(k + 1) % loop.size()].x - loop[k].x, loop[(k + 1) % loop.size()].y - loop[k].y);
    PlanLoop out;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const PlanPoint a = loop[k], b = loop[(k + 1) % loop.size()];
        // Each edge gets pieces in proportion to its length, at least one, so no corner is lost. A
        // 30 × 10 rectangle with vertices = 16 has perimeter 80 and gets 6, 2, 6 and 2 pieces.
        const int pieces = std::max(1, int(std::lround(vertices * std::hypot(b.x - a.x, b.y - a.y) / perimeter)));
        for (int i = 0; i < pieces; ++i)
            out.push_back({a.x + (b.x - a.x) * i / pieces, a.y + (b.y - a.y) * i / pieces});
    }
    return out;
}

// Positive degrees turn counterclockwise with y upwards: (1, 0) about the origin by 90 goes to (0,
// 1).
PlanPoint turnedPoint(PlanPoint p, PlanPoint centre, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
}

PlanLoop turnedLoop(const PlanLoop& loop, PlanPoint centre, double degrees)
{
    PlanLoop out;
    for (const PlanPoint& p : loop)
        out.push_back(turnedPoint(p, centre, degrees));
    return out;
}

std::vector<PlanPoint> placesInside(const PlanLoop& loop, int count, std::uint32_t seed)
{
    std::uint32_t state = seed;
    auto next = [&state] {
        // The unsigned product wraps modulo 2^32, which is part of the generator. The upper 24
        // bits then give a number from 0 up to but not including 1.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    double xmax = 0, ymax = 0;
    for (const PlanPoint& p : loop) {
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
    }
    std::vector<PlanPoint> places;
    // Points of the box that miss the loop are dropped and drawn again, so the loop must enclose
    // some area or this would not end.
    while (int(places.size()) < count) {
        // Declared one after the other, x takes the first number and y the second; as arguments of
        // one call their order would be left to the compiler.
        const double x = xmax * next(), y = ymax * next();
        if (insidePlanLoop(loop, x, y))
            places.push_back({x, y});
    }
    return places;
}

double loopArea(const PlanLoop& loop)
{
    // From the first vertex: far from the origin the products of the coordinates themselves would
    // lose a small loop's area in their rounding.
    double twice = 0;
    if (loop.empty())
        return 0;
    const double x0 = loop[0].x, y0 = loop[0].y;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const PlanPoint &a = loop[k], &b = loop[(k + 1) % loop.size()];
        // Twice the signed area of the triangle from the first vertex to this edge. (10,10),
        // (14,10), (10,13) sums to 4 * 3 = 12, an area of 6.
        twice += (a.x - x0) * (b.y - y0) - (b.x - x0) * (a.y - y0);
    }
    return std::fabs(twice) / 2;
}

namespace {

// A point inside the loop: the middle of the widest run of a horizontal line through the middle of
// its box.
bool pointInside(const PlanLoop& loop, PlanPoint& inside)
{
    double ymin = 1e300, ymax = -1e300;
    for (const PlanPoint& p : loop) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    double best = 0;
    // The widest run over all five heights wins, which keeps the point away from the edges even
    // where the middle line meets only a narrow part.
    for (const double f : {0.5, 0.3183, 0.6817, 0.1592, 0.8408}) {
        const double y = ymin + (ymax - ymin) * f;
        std::vector<double> xs;
        // An edge counts when just one of its ends is above the line. Horizontal edges therefore
        // drop out before the division, and the crossings of a closed loop come in even number.
        for (std::size_t j = 0, e = loop.size() - 1; j < loop.size(); e = j++)
            if ((loop[j].y > y) != (loop[e].y > y))
                xs.push_back((loop[e].x - loop[j].x) * (y - loop[j].y) / (loop[e].y - loop[j].y) + loop[j].x);
        std::sort(xs.begin(), xs.end());
        // Sorted crossings alternate between entering and leaving, so only the runs 0-1, 2-3 and
        // so on lie inside.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            if (xs[k + 1] - xs[k] > best) {
                best = xs[k + 1] - xs[k];
                inside = {(xs[k] + xs[k + 1]) / 2, y};
            }
    }
    return best > 0;
}

} // namespace

double hatchArea(const MapHatch& hatch)
{
    // A loop inside an odd number of larger loops is a hole.
    double area = 0;
    for (std::size_t i = 0; i < hatch.loops.size(); ++i) {
        const double own = loopArea(hatch.loops[i]);
        PlanPoint p{0, 0};
        int depth = 0;
        // Only larger loops count, because the point found for an outer loop may well lie inside
        // its own hole.
        if (pointInside(hatch.loops[i], p))
            for (std::size_t j = 0; j < hatch.loops.size(); ++j)
                if (j != i && loopArea(hatch.loops[j]) > own && insidePlanLoop(hatch.loops[j], p.x, p.y))
                    ++depth;
        // An outer loop of 100 with a hole of 16 and an island of 1 in the hole has depths 0, 1
        // and 2 and gives 100 - 16 + 1 = 85.
        area += depth % 2 ? -own : own;
    }
    return area;
}

QString loopFault(const PlanLoop& loop)
{
    const int n = int(loop.size());
    if (n < 3)
        return QStringLiteral("%1 vertices").arg(n);
    // Written as a negation so that an area that is not a number fails too.
    if (!(loopArea(loop) > 1e-9))
        return QStringLiteral("no area");
    std::vector<std::pair<double, double>> sorted;
    for (const PlanPoint& p : loop)
        sorted.emplace_back(p.x, p.y);
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal vertices side by side, so neighbours are compared instead of all pairs. A
    // loop that repeats its first vertex at the end is reported here.
    for (std::size_t k = 1; k < sorted.size(); ++k)
        if (std::hypot(sorted[k].first - sorted[k - 1].first, sorted[k].second - sorted[k - 1].second) < 1e-9)
            return QStringLiteral("a repeated vertex at %1, %2").arg(sorted[k].first).arg(sorted[k].second);
    // The loop's edges as one closed line: the set's crossing search finds where it meets itself.
    NcGePoint3dArray line = planArray(loop);
    // Without the first point again, the closing edge would be missing from the search.
    line.append(line.first());
    ContourSet set({line}, NcGePoint3dArray());
    if (!set.crossingLines().empty())
        return QStringLiteral("edges that cross");
    return QString();
}
