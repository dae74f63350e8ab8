#include "core/PointInPolygon.h"

#include <algorithm>
#include <cmath>

namespace {

double planDistance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

bool onSegment(double px, double py, double ax, double ay, double bx, double by, double tolerance)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::max(0.0, std::min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
    return planDistance(px, py, ax + t * dx, ay + t * dy) <= tolerance;
}

// The ray p + t(1, 1), t >= 0, crosses the edge a-b. In the frame u = x + y,
// v = y - x the ray runs along +u; an edge counts when its ends lie on
// different sides of v = v(p) (one side taken as closed), so a ray through a
// vertex counts that vertex once, not once per edge.
bool rayCrosses(double px, double py, double ax, double ay, double bx, double by)
{
    const double pu = px + py, pv = py - px;
    const double au = ax + ay, av = ay - ax;
    const double bu = bx + by, bv = by - bx;
    if ((av > pv) == (bv > pv))
        return false;
    const double u = au + (pv - av) * (bu - au) / (bv - av);
    return u > pu;
}

} // namespace

bool isPointInPolygon(const NcGePoint3d& point, const NcGePoint3dArray& polygon)
{
    const int n = polygon.length();
    if (n < 1)
        return false;
    const double tolerance = kStoredPrecision;
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        const NcGePoint3d& a = polygon[i];
        const NcGePoint3d& b = polygon[(i + 1) % n];
        if (a.x == b.x && a.y == b.y)
            continue;
        if (onSegment(point.x, point.y, a.x, a.y, b.x, b.y, tolerance))
            return true;
        if (rayCrosses(point.x, point.y, a.x, a.y, b.x, b.y))
            ++crossings;
    }
    return crossings % 2 == 1;
}

PolygonSelection::PolygonSelection(const NcGePoint3dArray& polygon) : m_index(polygon) {}

bool PolygonSelection::contains(double x, double y) const
{
    return m_index.insideOrOn(x, y, kStoredPrecision);
}

double PolygonSelection::distanceToOutline(double x, double y) const
{
    return m_index.nearest(x, y).distance;
}
