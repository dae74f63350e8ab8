#include "analytics/ContourPoints.h"

#include "nrxdbgate/NcDbCurves.h"

#include <algorithm>

namespace {

// 0.000001 as a float holds it, the tolerance the picked outline was checked with.
constexpr double kSameAsFirstVertex = 9.999999974752427e-7;

} // namespace

QVector<ContourPoint> contourPointsOfPolyline(const NcDbPolyline& polyline)
{
    QVector<ContourPoint> points;
    const unsigned n = polyline.numVerts();
    if (n == 0)
        return points;
    NcGePoint3d first;
    polyline.getPointAt(0, first);
    ContourPoint start;
    start.x = first.x;
    start.y = first.y;
    points.append(start);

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
        p.param = vertex.distanceTo(first) < kSameAsFirstVertex ? previousParam + 1 : param;
        previousParam = param;
        points.append(p);
        std::stable_sort(points.begin(), points.end(),
                         [](const ContourPoint& a, const ContourPoint& b) { return a.param < b.param; });
    }
    return points;
}
