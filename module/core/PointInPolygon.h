#pragma once

#include "core/OutlineIndex.h"
#include "core/StoredPrecision.h"
#include "mcgel/NcGePoint.h"

// True when the plan point lies inside the polygon (last vertex joined to the
// first) or on it: a point within the stored precision (kStoredPrecision) of a
// vertex or an edge counts as inside. Crossings of the ray in direction (1, 1)
// decide the rest; zero-length edges are skipped. Every test of "inside a map's
// outline" is this one (or PolygonSelection, which gives the same answers).
bool isPointInPolygon(const NcGePoint3d& point, const NcGePoint3dArray& polygon);

// The same test for many points against one polygon (the marks a map's outline selects): the polygon
// is indexed once, so that a point's test visits the few edges near it and the selection does not
// grow with the outline's vertices. A point within the stored precision of an edge counts as
// inside, as isPointInPolygon counts it.
class PolygonSelection
{
public:
    explicit PolygonSelection(const NcGePoint3dArray& polygon);
    bool contains(double x, double y) const;
    // The plan distance from the point to the outline (-1 for an outline without edges).
    double distanceToOutline(double x, double y) const;

private:
    OutlineIndex m_index;
};
