#pragma once

// Pieces shared by the sweep triangulations (not for other callers).

#include "contours/Triangulation.h"

#include <cmath>
#include <vector>

namespace triangulation {

constexpr double EPSILON = 1e-6;

// The circumcircle of a triangle, computed once: it does not depend on the point tested.
struct Circle {
    bool valid = false;
    double xc = 0, yc = 0, r = 0, rsqr = 0;
};

// The circumcentre as circumCircle finds it; false, with xc and yc untouched, for three points on one
// horizontal line.
inline bool circumCentre(double x1, double y1, double x2, double y2, double x3, double y3, double& xc, double& yc)
{
    const double fabsy1y2 = std::fabs(y1 - y2);
    const double fabsy2y3 = std::fabs(y2 - y3);
    if (fabsy1y2 < EPSILON && fabsy2y3 < EPSILON)
        return false;
    if (fabsy1y2 < EPSILON) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx2 = (x2 + x3) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        xc = (x2 + x1) / 2.0;
        yc = m2 * (xc - mx2) + my2;
    } else if (fabsy2y3 < EPSILON) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double mx1 = (x1 + x2) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        xc = (x3 + x2) / 2.0;
        yc = m1 * (xc - mx1) + my1;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0;
        const double mx2 = (x2 + x3) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    return true;
}

// The circle of a triangle as the sweep tests it: the circumcentre and the squared radius measured to
// the second corner; r only where a caller needs it.
inline Circle circleOf(const TinVertex* v, const TinTriangle& t)
{
    Circle c;
    const TinVertex &a = v[t.p1], &b = v[t.p2], &d = v[t.p3];
    c.valid = circumCentre(a.x, a.y, b.x, b.y, d.x, d.y, c.xc, c.yc);
    if (c.valid) {
        const double dx = b.x - c.xc, dy = b.y - c.yc;
        c.rsqr = dx * dx + dy * dy;
        c.r = std::sqrt(c.rsqr);
    }
    return c;
}

void superTriangle(int nv, TinVertex* v);
void tagSharedEdges(std::vector<TinEdge>& edges, int nedge);
void removeSuperTriangle(int nv, TinTriangle* t, int& count);
void appendEdges(std::vector<TinEdge>& edges, int& nedge, const TinTriangle& t);
// The number of rows when the nv vertices form a regular lattice taken column after column, each
// column from its lowest row up, on which the circles of the thin fans the sweep makes are decided by
// wide margins (see TriangulationLattice.cpp); 0 otherwise.
int latticeRows(int nv, const TinVertex* v);
// The sweep's triangles through a search of each cavity (see TriangulationCavity.cpp); false, with
// the arrays left undefined, where it cannot vouch for the sweep's result.
bool triangulateByCavitySearch(int nv, TinVertex* v, TinTriangle* t, int& ntri);

} // namespace triangulation
