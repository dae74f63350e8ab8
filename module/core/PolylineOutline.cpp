/*
 * Turns a polyline with arc segments into plain points, replacing each arc by chords. The bulge
 * and the ends of a segment give its angle and chord length, from these comes a chord count, and
 * the points between are sampled on the polyline itself. The added points are summed over the
 * whole outline; too many give a refusal text and no points.
 */
#include "core/PolylineOutline.h"

#include "core/StoredPrecision.h"
#include "nrxdbgate/NcDbCurves.h"

#include <cmath>

int arcChordCount(double angle, double chord)
{
    const double theta = std::fabs(angle);
    const double half = std::sin(theta / 2);
    // Written as negations so that a NaN also ends in a single chord.
    if (!(theta > 0) || !(chord > 0) || !(half > 0))
        return 1;
    const double radius = chord / (2 * half);
    // The sagitta of a chord over the angle phi is radius × (1 - cos(phi / 2)).
    const double allowed = kStoredPrecision / 2;
    if (allowed >= radius)
        return 1;
    // That formula solved for phi. If allowed / radius were 0.5, phi would be 120° and a half
    // circle would take ceil(1.5) = 2 chords.
    const double phi = 2 * std::acos(1 - allowed / radius);
    const double count = std::ceil(theta / phi);
    // Compared as a double, because casting a count too large for int is undefined.
    return count < double(kMaxOutlineArcPoints) + 1 ? std::max(1, int(count)) : kMaxOutlineArcPoints + 1;
}

int arcChordCountAt(const NcDbPolyline& polyline, unsigned i)
{
    const unsigned n = polyline.numVerts();
    double bulge = 0;
    polyline.getBulgeAt(i, bulge);
    // The last vertex of an open polyline starts no segment.
    if (bulge == 0 || (i + 1 == n && !polyline.isClosed()))
        return 1;
    NcGePoint2d a, b;
    polyline.getPointAt(i, a);
    polyline.getPointAt((i + 1) % n, b);
    // A bulge is the tangent of a quarter of the arc's angle: 1 gives 4 × atan(1) = π, a half
    // circle.
    return arcChordCount(4 * std::atan(bulge), a.distanceTo(b));
}

PolylineOutline polylineOutline(const NcDbPolyline& polyline)
{
    PolylineOutline outline;
    const unsigned n = polyline.numVerts();
    long long added = 0;
    for (unsigned i = 0; i < n; ++i) {
        NcGePoint3d p;
        polyline.getPointAt(i, p);
        outline.points.append(p);
        const int pieces = arcChordCountAt(polyline, i);
        added += pieces - 1;
        if (added > kMaxOutlineArcPoints) {
            outline.points.setLogicalLength(0);
            outline.refusal = QStringLiteral("Граница не загружена: чтобы хорды отходили от её дуг не больше чем на %1 мм, "
                                             "дуги пришлось бы заменить более чем %2 вершинами. Замените большие дуги "
                                             "полилинией из отрезков.")
                                  .arg(kStoredPrecision / 2 * 1000, 0, 'f', 3)
                                  .arg(kMaxOutlineArcPoints);
            return outline;
        }
        for (int k = 1; k < pieces; ++k) {
            NcGePoint3d q;
            // With 4 pieces, segment 2 is sampled at 2.25, 2.5 and 2.75; its ends are vertices
            // already.
            polyline.getPointAtParam(i + double(k) / pieces, q);
            outline.points.append(q);
        }
    }
    return outline;
}
