#pragma once

// Delaunay triangulation of the plan positions of vertices (see Triangulation.cpp). z is carried
// along untouched.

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

// The triangles cover the convex hull of the nv vertices, each counter-clockwise, none with a vertex
// inside its circumcircle; where four or more vertices share a circle, any of its triangulations may
// stand. Vertices all on one line give no triangle.
// vertices: nv (in any order), then three spare entries that receive the corners of a triangle round
// them. triangles: room for 3 × nv. Returns 0; two vertices at one position stop it with ntri at 0
// and -1 (the surface removes such vertices first).
int triangulate(int nv, TinVertex* vertices, TinTriangle* triangles, int& ntri);
