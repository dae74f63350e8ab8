#pragma once

// The plan box of a set of points.

#include "NcArray.h"
#include "NcGePoint.h"

#include <algorithm>

struct PlanExtent {
    double xmin, xmax, ymin, ymax;
    double width() const { return xmax - xmin; }
    double height() const { return ymax - ymin; }
};

// Taken from the first point on (the points are not empty).
inline PlanExtent planExtent(const NcGePoint3dArray& points)
{
    PlanExtent e{points.first().x, points.first().x, points.first().y, points.first().y};
    for (const NcGePoint3d& p : points) {
        e.xmin = std::min(e.xmin, p.x);
        e.xmax = std::max(e.xmax, p.x);
        e.ymin = std::min(e.ymin, p.y);
        e.ymax = std::max(e.ymax, p.y);
    }
    return e;
}
