#pragma once

// The two geometric tests of the triangulation, with signs that are always right: a floating-point
// evaluation decides where its error bound allows, the exact value in expansion arithmetic (sums of
// non-overlapping doubles) where the bound does not. Points on a regular grid and far from the origin
// sit on the same circles and lines, and a wrong sign there tears the triangulation.

#include <cmath>

namespace triangulation {

// Above 0 when a, b, c turn counter-clockwise, below 0 clockwise, 0 on one line.
double orientExact(double ax, double ay, double bx, double by, double cx, double cy);
// Above 0 when d lies inside the circle through the counter-clockwise a, b, c, below 0 outside, 0 on it.
double inCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

inline double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy), right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = 3.3306690738754716e-16 * (std::abs(left) + std::abs(right));
    if (det > bound || -det > bound)
        return det;
    return orientExact(ax, ay, bx, by, cx, cy);
}

inline double inCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift + (std::abs(cdxady) + std::abs(adxcdy)) * blift
                             + (std::abs(adxbdy) + std::abs(bdxady)) * clift;
    const double bound = 1.1102230246251577e-15 * permanent;
    if (det > bound || -det > bound)
        return det;
    return inCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace triangulation
