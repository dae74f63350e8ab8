#pragma once

// The plan geometry of one band region: a position well inside it, away from the islands it holds,
// and its outline written as simple loops.

#include "NcArray.h"
#include "NcGePoint.h"

#include "contours/PlanArea.h"

#include <vector>

// The plan box of points.
struct PlanBox {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool holds(double x, double y, double margin) const
    {
        return x >= xmin - margin && x <= xmax + margin && y >= ymin - margin && y <= ymax + margin;
    }
};
PlanBox planBox(const NcGePoint3dArray& points);
// The direction of the loop's own axes (the principal axes of its area), as an angle in [0, π/2)
// radians: a narrow site along x gives 0 and the same site turned 23° gives 23°. 0 for a loop whose
// area has no direction of its own (a square, a circle) or no area.
double planAxesAngle(const NcGePoint3dArray& loop);

// A position inside the outline and outside every one of the holes that lies within it: the middle of
// the widest run of a few horizontal lines across the outline's box. False when none was found (an
// outline without area).
bool pointInsideRegion(const NcGePoint3dArray& outline, const std::vector<const NcGePoint3dArray*>& holes, double& x,
                       double& y);

// The outline as simple loops that fill the area it fills even-odd, whatever its walk: repeated points
// are left out, where the outline crosses itself, touches itself (at a vertex, or a vertex within the
// tolerance of an edge) or runs along itself it is given a point on each side, and the stretches it
// runs an even number of times (a cut of no width, a spike out and back, a wall drawn twice) bound
// nothing. Each loop keeps the area on its left (an outer loop counter-clockwise, a courtyard
// clockwise), is closed (its first point repeated), keeps the points' z and has three corners at
// least; loops meet at their vertices only.
std::vector<NcGePoint3dArray> simpleLoops(const NcGePoint3dArray& outline, double tolerance);

// The same loops open (the first point not repeated): the simple rings of the area the outline fills
// even-odd, each with the area on its left.
std::vector<NcGePoint3dArray> boundaryRings(const NcGePoint3dArray& outline, double tolerance);
