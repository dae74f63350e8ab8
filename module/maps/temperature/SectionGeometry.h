#pragma once

#include "mcgel/NcGePoint.h"

#include <limits>

// How a temperature section lies on the sheet: the origin is where the line
// starts (x) and the section's bottom (y); hs and vs are drawing units per metre
// along the line and per metre of depth or elevation (a scale item 1:N gives 1000 / N).
struct SectionGeometry
{
    NcGePoint3d origin{0, 0, 0};
    double hs = 1;
    double vs = 10;
    double keyMin = std::numeric_limits<double>::infinity();
    double keyMax = -std::numeric_limits<double>::infinity();
    bool byElevation = false;

    // The point of distance a along the line, key b (depth or elevation) and a
    // vertical offset c in drawing units: the deepest depth, or the lowest
    // elevation, lies on the origin's y.
    NcGePoint3d toDrawingPoint(double a, double b, double c) const
    {
        const double y = byElevation ? (b - keyMin) * vs : (keyMax - b) * vs;
        return NcGePoint3d(a * hs + origin.x, y + origin.y + c, 0);
    }
};
