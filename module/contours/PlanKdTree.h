#pragma once

// The points' x, y side by side (their values apart), for the k-d trees of the many nearest-point
// searches of the boundary samples and the inverse-distance grid.

#include "NcArray.h"
#include "NcGePoint.h"

#include <cstddef>
#include <vector>

#include <nanoflann.hpp>

struct PackedPlan {
    std::vector<double> xy;
    std::size_t kdtree_get_point_count() const { return xy.size() / 2; }
    double kdtree_get_pt(std::size_t i, std::size_t dim) const { return xy[2 * i + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const { return false; }
};

// Plan (Euclidean) distance, as the boundary samples take their neighbours.
using PackedPlanTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PackedPlan>, PackedPlan, 2>;
// Manhattan distance, as the grid chooses its neighbours.
using PackedManhattanTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L1_Adaptor<double, PackedPlan>, PackedPlan, 2>;

inline PackedPlan packedPlan(const NcGePoint3dArray& points)
{
    const int n = points.length();
    PackedPlan cloud;
    cloud.xy.resize(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        cloud.xy[std::size_t(i) * 2] = points[i].x;
        cloud.xy[std::size_t(i) * 2 + 1] = points[i].y;
    }
    return cloud;
}
