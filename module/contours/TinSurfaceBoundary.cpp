#include "contours/TinSurface.h"

#include "contours/PlanKdTree.h"
#include "contours/PlanRegion.h"
#include "contours/PointHash.h"
#include "core/OutlineIndex.h"
#include "core/PointInPolygon.h"

#include "NcGeLinear2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

// The surface's boundary: taken from the triangulation's outer edges where none is given, and the
// samples on it through which the surface reaches it.

namespace {

constexpr double kTol = TinSurface::kTolerance;

// A sample on the boundary and its place round it: the ring's edge it lies on, plus its part of the way
// along that edge.
struct BoundarySample {
    double place;
    NcGePoint3d point;
};

// The boundary's pieces shorter than a sixteenth of the samples' spacing, and than a millimetre, are
// not split for the triangulation (see conformingSamples): the triangles that may still cross such a
// piece lie within that of the boundary. Each side of a slit narrower than that lies in the other's
// diametral circles; split down to its width, a slit a millimetre wide would cost by its length over a
// millimetre, not by the site's marks and area.
constexpr double kShortestBoundaryPiece = 0.001;
constexpr double kShortestPieceOfSpacing = 1.0 / 16;
// At most this many rounds of splitting, and the samples they may reach.
constexpr int kMostSplittingRounds = 64;
constexpr std::size_t kMostBoundarySamples = 4000000;

// Splits the pieces of the boundary between neighbouring samples (in their order round each ring)
// until each is an edge of the triangulation: a piece is one when no other vertex (the points or
// another sample) lies within the circle over it as its diameter (an edge of the Delaunay
// triangulation then). A triangle would otherwise cross the boundary where the area narrows (a neck a few centimetres wide
// between samples a metre apart, a sharp corner, a mark near the boundary): the trimming keeps or
// drops it whole by its centroid, and either way a strip inside the boundary is left without a
// triangle (white on the map) or one outside gets one. A piece is split at its middle, which takes
// its value as the other samples do; the same pieces are split whichever way round and from whichever
// vertex the boundary was drawn.
template <class Value>
void conformingSamples(std::vector<std::vector<BoundarySample>>& rings, const NcGePoint3dArray& points, double step, Value valueAt)
{
    const double shortest = std::max(kShortestBoundaryPiece, kShortestPieceOfSpacing * step);
    auto total = [&rings] {
        std::size_t n = 0;
        for (const std::vector<BoundarySample>& r : rings)
            n += r.size();
        return n;
    };
    for (int round = 0; round < kMostSplittingRounds && total() < kMostBoundarySamples; ++round) {
        PackedPlan cloud = packedPlan(points);
        cloud.xy.reserve(cloud.xy.size() + 2 * total());
        for (const std::vector<BoundarySample>& r : rings)
            for (const BoundarySample& s : r) {
                cloud.xy.push_back(s.point.x);
                cloud.xy.push_back(s.point.y);
            }
        PackedPlanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        constexpr std::size_t kWanted = 4;
        unsigned index[kWanted];
        double square[kWanted];
        bool any = false;
        for (std::vector<BoundarySample>& samples : rings) {
            if (samples.size() < 2)
                continue;
            std::vector<BoundarySample> split;
            split.reserve(samples.size() * 2);
            const std::size_t count = samples.size();
            for (std::size_t i = 0; i < count; ++i) {
                split.push_back(samples[i]);
                const NcGePoint3d &p = samples[i].point, &q = samples[(i + 1) % count].point;
                const double length = std::hypot(q.x - p.x, q.y - p.y);
                if (!(length >= shortest))
                    continue;
                const double query[2] = {(p.x + q.x) / 2, (p.y + q.y) / 2};
                const double reach = length * length / 4 * (1 + 1e-9);
                const std::size_t found = tree.knnSearch(query, kWanted, index, square);
                bool encroached = false;
                for (std::size_t k = 0; k < found && !encroached; ++k) {
                    if (square[k] > reach)
                        break;
                    const std::size_t j = index[k];
                    const double x = cloud.xy[2 * j], y = cloud.xy[2 * j + 1];
                    encroached = std::hypot(x - p.x, y - p.y) >= kTol && std::hypot(x - q.x, y - q.y) >= kTol;
                }
                if (!encroached)
                    continue;
                split.push_back({samples[i].place, NcGePoint3d(query[0], query[1], valueAt(query[0], query[1]))});
                any = true;
            }
            samples.swap(split);
        }
        if (!any)
            break;
    }
}

// The samples of one ring of the boundary: at its corners, and between each two the straight or bent
// run cut into equal pieces no longer than the step; each with its place round the ring (its edge, then
// its part of the way along that edge).
template <class Value>
std::vector<BoundarySample> ringSamples(const NcGePoint3dArray& outline, double step, Value valueAt)
{
    const int m = outline.length();
    // The vertices without repeats (the ring's index of each vertex kept), then the corners among them.
    std::vector<NcGePoint3d> ring;
    std::vector<std::size_t> ringIndex(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        const NcGePoint3d& p = outline[k];
        if (ring.empty() || std::hypot(p.x - ring.back().x, p.y - ring.back().y) >= kTol)
            ring.emplace_back(p.x, p.y, 0);
        ringIndex[std::size_t(k)] = ring.size() - 1;
    }
    while (ring.size() > 1 && std::hypot(ring.front().x - ring.back().x, ring.front().y - ring.back().y) < kTol)
        ring.pop_back();
    const std::size_t r = ring.size();
    // Each sample with its place round the ring (its edge, then its place along the edge): the
    // corners, and between each two the straight or bent run cut into equal pieces no longer than
    // the spacing. Measured along the outline, the samples are as many however the site is turned
    // (where a grid of plan lines crossed an edge, a narrow site along an axis had a different count
    // than the same site turned).
    std::vector<std::size_t> cornerAt;
    for (int k : outlineCorners(outline, kTol)) {
        const std::size_t c = ringIndex[std::size_t(k)] % r;
        if (cornerAt.empty() || cornerAt.back() != c)
            cornerAt.push_back(c);
    }
    while (cornerAt.size() > 1 && cornerAt.front() == cornerAt.back())
        cornerAt.pop_back();
    std::vector<BoundarySample> samples;
    for (std::size_t c : cornerAt)
        samples.push_back({double(c), NcGePoint3d(ring[c].x, ring[c].y, valueAt(ring[c].x, ring[c].y))});
    const std::size_t corners = cornerAt.size();
    for (std::size_t i = 0; i < corners && r > 1; ++i) {
        const std::size_t from = cornerAt[i], to = cornerAt[(i + 1) % corners];
        // The run's edges from one corner to the next round the ring (the whole ring for one corner).
        std::vector<std::size_t> edges;
        double length = 0;
        for (std::size_t k = from; edges.empty() || k != to; k = (k + 1) % r) {
            edges.push_back(k);
            length += std::hypot(ring[(k + 1) % r].x - ring[k].x, ring[(k + 1) % r].y - ring[k].y);
        }
        const double pieces = std::ceil(length / step * (1 - 1e-12));
        if (!(pieces > 1) || pieces > double(kMostBoundarySamples))
            continue;
        std::size_t e = 0;
        double edgeStart = 0;
        for (double j = 1; j < pieces; ++j) {
            const double at = length * j / pieces;
            double edgeLength = 0;
            for (;; ++e, edgeStart += edgeLength) {
                const std::size_t k = edges[e];
                edgeLength = std::hypot(ring[(k + 1) % r].x - ring[k].x, ring[(k + 1) % r].y - ring[k].y);
                if (at <= edgeStart + edgeLength || e + 1 == edges.size())
                    break;
            }
            const std::size_t k = edges[e];
            const NcGePoint3d &a = ring[k], &b = ring[(k + 1) % r];
            const double t = std::min(std::max((at - edgeStart) / edgeLength, 0.0), 1.0);
            const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
            samples.push_back({double(k) + std::min(t, 0.999999), NcGePoint3d(x, y, valueAt(x, y))});
        }
    }
    std::stable_sort(samples.begin(), samples.end(), [](const BoundarySample& a, const BoundarySample& b) { return a.place < b.place; });
    return samples;
}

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
    // nearest to it: at the boundary's corners and evenly along the runs between them. They depend
    // on the area only, not on the way the boundary was drawn: its direction, its first vertex and
    // vertices added along a straight edge change nothing (a vertex where the edge does not turn is
    // no corner), nor on the way the site is turned.
    const int m = boundary.length();
    if (m < 3 || points.isEmpty())
        return false;
    const double step = surfaceSpacing(boundary, points.length());
    if (!(step > 0))
        return false;

