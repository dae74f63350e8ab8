#pragma once

// The triangulated surface of one plan map: the measured points (x, y, value), the boundary of the
// mapped area, the Delaunay triangulation of the points, the inverse-distance grid, the trimming to
// the boundary and the level crossings from which iso-lines are traced.

#include "contours/SurfaceTolerance.h"
#include "contours/Triangulation.h"

#include "NcArray.h"
#include "NcGePoint.h"

#include <QString>

#include <utility>
#include <vector>

class TinSurface
{
public:
    static constexpr double kTolerance = kSurfaceTolerance;

    TinSurface() = default;
    TinSurface(const TinSurface&) = delete;
    TinSurface& operator=(const TinSurface&) = delete;

    void setPoints(const NcGePoint3dArray& points);
    bool loadPointsFromLayer(const QString& layer);
    bool loadBoundaryFromLayer(const QString& layer);
    // Takes the boundary; points outside it but within the stored precision of it move onto it.
    void setBoundary(const NcGePoint3dArray& boundary, bool nearestValueSamples);
    void movePointsOntoBoundary();
    bool prepareVertices();
    bool buildTriangulation();
    bool pointBounds(NcGePoint3d& minimum, NcGePoint3d& maximum) const;
    bool boundaryFromOuterEdges();
    bool addBoundarySamples();
    double maxEdgeLength() const;
    NcGePoint3d nearestPoint(const NcGePoint3d& location, int& index) const;
    std::vector<std::pair<double, int>> nearestNeighbours(const NcGePoint3d& location, int k) const;
    double idwValue(const NcGePoint3d& location, double power, int k) const;
    const NcGePoint3dArray& measuredPoints() const;
    NcGePoint3dArray interpolationGrid(double power, int k);
    // The same grid with every node's neighbours found by the scan over all points (for comparisons).
    NcGePoint3dArray interpolationGridByScan(double power, int k);
    double idwFromNeighbours(const NcGePoint3d& location, double power, const std::vector<std::pair<double, int>>& neighbours) const;
    std::vector<TinTriangle> trimmedTriangles() const;
    bool edgeCrossing(int i, int j, NcGePoint3d& point, double level) const;
    bool triangleCrossing(const TinTriangle& triangle, NcGePoint3d& first, NcGePoint3d& second, double level) const;
    std::vector<std::pair<NcGePoint3d, NcGePoint3d>> levelSegments(std::vector<double>& levels) const;
    std::vector<NcGePoint3dArray> traceLevelLines(std::vector<double>& levels) const;
    NcGePoint3dArray levelCrossingPoints(double level) const;
    // The surface's values at the positions: in the triangle holding a position, else the value of the
    // nearest vertex (not a number without vertices).
    std::vector<double> valuesAt(const std::vector<NcGePoint2d>& positions) const;

    // Moves one level off the sample values (a step of levelSegments); at most 1,000 moves.
    double levelOffSamples(double level) const;
    double levelOffSortedValues(double level, const std::vector<double>& sortedValues) const;
    // The triangulation of the current vertices; false (and no triangles) when it overflowed.
    bool triangulateVertices();
    // Replaces the triangles by the ones kept by trimmedTriangles.
    void useTrimmedTriangles();
    // Forgets points, boundary, vertices and triangles.
    void clearAll();
    // Calls visit(a, b) for the vertices of each side of each triangle, in the triangles' order.
    template <class Visit>
    void forEachTriangleSide(Visit&& visit) const
    {
        for (int i = 0; i < triangleCount; ++i) {
            const TinTriangle& t = triangles[std::size_t(i)];
            const int idx[4] = {t.p1, t.p2, t.p3, t.p1};
            for (int k = 0; k < 3; ++k)
                visit(vertices[std::size_t(idx[k])], vertices[std::size_t(idx[k + 1])]);
        }
    }

    NcGePoint3dArray points;
    NcGePoint3dArray loadedPoints;
    // The loaded points whose values the map keeps (pointsKeptInPlan): the inverse-distance grid is
    // weighed from these.
    NcGePoint3dArray keptPoints;
    NcGePoint3dArray boundary;
    std::vector<TinTriangle> triangles;
    std::vector<TinVertex> vertices;
    int vertexCount = 0;
    int triangleCount = 0;
    bool triangulated = false;
    // The de-duplication and sort through a hash of cells: for points with a value that is not a
    // number, and the reference for the sorted de-duplication of prepareVertices.
    bool prepareVerticesByHash();
};

// The spacing of the inverse-distance grid and of the samples along the boundary: a fiftieth of the
// side of the square of the area the outline fills even-odd (whatever its winding), or a fifth of the spacing of that many points spread
// evenly over it, whichever is finer. It depends on the area, not on the way the site is turned (a
// narrow site along an axis is sampled as the same site turned). Zero for an outline without area.
double surfaceSpacing(const NcGePoint3dArray& outline, int pointCount);

// The points without those that have an earlier kept point within the tolerance in plan: the points
// whose values a map keeps (of marks at one place of the plan the first, as the triangulation keeps).
NcGePoint3dArray pointsKeptInPlan(const NcGePoint3dArray& points, double tolerance);

// True for fewer than three points or points that all lie within the tolerance of one line in plan.
bool allOnOneLine(const NcGePoint3dArray& points, double tolerance);

// Inside the polygon or within the stored precision of it: isPointInPolygon.
bool isInsideBoundary(const NcGePoint3d& location, const NcGePoint3dArray& polygon);
