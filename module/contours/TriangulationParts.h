#pragma once

// Pieces shared by the sweep triangulations (not for other callers).

#include "contours/Triangulation.h"

#include <vector>

namespace triangulation {

constexpr double EPSILON = 1e-6;

// The circumcircle of a triangle, computed once: it does not depend on the point tested.
struct Circle {
    bool valid = false;
    double xc = 0, yc = 0, r = 0, rsqr = 0;
};

void superTriangle(int nv, TinVertex* v);
void tagSharedEdges(std::vector<TinEdge>& edges, int nedge);
void removeSuperTriangle(int nv, TinTriangle* t, int& count);
void appendEdges(std::vector<TinEdge>& edges, int& nedge, const TinTriangle& t);
Circle circleOf(const TinVertex* v, const TinTriangle& t);
// The sweep's triangles through a search of each cavity (see TriangulationCavity.cpp); false, with
// the arrays left undefined, where it cannot vouch for the sweep's result.
bool triangulateByCavitySearch(int nv, TinVertex* v, TinTriangle* t, int& ntri);

} // namespace triangulation