    // The nearest point by a k-d tree over the points whose values the map keeps (plan distance): of
    // points at one place the first, as in the triangulation, so that a twin's value dropped there
    // paints nothing at the boundary either.
    const NcGePoint3dArray sources = pointsKeptInPlan(points, kTol);
    const int n = sources.length();
    const PackedPlan cloud = packedPlan(sources);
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
            const double z = sources[int(index[k])].z;
            if (square[k] < kTol * kTol)
                return z;
            sum += 1 / square[k];
            weighted += z / square[k];
        }
        return sum > 0 ? weighted / sum : sources[int(index[0])].z;
    };

    // The rings of the area the boundary fills even-odd: a cut of no width or a wall drawn twice has
    // no samples (each side of such a cut would lie in the diametral circles of the other's pieces,
    // which would be split down to the millimetre along its whole length).
    std::vector<std::vector<BoundarySample>> rings;
    for (const NcGePoint3dArray& ring : boundaryRings(boundary, kTol))
        rings.push_back(ringSamples(ring, step, valueAt));
    conformingSamples(rings, sources, step, valueAt);
    for (const std::vector<BoundarySample>& samples : rings)
        for (const BoundarySample& sample : samples)
            points.append(sample.point);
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

double surfaceSpacing(const NcGePoint3dArray& outline, int pointCount)
{
    // The area the outline fills even-odd, whichever way it and its courtyards were wound.
    double twice = 0;
    for (const NcGePoint3dArray& ring : boundaryRings(outline, kTol))
        twice += twicePlanArea(ring);
    const double side = std::sqrt(std::fabs(twice) / 2);
    if (!(side > 0) || pointCount < 1)
        return 0;
    return std::min(side / 50, 0.2 * side / std::sqrt(double(pointCount)));
}

