#pragma once

// Delaunay triangulation of the plan positions of x-sorted vertices (Bowyer–Watson in its sweep
// form). z is carried along untouched.

struct TinVertex {
    double x = 0, y = 0, z = 0;
};

struct TinTriangle {
    int p1 = 0, p2 = 0, p3 = 0;
};

struct TinEdge {
    int p1 = 0, p2 = 0;
};

// True when (xp, yp) lies inside or on the circumcircle of the triangle; false outside, and false
// without writing xc, yc, r when the three points lie on one horizontal line.
bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                  double& xc, double& yc, double& r);

// For qsort over TinVertex records: by x only.
int compareVertexX(const void* a, const void* b);

// Finds the triangles to replace by a search of each cavity from the triangle that holds the new
// vertex (see TriangulationCavity.cpp), or, where rounding could decide a tie, through an index of
// circumcircles (see TriangulationIndexed.cpp).
// vertices: nv sorted by x, then three spare entries that receive the super-triangle.
// triangles: room for 3 × nv. Returns 0; should the triangles ever outgrow that room the routine
// stops, leaves ntri at 0 and returns -1.
int triangulate(int nv, TinVertex* vertices, TinTriangle* triangles, int& ntri);

// The same triangles in the same slots, found by a visit of the open (not complete) slots only.
int triangulateOpenSlots(int nv, TinVertex* vertices, TinTriangle* triangles, int& ntri);

// The same triangles in the same slots, found by visiting every triangle slot for every vertex as
// the plain sweep does; kept as the reference for the tests and the benchmark.
int triangulatePlain(int nv, TinVertex* vertices, TinTriangle* triangles, int& ntri);
