#pragma once

// The merge of points closer than a tolerance, by cells of a grid twice the tolerance wide: a point
// within the tolerance of another lies in a neighbouring cell, and each cell holds only a few points
// that are kept apart by the tolerance, so the merge costs n log n however densely the points lie.

#include "NcArray.h"
#include "NcGePoint.h"

#include <vector>

// Marks, among the candidates (indices into points, none of them holding a value that is not a
// number), kept[i] = 0 for a point with an earlier kept point (by index) within the tolerance in three
// dimensions, and vertex[i] = 0 for one that is not kept or has an earlier vertex within the
// tolerance in plan. Points outside the candidates are taken to have no point within the tolerance.
void mergeNearPoints(const NcGePoint3dArray& points, std::vector<int> candidates, double tolerance,
                     std::vector<char>& kept, std::vector<char>& vertex);
