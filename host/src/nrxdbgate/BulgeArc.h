#pragma once

// The arc of a bulged segment of a polyline or of a hatch's loop, in its plane, and the extents of
// such segments.

#include "NcDbObject.h"

#include <cmath>

namespace bulgearc {

// The arc of a bulged segment from a to b.
struct BulgeArc
{
    NcGePoint2d center;
    double radius = 0;
    double start = 0;  // the angle of a
    double sweep = 0;

    NcGePoint2d at(double t) const
    {
        const double ang = start + sweep * t;
        return {center.x + radius * std::cos(ang), center.y + radius * std::sin(ang)};
    }
};

inline BulgeArc bulgeArc(const NcGePoint2d& a, const NcGePoint2d& b, double bulge)
{
    BulgeArc arc;
    // Arc with included angle 4 atan(bulge); positive bulges turn counter-clockwise.
    arc.sweep = 4 * std::atan(bulge);
    const double chord = a.distanceTo(b);
    arc.radius = chord / (2 * std::sin(std::fabs(arc.sweep) / 2));
    const NcGePoint2d m = a + (b - a) * 0.5;
    const NcGeVector2d perp = NcGeVector2d(-(b - a).y, (b - a).x).normal();
    // The centre lies left of the chord for counter-clockwise arcs under a half turn.
    const double h = arc.radius * std::cos(arc.sweep / 2);
    arc.center = m + perp * (h * (arc.sweep > 0 ? 1 : -1));
    arc.start = std::atan2(a.y - arc.center.y, a.x - arc.center.x);
    return arc;
}

inline bool isBulged(double bulge, const NcGePoint2d& a, const NcGePoint2d& b)
{
    return !(std::fabs(bulge) < 1e-12 || a.isEqualTo(b));
}

// Extends the extents by the segment from a to b past a (which the caller adds): its end, and
// along an arc sixteen points. toWorld takes a point of the plane into the world.
template <class ToWorld>
void addSegment(NcDbExtents& e, const NcGePoint2d& a, const NcGePoint2d& b, double bulge, ToWorld toWorld)
{
    if (std::fabs(bulge) <= 1e-12) {
        e.addPoint(toWorld(b));
        return;
    }
    // The arc found once for its sixteen points.
    const bool bulged = isBulged(bulge, a, b);
    const BulgeArc arc = bulged ? bulgeArc(a, b, bulge) : BulgeArc();
    for (int k = 1; k <= 16; ++k)
        e.addPoint(toWorld(bulged ? arc.at(k / 16.0) : a + (b - a) * (k / 16.0)));
}

} // namespace bulgearc
