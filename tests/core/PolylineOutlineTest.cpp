// The outline a polyline draws for the maps: its arcs replaced by chords that keep within half the
// stored precision of them, either way round, open or closed; an outline whose arcs would need too
// many points is refused with the reason.

#include "core/PointInPolygon.h"
#include "core/PolylineOutline.h"
#include "core/StoredPrecision.h"

#include "nrxdbgate/NrxDbGate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The distance from the arc's centre of each chord's middle, below the radius by the chord's sagitta.
double largestSagitta(const NcGePoint3dArray& points, NcGePoint2d centre, double radius)
{
    double largest = 0;
    for (int k = 0; k < points.length(); ++k) {
        const NcGePoint3d a = points[k], b = points[(k + 1) % points.length()];
        EXPECT_NEAR(radius, std::hypot(a.x - centre.x, a.y - centre.y), 1e-9) << k;
        largest = std::max(largest, radius - std::hypot((a.x + b.x) / 2 - centre.x, (a.y + b.y) / 2 - centre.y));
    }
    return largest;
}

TEST(PolylineOutline, ArcsBecomeChordsWithinHalfTheStoredPrecision)
{
    const struct {
        double radius;
        double bulge;   // of each of the four quarters: positive counter-clockwise
    } cases[] = {{15, std::tan(M_PI / 8)}, {15, -std::tan(M_PI / 8)}, {0.5, std::tan(M_PI / 8)}, {800, std::tan(M_PI / 8)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", bulge " << c.bulge);
        const NcGePoint2d centre(500, 300);
        NcDbPolyline tank;
        for (int k = 0; k < 4; ++k) {
            const double a = (c.bulge > 0 ? 1 : -1) * k * M_PI / 2;
            tank.addVertexAt(unsigned(k), NcGePoint2d(centre.x + c.radius * std::cos(a), centre.y + c.radius * std::sin(a)), c.bulge);
        }
        tank.setClosed(true);
        const PolylineOutline outline = polylineOutline(tank);
        ASSERT_TRUE(outline.refusal.isEmpty());
        const double sagitta = largestSagitta(outline.points, centre, c.radius);
        EXPECT_LE(sagitta, kStoredPrecision / 2);
        EXPECT_GT(sagitta, kStoredPrecision / 8);   // not needlessly fine
        // A mark just inside the arc, between two chord ends, lies in the outline.
        for (int k = 0; k < 64; ++k) {
            const double a = (k + 0.37) * M_PI / 32;
            EXPECT_TRUE(isPointInPolygon(NcGePoint3d(centre.x + (c.radius - 1e-6) * std::cos(a), centre.y + (c.radius - 1e-6) * std::sin(a), 0),
                                         outline.points));
        }
    }
}

TEST(PolylineOutline, StraightSegmentsAndTheOpenEndAddNothing)
{
    NcDbPolyline open;
    open.addVertexAt(0, NcGePoint2d(0, 0));
    open.addVertexAt(1, NcGePoint2d(10, 0));
    open.addVertexAt(2, NcGePoint2d(10, 10), 1);   // the last vertex of an open polyline starts no arc
    const PolylineOutline outline = polylineOutline(open);
    ASSERT_EQ(3, outline.points.length());
    EXPECT_EQ(NcGePoint3d(10, 10, 0), outline.points[2]);
}

TEST(PolylineOutline, AnOutlineWhoseArcsWouldNeedTooManyPointsIsRefused)
{
    // Half circles of 10,000 km radius: about 400,000 chords each.
    NcDbPolyline huge;
    huge.addVertexAt(0, NcGePoint2d(0, 0), 1);
    huge.addVertexAt(1, NcGePoint2d(2e7, 0), 1);
    huge.setClosed(true);
    const PolylineOutline outline = polylineOutline(huge);
    EXPECT_TRUE(outline.points.isEmpty());
    EXPECT_EQ(QStringLiteral("Граница не загружена: чтобы хорды отходили от её дуг не больше чем на 0.075 мм, дуги пришлось "
                             "бы заменить более чем 200000 вершинами. Замените большие дуги полилинией из отрезков."),
              outline.refusal);
}

} // namespace
