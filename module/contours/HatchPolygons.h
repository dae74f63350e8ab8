#pragma once

// The loops of one band's hatch as a valid polygon for a program that reads the drawing (a GIS): the
// loops, filled even-odd, are left as they are unless two of them touch (a vertex of one within 1e-6
// of the other). Then the touching loops share their vertices there, the edges run an even number of
// times (a hole's edge along its outer loop, a loop drawn twice) are dropped, and the boundary of the
// area filled is traced again, each loop turning as far left as it can where several meet and cut
// where it passes a vertex twice: a hole that met its outer loop at two points or more becomes part
// of it (the area between falls into pieces that touch at those points), one that meets it at a
// single point stays a hole. The area filled is the same.

#include "NcArray.h"
#include "NcGePoint.h"

#include <vector>

std::vector<NcGePoint3dArray> validPolygonLoops(const std::vector<NcGePoint3dArray>& loops);
