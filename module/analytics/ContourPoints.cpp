/*
 * Lists the points of a polyline's contour, its vertices and the points that divide its arcs into
 * chords, each with its param and its distance along the curve. The vertices are taken in turn,
 * each followed by the points of the arc that starts there, and the list is kept sorted by param.
 * Too many arc points in all empty the list and give a refusal.
 */
#include "analytics/ContourPoints.h"

#include "core/PolylineOutline.h"
#include "nrxdbgate/NcDbCurves.h"

#include <algorithm>

namespace {

// 0.000001 as a float holds it, the tolerance the picked outline was checked with.
constexpr double kSameAsFirstVertex = 9.999999974752427e-7;

} // namespace

namespace {

// The points along the arc that starts at vertex i, as the map's outline
// takes them (core/PolylineOutline.h), each with its param and distance.
void appendArcPoints(const NcDbPolyline& polyline, unsigned i, QVector<ContourPoint>& points, long long& added)
{
    const int pieces = arcChordCountAt(polyline, i);
    // An arc of `pieces` chords has one inner point fewer. The total runs over the whole polyline
    // and is checked before any point of this arc is made.
    added += pieces - 1;
    if (added > kMaxOutlineArcPoints)
        return;
    for (int k = 1; k < pieces; ++k) {
        ContourPoint p;
        // From vertex 2 in 4 pieces the params are 2.25, 2.5 and 2.75; the ends are left to the
        // vertices.
        p.param = i + double(k) / pieces;
        NcGePoint3d q;
        polyline.getPointAtParam(p.param, q);
        polyline.getDistAtParam(p.param, p.dist);
        p.x = q.x;
        p.y = q.y;
        points.append(p);
    }
}

} // namespace

QVector<ContourPoint> contourPointsOfPolyline(const NcDbPolyline& polyline, QString* refusal)
{
    QVector<ContourPoint> points;
    const unsigned n = polyline.numVerts();
    if (n == 0)
        return points;
    long long added = 0;
    const auto arcsFrom = [&](unsigned i) {
        appendArcPoints(polyline, i, points, added);
        if (added <= kMaxOutlineArcPoints)
            return true;
        points.clear();
        // The text of the refusal is asked of polylineOutline, and only when the caller wants it.
        if (refusal)
            *refusal = polylineOutline(polyline).refusal;
        return false;
    };
    NcGePoint3d first;
    polyline.getPointAt(0, first);
    ContourPoint start;
    start.x = first.x;
    start.y = first.y;
    points.append(start);
    if (!arcsFrom(0))
        return points;

    double previousParam = 0;
    for (unsigned i = 1; i < n; ++i) {
        NcGePoint3d vertex;
        polyline.getPointAt(i, vertex);
        double param = 0;
        double dist = 0;
        polyline.getParamAtPoint(vertex, param);
        polyline.getDistAtPoint(vertex, dist);
        ContourPoint p;
        p.x = vertex.x;
        p.y = vertex.y;
        p.dist = dist;
        // A vertex lying on the first one can be found at the curve's start, so it takes the param
        // after the previous vertex's: after 3 it gets 4 and sorts to the end.
        p.param = vertex.distanceTo(first) < kSameAsFirstVertex ? previousParam + 1 : param;
        previousParam = param;
        points.append(p);
        if (!arcsFrom(i))
            return points;
        // The sort is stable, so points of equal param keep the order they were added in.
        std::stable_sort(points.begin(), points.end(),
                         [](const ContourPoint& a, const ContourPoint& b) { return a.param < b.param; });
    }
    return points;
}
