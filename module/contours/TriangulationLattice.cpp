// Vertices on a regular lattice, column after column, each column from its lowest row up. Swept in
// that order, each new vertex replaces the fan of thin triangles that joins the vertex below it to
// the rest of the column before; the cavity search keeps such a fan in the triangle array only (see
// TriangulationCavity.cpp), which needs the two facts checked here once for the whole input:
//
// - A fan triangle (column c - 1, rows j and j + 1, then the vertex of row k in column c) holds the
//   vertex of row k + 1 of column c whenever j > k. Exactly, with the centre at height
//   m = (y[j] + y[j + 1]) / 2, the squared radius minus the squared distance of that vertex is
//   (y[k + 1] - y[k]) * (2m - y[k] - y[k + 1]), at least 2 h² for the least row spacing h.
// - A triangle of a lattice cell left of column c - 1 does not hold any vertex of column c: its
//   centre lies half a column width w left of column c - 1, so the squared distance exceeds the
//   squared radius by at least u² + u w - h'² / 4 for the column spacing u and the largest row
//   spacing h', and by more than the cavity search's allowance for rounding.
//
// Both must hold as the sweep computes its circles in doubles, so the exact margins must exceed a
// bound of the rounding errors by far. The bound follows the sweep's circle: for a fan triangle the
// first two corners share their x, so the centre's y is the rounded middle of their y and its x
// comes from one slope; every rounding is counted against the largest magnitude it can meet, and
// the result is taken 64 times.

#include "contours/TriangulationParts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace triangulation {

int latticeRows(int nv, const TinVertex* v)
{
    if (nv < 9)
        return 0;
    int rows = 1;
    while (rows < nv && v[rows].x == v[0].x)
        ++rows;
    if (rows < 3 || nv % rows != 0 || nv / rows < 3)
        return 0;
    const int columns = nv / rows;
    double hMin = HUGE_VAL, hMax = 0, uMin = HUGE_VAL, uMax = 0;
    for (int k = 1; k < rows; ++k) {
        const double h = v[k].y - v[k - 1].y;
        if (!(h > 0))
            return 0;
        hMin = std::min(hMin, h);
        hMax = std::max(hMax, h);
    }
    for (int c = 0; c < columns; ++c) {
        const TinVertex* col = v + std::size_t(c) * std::size_t(rows);
        if (c > 0) {
            const double u = col[0].x - col[-1].x;
            if (!(u > 0))
                return 0;
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
        }
        for (int k = 0; k < rows; ++k)
            if (col[k].x != col[0].x || col[k].y != v[k].y)
                return 0;
    }
    const double x0 = v[0].x, x1 = v[nv - 1].x, y0 = v[0].y, y1 = v[rows - 1].y;
    const double xSpan = x1 - x0, ySpan = y1 - y0;
    const double m = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    if (!std::isfinite(m) || !(hMin > EPSILON) || !(uMin > EPSILON))
        return 0;
    const double eps = DBL_EPSILON;

    // Fan triangles: the corners and the vertex tested lie at most r from the centre. The centre's
    // error counts with the distance between the vertex and a corner, the rounding of the squared
    // distances with their size.
    const double r = xSpan + ySpan + (uMax * uMax + ySpan * ySpan) / (2 * uMin);
    const double centreFan = 16 * eps * (m + r) * (1 + ySpan / uMin);
    const double errorFan = 2 * centreFan * (ySpan + uMax) + 16 * eps * r * r;
    if (!(2 * hMin * hMin > 64 * errorFan))
        return 0;

    // Cell triangles: the slopes are at most the larger ratio of the spacings; a vertex of the next
    // column lies at most d from the cell's corners and centre.
    const double d = ySpan + 2 * uMax + hMax;
    const double centreCell = 16 * eps * (m + d) * (1 + hMax / uMin + uMax / hMin);
    const double errorCell = 2 * centreCell * d + 16 * eps * d * d;
    // No cell's circle passes so near a vertex of the next column that the cavity search would look
    // beyond it for rounding (a relative 1e-9, see TriangulationCavity.cpp).
    const double rc = std::hypot(uMax, hMax) / 2;
    const double tie = 1e-9 * rc * (rc + 2 * (m + rc) + 1);
    if (!(2 * uMin * uMin - hMax * hMax / 4 > 64 * errorCell + 4 * tie))
        return 0;
    return rows;
}

} // namespace triangulation
