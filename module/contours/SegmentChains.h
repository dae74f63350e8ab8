#pragma once

// The level segments of a surface chained into polylines: segments whose ends lie within the
// surface's tolerance join, a line closes when its ends meet.

#include "NcArray.h"
#include "NcGePoint.h"

#include <utility>
#include <vector>

// Through a hash of the segments' ends: the plain chaining's choice without its rescans.
std::vector<NcGePoint3dArray> chainSegments(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments);
// The rescanning chaining it replaces (kept for comparisons).
std::vector<NcGePoint3dArray> chainSegmentsPlain(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments);
