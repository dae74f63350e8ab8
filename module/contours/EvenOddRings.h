#pragma once

// The boundary of the area that closed walks through numbered vertices fill even-odd, traced again as
// simple rings: an edge run an even number of times (either way: a cut of no width, a wall drawn
// twice, an edge two loops share) bounds nothing and is dropped; each other edge is directed so that
// the area filled lies on its left, as the even-odd test just left of its middle tells; the rings are
// traced from edge to edge, at each vertex the edge turning farthest left (going straight back counts
// as the farthest right), and cut where one passes a vertex twice. An outer ring then runs
// counter-clockwise and a hole clockwise, whatever way the walks were drawn; rings that touch meet at
// vertices only. Walks that meet away from their shared vertices (crossing or running along each other)
// must have been given vertices there first.

#include "NcGePoint.h"

#include <functional>
#include <vector>

// The rings as lists of vertex numbers (open: the first not repeated), each of three vertices at least
// and with an area. filled(x, y) is the even-odd test of the walks; touching is the distance below
// which walks that do not share a vertex may still come (the test point keeps closer to its edge).
// False when the edges do not close into rings (vertices that should be shared are not), rings empty.
bool evenOddRings(const std::vector<NcGePoint3d>& vertex, const std::vector<std::vector<int>>& walks,
                  const std::function<bool(double x, double y)>& filled, double touching,
                  std::vector<std::vector<int>>& rings);
