#pragma once

#include "mcgel/NcGePoint.h"

// True when the plan point lies inside the polygon (last vertex joined to the
// first) or on it: a vertex within 1e-6 or an edge within the geometry
// library's tolerance counts as inside. Crossings of the ray in direction
// (1, 1) decide the rest; zero-length edges are skipped.
bool isPointInPolygon(const NcGePoint3d& point, const NcGePoint3dArray& polygon);