NcGePoint3dArray pointsKeptInPlan(const NcGePoint3dArray& points, double tolerance)
{
    NcGePoint3dArray kept;
    PointHash hash(std::max(1e-5, 2 * tolerance));
    hash.reserve(std::size_t(points.length()));
    for (const NcGePoint3d& p : points) {
        if (hash.anyNear(p, [&](int k) { return std::hypot(kept[k].x - p.x, kept[k].y - p.y) < tolerance; }))
            continue;
        hash.add(p, kept.length());
        kept.append(p);
    }
    return kept;
}

bool allOnOneLine(const NcGePoint3dArray& points, double tolerance)
{
    if (points.length() < 3)
        return true;
    // The line through the first point and the one farthest from it.
    const NcGePoint3d& a = points[0];
    int far = 0;
    double farthest = 0;
    for (int k = 1; k < points.length(); ++k) {
        const double d = std::hypot(points[k].x - a.x, points[k].y - a.y);
        if (d > farthest) {
            farthest = d;
            far = k;
        }
    }
    if (!(farthest > tolerance))
        return true;
    const double ux = (points[far].x - a.x) / farthest, uy = (points[far].y - a.y) / farthest;
    for (const NcGePoint3d& p : points)
        if (std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux) > tolerance)
            return false;
    return true;
}

bool isInsideBoundary(const NcGePoint3d& location, const NcGePoint3dArray& polygon)
{
    return isPointInPolygon(location, polygon);
}
