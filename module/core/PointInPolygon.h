#pragma once

#include "core/OutlineIndex.h"
#include "mcgel/NcGePoint.h"

// True when the plan point lies inside the polygon (last vertex joined to the
// first) or on it: a vertex within 1e-6 or an edge within the geometry
// library's tolerance counts as inside. Crossings of the ray in direction
// (1, 1) decide the rest; zero-length edges are skipped.
bool isPointInPolygon(const NcGePoint3d& point, const NcGePoint3dArray& polygon);

// The same test for many points against one polygon (the marks a map's outline selects): the polygon
// is indexed once, so that a point's test visits the few edges near it and the selection does not
// grow with the outline's vertices. A point on an edge (within the geometry library's tolerance)
// counts as inside, as isPointInPolygon counts it.
class PolygonSelection
{
public:
    explicit PolygonSelection(const NcGePoint3dArray& polygon);
    bool contains(double x, double y) const;

private:
    OutlineIndex m_index;
};
