#include "contours/TinSurface.h"

#include "contours/PlanKdTree.h"
#include "contours/PlanRegion.h"
#include "core/OutlineIndex.h"
#include "core/PointInPolygon.h"

#include "NcGeLinear2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// The surface's boundary: taken from the triangulation's outer edges where none is given, and the
// samples on it through which the surface reaches it.

namespace {

constexpr double kTol = TinSurface::kTolerance;

} // namespace

bool TinSurface::boundaryFromOuterEdges()
{
    if (!triangulated || boundary.length() > 3)
        return false;
    std::vector<TinEdge> edges;
    std::unordered_map<unsigned long long, int> seen;
    auto key = [](int a, int b) { return (unsigned long long)(unsigned(std::min(a, b))) << 32 | unsigned(std::max(a, b)); };
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        for (const TinEdge& e : {TinEdge{t.p1, t.p2}, TinEdge{t.p2, t.p3}, TinEdge{t.p3, t.p1}}) {
            edges.push_back(e);
            ++seen[key(e.p1, e.p2)];
        }
    }
    std::vector<TinEdge> outer;
    for (const TinEdge& e : edges)
        if (seen[key(e.p1, e.p2)] == 1)
            outer.push_back(e);
    if (outer.empty())
        return true;
    std::vector<int> chain{outer.front().p1, outer.front().p2};
    outer.erase(outer.begin());
    while (!outer.empty()) {
        bool attached = false;
        for (int k = int(outer.size()) - 1; k >= 0; --k) {
            const int g = outer[std::size_t(k)].p1, f = outer[std::size_t(k)].p2;
            if (f == chain.front() || g == chain.front()) {
                chain.insert(chain.begin(), f == chain.front() ? g : f);
            } else if (f == chain.back() || g == chain.back()) {
                chain.push_back(f == chain.back() ? g : f);
            } else {
                continue;
            }
            outer.erase(outer.begin() + k);
            attached = true;
            break;
        }
        // Edges that touch neither end of the chain (another outline) are dropped.
        if (!attached)
            break;
    }
    if (chain.size() > 1 && chain.front() == chain.back())
        chain.pop_back();
    for (int index : chain)
        boundary.append(NcGePoint3d(vertices[std::size_t(index)].x, vertices[std::size_t(index)].y, 0));
    return true;
}

bool TinSurface::addBoundarySamples()
{
    // The surface reaches the boundary through samples on it, each with a value from the points
    // nearest to it: at the boundary's corners and where it crosses the lines of a plan grid laid
    // from the corner of its box. Both depend on the area only, not on the way the boundary was
    // drawn: its direction, its first vertex and vertices added along a straight edge change
    // nothing (a vertex where the edge does not turn is no corner).
    const int m = boundary.length();
    if (m < 3 || points.isEmpty())
        return false;
    const PlanBox box = planBox(boundary);
    const double xmin = box.xmin, ymin = box.ymin;
    const double shorter = std::min(box.xmax - box.xmin, box.ymax - box.ymin);
    if (!(shorter > 0))
        return false;
    const double step = std::min(shorter / 50, 0.2 * shorter / std::sqrt(double(points.length())));

    // The nearest point by a k-d tree over the points (plan distance).
    const int n = points.length();
    const PackedPlan cloud = packedPlan(points);
    PackedPlanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    // The value of a sample: inverse-distance weighted over the nearest points (the square of the
    // distance), so that it runs smoothly along the boundary; the value of the nearest point alone
    // would step where the nearest point changes and draw every band between the two values in a
    // strip from there across the map.
    const std::size_t wanted = std::size_t(std::min(n, 8));
    std::vector<unsigned> index(wanted);
    std::vector<double> square(wanted);
    auto valueAt = [&](double x, double y) {
        const double query[2] = {x, y};
        const std::size_t found = tree.knnSearch(query, wanted, index.data(), square.data());
        double sum = 0, weighted = 0;
        for (std::size_t k = 0; k < found; ++k) {
            const double z = points[int(index[k])].z;
            if (square[k] < kTol * kTol)
                return z;
            sum += 1 / square[k];
            weighted += z / square[k];
        }
        return sum > 0 ? weighted / sum : points[int(index[0])].z;
    };

    // The vertices without repeats, then the corners among them.
    std::vector<NcGePoint3d> ring;
    for (const NcGePoint3d& p : boundary)
        if (ring.empty() || std::hypot(p.x - ring.back().x, p.y - ring.back().y) >= kTol)
            ring.emplace_back(p.x, p.y, 0);
    while (ring.size() > 1 && std::hypot(ring.front().x - ring.back().x, ring.front().y - ring.back().y) < kTol)
        ring.pop_back();
    const std::size_t r = ring.size();
    NcGePoint3dArray samples;
    for (int k : outlineCorners(boundary, kTol))
        samples.append(NcGePoint3d(boundary[k].x, boundary[k].y, valueAt(boundary[k].x, boundary[k].y)));
    // The grid lines' crossings: a line at an edge's lower end counts, at its upper end not, so that
    // an edge split by a vertex gives each crossing once. Each edge is taken from its lower end
    // (by x, then y), so that both directions compute the same point.
    for (std::size_t k = 0; k < r; ++k) {
        NcGePoint3d a = ring[k], b = ring[(k + 1) % r];
        if (b.x < a.x || (b.x == a.x && b.y < a.y))
            std::swap(a, b);
        for (int axis = 0; axis < 2; ++axis) {
            const double from = axis == 0 ? a.x : std::min(a.y, b.y), to = axis == 0 ? b.x : std::max(a.y, b.y);
            const double origin = axis == 0 ? xmin : ymin;
            if (!(to > from))
                continue;
            for (double g = std::ceil((from - origin) / step); origin + g * step < to; ++g) {
                const double c = origin + g * step;
                if (c < from)
                    continue;
                double x, y;
                if (axis == 0) {
                    x = c;
                    y = a.y + (b.y - a.y) * (c - a.x) / (b.x - a.x);
                } else {
                    y = c;
                    x = a.x + (b.x - a.x) * (c - a.y) / (b.y - a.y);
                }
                samples.append(NcGePoint3d(x, y, valueAt(x, y)));
            }
        }
    }
    for (const NcGePoint3d& p : samples)
        points.append(p);
    return true;
}

