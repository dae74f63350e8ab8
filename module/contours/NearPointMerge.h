#pragma once

// The merge of points closer than a tolerance, group by group. A group whose plan cells (a little
// wider than the tolerance) fill a box of a few cells per point is merged through that box: a large
// one spread a few points to a cell in sweeps along the cells, any other in the points' order with
// each cell listing the points kept in it; a group whose box would be too large, or with many kept
// points in one cell (values stacked at one spot), through its cells sorted in space. Each cell then
// holds only a few points that are kept apart by the tolerance, so the merge costs n log n however
// densely the points lie.

#include "NcArray.h"
#include "NcGePoint.h"

#include <cstddef>
#include <vector>

// Marks, among the candidates (indices into points, none of them holding a value that is not a
// number), kept[i] = 0 for a point with an earlier kept point (by index) within the tolerance in three
// dimensions, and vertex[i] = 0 for one that is not kept or has an earlier vertex within the
// tolerance in plan. The candidates come in groups, each in the points' order, groupEnds[g] the end
// of group g in candidates: a point within the tolerance of a candidate is a candidate of its group.
void mergeNearPoints(const NcGePoint3dArray& points, const std::vector<int>& candidates,
                     const std::vector<std::size_t>& groupEnds, double tolerance, std::vector<char>& kept,
                     std::vector<char>& vertex);