void TinSurface::movePointsOntoBoundary()
{
    // A point outside the boundary but within the stored precision of it (a wall mark on a wall drawn
    // through the marks) belongs to the map: it moves onto the boundary, which the surface then
    // reaches with the point's value.
    if (boundary.length() < 3)
        return;
    const OutlineIndex outline(boundary);
    for (NcGePoint3d& p : points) {
        if (outline.crosses(p.x, p.y))
            continue;
        const OutlineIndex::Nearest onto = outline.nearest(p.x, p.y);
        if (onto.distance > 0 && onto.distance <= kStoredPrecision) {
            p.x = onto.x;
            p.y = onto.y;
        }
    }
}

void TinSurface::setBoundary(const NcGePoint3dArray& given, bool nearestValueSamples)
{
    boundary = given;
    // Samples of an earlier boundary are dropped: the new ones start from the loaded points.
    points = loadedPoints;
    movePointsOntoBoundary();
    if (!nearestValueSamples) {
        addBoundarySamples();
        triangulated = false;
        return;
    }
    for (const NcGePoint3d& v : boundary) {
        int index = -1;
        const NcGePoint3d nearest = nearestPoint(v, index);
        if (index >= 0)
            points.append(NcGePoint3d(v.x, v.y, nearest.z));
    }
    prepareVertices();
    std::vector<std::pair<NcGePoint3d, NcGePoint3d>> edges3d;
    if (vertexCount > 2 && triangulateVertices())
        forEachTriangleSide([&](const TinVertex& a, const TinVertex& b) {
            edges3d.emplace_back(NcGePoint3d(a.x, a.y, a.z), NcGePoint3d(b.x, b.y, b.z));
        });
    for (int k = 0; k + 1 < boundary.length(); ++k) {
        const NcGePoint2d a(boundary[k].x, boundary[k].y), b(boundary[k + 1].x, boundary[k + 1].y);
        if (a.distanceTo(b) < kTol)
            continue;
        const NcGeLineSeg2d side(a, b);
        for (const auto& [S, E] : edges3d) {
            NcGePoint2d crossing;
            if (!side.intersectWith(NcGeLineSeg2d(NcGePoint2d(S.x, S.y), NcGePoint2d(E.x, E.y)), crossing))
                continue;
            double t = (crossing.x - S.x) / (E.x - S.x);
            if (!std::isfinite(t))
                t = (crossing.y - S.y) / (E.y - S.y);
            if (t > 0 && t < 1)
                points.append(NcGePoint3d(crossing.x, crossing.y, S.z + (E.z - S.z) * t));
        }
    }
    triangulated = false;
}

bool isInsideBoundary(const NcGePoint3d& location, const NcGePoint3dArray& polygon)
{
    return isPointInPolygon(location, polygon);
}
