#include "contours/TinSurface.h"

#include "contours/NearPointMerge.h"
#include "core/OutlineIndex.h"

#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "NcGeLinear2d.h"
#include "adsdefs.h"
#include "ncedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

#include <nanoflann.hpp>

namespace {

constexpr double kTol = TinSurface::kTolerance;
constexpr double kFar = 10000000.0;

double planDistance(const NcGePoint3d& a, const NcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Points by cells of a plan grid a little larger than the tolerance: a point within the tolerance of
// another lies in one of the nine cells around it.
class PointHash {
public:
    explicit PointHash(double cell = 1e-5) : m_cell(cell) {}
    void add(const NcGePoint3d& p, int index) { m_cells[key(cellOf(p.x), cellOf(p.y))].push_back(index); }
    template <class F>
    bool anyNear(const NcGePoint3d& p, F&& matches) const
    {
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find(key(cx + dx, cy + dy));
                if (it == m_cells.end())
                    continue;
                for (int index : it->second)
                    if (matches(index))
                        return true;
            }
        return false;
    }

private:
    long long cellOf(double v) const { return (long long)std::floor(v / m_cell); }
    static unsigned long long key(long long x, long long y) { return (unsigned long long)(x * 73856093LL) ^ (unsigned long long)(y * 19349663LL) ^ ((unsigned long long)x << 32); }
    double m_cell;
    std::unordered_map<unsigned long long, std::vector<int>> m_cells;
};

// The points' plan positions for the k-d tree of the neighbour search.
struct PlanCloud {
    const NcGePoint3dArray* points;
    std::size_t kdtree_get_point_count() const { return std::size_t(points->length()); }
    double kdtree_get_pt(std::size_t i, std::size_t dim) const { return dim == 0 ? (*points)[int(i)].x : (*points)[int(i)].y; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const { return false; }
};
// Manhattan distance, as the neighbours are chosen.
using ManhattanTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L1_Adaptor<double, PlanCloud>, PlanCloud, 2>;

// The points' x, y side by side and their values apart, for the grid's many searches.
struct PackedPlan {
    std::vector<double> xy;
    std::size_t kdtree_get_point_count() const { return xy.size() / 2; }
    double kdtree_get_pt(std::size_t i, std::size_t dim) const { return xy[2 * i + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const { return false; }
};
using PackedManhattanTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L1_Adaptor<double, PackedPlan>, PackedPlan, 2>;

// The inverse-distance value at (x, y) from count neighbours, nearest first: manhattan(k) is the
// Manhattan distance of the k-th, point(k) its x, y and value.
template <class Manhattan, class Point>
double inverseDistance(double x, double y, double power, std::size_t count, Manhattan manhattan, Point point)
{
    if (manhattan(0) < kTol)
        return point(0).z;
    double sum = 0, weighted = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto& p = point(k);
        const double dx = x - p.x, dy = y - p.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < kTol)
            return p.z;
        const double w = power == 2 ? d * d : std::pow(d, power);
        sum += 1 / w;
        weighted += p.z / w;
    }
    if (sum < kTol)
        return point(0).z;
    return weighted / sum;
}

// The bits of x in an order that sorts as x does (-0 as +0): the sign flipped for a positive number,
// every bit for a negative one.
std::uint64_t orderedBits(double x)
{
    if (x == 0)
        x = 0;
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return (u >> 63) ? ~u : u | (std::uint64_t(1) << 63);
}

// Sorts pairs of x and an index, given in the indices' order, as std::sort would (by x, then by
// index), none of x not a number: a radix sort of x's bits in passes of 11 that keep the order of
// equal keys, skipping a pass whose digit all share.
void sortByX(std::vector<std::pair<double, int>>& v)
{
    if (v.size() < 4096) {
        std::sort(v.begin(), v.end());
        return;
    }
    constexpr int kBits = 11, kPasses = 6;
    constexpr std::size_t kDigits = std::size_t(1) << kBits;
    std::vector<std::uint32_t> counts(kPasses * kDigits);
    for (const auto& e : v) {
        const std::uint64_t key = orderedBits(e.first);
        for (int p = 0; p < kPasses; ++p)
            ++counts[std::size_t(p) * kDigits + ((key >> (p * kBits)) & (kDigits - 1))];
    }
    std::vector<std::pair<double, int>> other(v.size());
    for (int p = 0; p < kPasses; ++p) {
        std::uint32_t* c = counts.data() + std::size_t(p) * kDigits;
        if (std::find(c, c + kDigits, std::uint32_t(v.size())) != c + kDigits)
            continue;
        std::uint32_t total = 0;
        for (std::size_t d = 0; d < kDigits; ++d) {
            const std::uint32_t here = c[d];
            c[d] = total;
            total += here;
        }
        for (const auto& e : v)
            other[c[(orderedBits(e.first) >> (p * kBits)) & (kDigits - 1)]++] = e;
        v.swap(other);
    }
}

std::vector<NcDbObjectId> entitiesOnLayer(const QString& layer)
{
    std::vector<NcDbObjectId> ids;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return ids;
    NcDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, NcDb::kForRead) != Nc::eOk)
        return ids;
    const bool exists = layers->has(layer.toStdWString().c_str());
    layers->close();
    if (!exists)
        return ids;
    resbuf* filter = ncutNewRb(8);
    const std::wstring name = layer.toStdWString();
    filter->resval.rstring = static_cast<wchar_t*>(std::malloc((name.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(filter->resval.rstring, name.c_str());
    ads_name ss;
    if (ncedSSGet(L"X", nullptr, nullptr, filter, ss) == RTNORM) {
        std::int32_t n = 0;
        ncedSSLength(ss, &n);
        for (std::int32_t i = 0; i < n; ++i) {
            ads_name ent;
            NcDbObjectId id;
            if (ncedSSName(ss, i, ent) == RTNORM && ncdbGetObjectId(id, ent) == Nc::eOk)
                ids.push_back(id);
        }
        ncedSSFree(ss);
    }
    ncutRelRb(filter);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- points and vertices

void TinSurface::clearAll()
{
    points.removeAll();
    boundary.removeAll();
    vertices.clear();
    triangles.clear();
    vertexCount = 0;
    triangleCount = 0;
    triangulated = false;
}

void TinSurface::setPoints(const NcGePoint3dArray& given)
{
    points.removeAll();
    loadedPoints.removeAll();
    for (const NcGePoint3d& p : given) {
        points.append(p);
        loadedPoints.append(p);
    }
    prepareVertices();
    triangulated = false;
}

bool TinSurface::loadPointsFromLayer(const QString& layer)
{
    points.removeAll();
    NcGePoint3dArray found;
    for (const NcDbObjectId& id : entitiesOnLayer(layer)) {
        NcDbPoint* p = nullptr;
        if (ncdbOpenNcDbObject(p, id, NcDb::kForRead) == Nc::eOk) {
            found.append(p->position());
            p->close();
        }
    }
    if (found.length() <= 2)
        return false;
    // A second layer replaces the first one's points.
    loadedPoints.removeAll();
    for (const NcGePoint3d& p : found) {
        points.append(p);
        loadedPoints.append(p);
    }
    prepareVertices();
    triangulated = false;
    return true;
}

bool TinSurface::loadBoundaryFromLayer(const QString& layer)
{
    // A new boundary replaces the old one, and the samples of the old one go with it.
    boundary.removeAll();
    points = loadedPoints;
    triangulated = false;
    for (const NcDbObjectId& id : entitiesOnLayer(layer)) {
        NcDbPolyline* pl = nullptr;
        if (ncdbOpenNcDbObject(pl, id, NcDb::kForRead) != Nc::eOk)
            continue;
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            NcGePoint3d p;
            pl->getPointAt(i, p);
            boundary.append(p);
        }
        pl->close();
        if (!points.isEmpty())
            addBoundarySamples();
        triangulated = false;
        return true;
    }
    return false;
}

bool TinSurface::prepareVertices()
{
    // A point goes when an earlier kept point lies within the tolerance (three-dimensional); of the
    // kept points at one x, y (within the tolerance in plan) the first becomes a vertex and keeps its
    // value. The vertices are sorted by x, those of equal x in the points' order (as the merge sort
    // behind qsort leaves them). Points within the tolerance of each other lie in one run of the
    // points sorted by x whose neighbours are closer than the tolerance in x, and in one such run by y
    // within it: only the points of such runs are compared, through cells of a grid, so that a dense
    // cloud costs n log n as a sparse one does.
    const int n = points.length();
    // Values that are not numbers do not sort: such input takes the hash of cells.
    for (int i = 0; i < n; ++i)
        if (std::isnan(points[i].x) || std::isnan(points[i].y) || std::isnan(points[i].z))
            return prepareVerticesByHash();
    std::vector<std::pair<double, int>> byX(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        byX[std::size_t(i)] = {points[i].x, i};
    sortByX(byX);
    // The end of the run from first on of sorted keys each closer than the tolerance to the one before.
    auto runEnd = [](const std::vector<std::pair<double, int>>& sorted, std::size_t first) {
        std::size_t last = first + 1;
        while (last < sorted.size() && sorted[last].first - sorted[last - 1].first < kTol)
            ++last;
        return last;
    };
    // The groups of points that may lie within the tolerance of each other: runs by x, split into
    // runs by y unless a run is as dense in plan as a grid of the merge's cells (then the split would
    // cost a sort for nothing).
    std::vector<int> groupOf;
    std::vector<std::size_t> groupEnds;
    auto addGroup = [&](std::size_t size) {
        if (groupOf.empty())
            groupOf.assign(static_cast<std::size_t>(n), -1);
        groupEnds.push_back((groupEnds.empty() ? 0 : groupEnds.back()) + size);
        return int(groupEnds.size()) - 1;
    };
    std::vector<std::pair<double, int>> byY;
    for (std::size_t first = 0; first < byX.size();) {
        const std::size_t last = runEnd(byX, first);
        const std::size_t size = last - first;
        if (size > 1) {
            double low = points[byX[first].second].y, high = low;
            for (std::size_t k = first + 1; k < last; ++k) {
                low = std::min(low, points[byX[k].second].y);
                high = std::max(high, points[byX[k].second].y);
            }
            const double cells = ((byX[last - 1].first - byX[first].first) / (2 * kTol) + 2) * ((high - low) / (2 * kTol) + 2);
            if (cells <= 4.0 * double(size)) {
                const int g = addGroup(size);
                for (std::size_t k = first; k < last; ++k)
                    groupOf[std::size_t(byX[k].second)] = g;
                first = last;
                continue;
            }
            byY.clear();
            for (std::size_t k = first; k < last; ++k)
                byY.emplace_back(points[byX[k].second].y, byX[k].second);
            std::sort(byY.begin(), byY.end());
            for (std::size_t f = 0; f < byY.size();) {
                const std::size_t l = runEnd(byY, f);
                if (l - f > 1) {
                    const int g = addGroup(l - f);
                    for (std::size_t k = f; k < l; ++k)
                        groupOf[std::size_t(byY[k].second)] = g;
                }
                f = l;
            }
        }
        first = last;
    }
    std::vector<char> kept(static_cast<std::size_t>(n), 1), vertex(static_cast<std::size_t>(n), 1);
    if (!groupEnds.empty()) {
        // Each group in the points' order.
        std::vector<int> candidates(groupEnds.back());
        std::vector<std::size_t> fill(groupEnds.size());
        for (std::size_t g = 1; g < groupEnds.size(); ++g)
            fill[g] = groupEnds[g - 1];
        for (int i = 0; i < n; ++i)
            if (groupOf[std::size_t(i)] >= 0)
                candidates[fill[std::size_t(groupOf[std::size_t(i)])]++] = i;
        mergeNearPoints(points, candidates, groupEnds, kTol, kept, vertex);
    }
    vertices.clear();
    vertices.reserve(std::size_t(n) + 3);
    for (const auto& [x, i] : byX)
        if (vertex[std::size_t(i)])
            vertices.push_back({x, points[i].y, points[i].z});
    if (std::find(kept.begin(), kept.end(), 0) != kept.end()) {
        NcGePoint3dArray remaining(n);
        for (int i = 0; i < n; ++i)
            if (kept[std::size_t(i)])
                remaining.append(points[i]);
        points = std::move(remaining);
    }
    vertexCount = int(vertices.size());
    vertices.resize(std::size_t(vertexCount) + 3);
    triangles.assign(std::size_t(3) * std::size_t(vertexCount), TinTriangle());
    triangleCount = 0;
    return true;
}

bool TinSurface::prepareVerticesByHash()
{
    PointHash hash;
    NcGePoint3dArray kept;
    for (const NcGePoint3d& p : points) {
        const bool near = hash.anyNear(p, [&](int k) { return kept[k].distanceTo(p) < kTol; });
        if (near)
            continue;
        hash.add(p, kept.length());
        kept.append(p);
    }
    points = kept;
    PointHash planHash;
    vertices.clear();
    vertices.reserve(std::size_t(points.length()) + 3);
    for (const NcGePoint3d& p : points) {
        const bool near = planHash.anyNear(p, [&](int k) {
            return std::hypot(vertices[std::size_t(k)].x - p.x, vertices[std::size_t(k)].y - p.y) < kTol;
        });
        if (near)
            continue;
        planHash.add(p, int(vertices.size()));
        vertices.push_back({p.x, p.y, p.z});
    }
    vertexCount = int(vertices.size());
    vertices.resize(std::size_t(vertexCount) + 3);
    triangles.assign(std::size_t(3) * std::size_t(vertexCount), TinTriangle());
    triangleCount = 0;
    std::qsort(vertices.data(), std::size_t(vertexCount), sizeof(TinVertex), compareVertexX);
    return true;
}

bool TinSurface::triangulateVertices()
{
    triangleCount = 0;
    triangulated = false;
    if (vertexCount < 3)
        return false;
    int count = 0;
    if (triangulate(vertexCount, vertices.data(), triangles.data(), count) != 0)
        return false;
    triangleCount = count;
    triangulated = true;
    return true;
}

bool TinSurface::buildTriangulation()
{
    prepareVertices();
    if (vertexCount < 3)
        return false;
    return triangulateVertices();
}

bool TinSurface::pointBounds(NcGePoint3d& minimum, NcGePoint3d& maximum) const
{
    const double inf = std::numeric_limits<double>::infinity();
    minimum = NcGePoint3d(inf, inf, inf);
    maximum = NcGePoint3d(-inf, -inf, -inf);
    for (const NcGePoint3d& p : points) {
        minimum = NcGePoint3d(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = NcGePoint3d(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
    return true;
}

// ---------------------------------------------------------------- boundary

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
    double xmin = boundary.first().x, xmax = xmin, ymin = boundary.first().y, ymax = ymin;
    for (const NcGePoint3d& p : boundary) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double w = xmax - xmin, h = ymax - ymin, shorter = std::min(w, h);
    if (!(shorter > 0))
        return false;
    const double step = std::min(shorter / 50, 0.2 * shorter / std::sqrt(double(points.length())));

    // The nearest point by a k-d tree over the points (plan distance).
    const int n = points.length();
    PackedPlan cloud;
    cloud.xy.resize(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        cloud.xy[std::size_t(i) * 2] = points[i].x;
        cloud.xy[std::size_t(i) * 2 + 1] = points[i].y;
    }
    using PlanTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PackedPlan>, PackedPlan, 2>;
    PlanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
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

void TinSurface::setBoundary(const NcGePoint3dArray& given, bool nearestValueSamples)
{
    boundary = given;
    // Samples of an earlier boundary are dropped: the new ones start from the loaded points.
    points = loadedPoints;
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
        for (int i = 0; i < triangleCount; ++i) {
            const TinTriangle& t = triangles[std::size_t(i)];
            const int idx[4] = {t.p1, t.p2, t.p3, t.p1};
            for (int k = 0; k < 3; ++k) {
                const TinVertex& a = vertices[std::size_t(idx[k])];
                const TinVertex& b = vertices[std::size_t(idx[k + 1])];
                edges3d.emplace_back(NcGePoint3d(a.x, a.y, a.z), NcGePoint3d(b.x, b.y, b.z));
            }
        }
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

// ---------------------------------------------------------------- nearest values

double TinSurface::maxEdgeLength() const
{
    double longest = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const int idx[4] = {t.p1, t.p2, t.p3, t.p1};
        for (int k = 0; k < 3; ++k) {
            const TinVertex& a = vertices[std::size_t(idx[k])];
            const TinVertex& b = vertices[std::size_t(idx[k + 1])];
            longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y));
        }
    }
    return longest;
}

NcGePoint3d TinSurface::nearestPoint(const NcGePoint3d& location, int& index) const
{
    index = -1;
    double best = kFar;
    for (int i = 0; i < points.length(); ++i) {
        const double d = planDistance(points[i], location);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index >= 0 ? points[index] : NcGePoint3d(0, 0, 0);
}

std::vector<std::pair<double, int>> TinSurface::nearestNeighbours(const NcGePoint3d& location, int k) const
{
    std::vector<std::pair<double, int>> list;
    list.reserve(std::size_t(points.length()));
    for (int i = 0; i < points.length(); ++i)
        list.emplace_back(std::fabs(location.x - points[i].x) + std::fabs(location.y - points[i].y), i);
    auto byDistance = [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; };
    if (k > 0 && k < int(list.size())) {
        std::nth_element(list.begin(), list.begin() + k, list.end(), byDistance);
        list.resize(std::size_t(k));
    }
    std::sort(list.begin(), list.end(), byDistance);
    return list;
}

double TinSurface::idwValue(const NcGePoint3d& location, double power, int k) const
{
    if (points.isEmpty())
        return 0;
    return idwFromNeighbours(location, power, nearestNeighbours(location, k));
}

double TinSurface::idwFromNeighbours(const NcGePoint3d& location, double power,
                                     const std::vector<std::pair<double, int>>& neighbours) const
{
    if (neighbours.empty())
        return 0;
    return inverseDistance(location.x, location.y, power, neighbours.size(),
                           [&](std::size_t k) { return neighbours[k].first; },
                           [&](std::size_t k) -> const NcGePoint3d& { return points[neighbours[k].second]; });
}

NcGePoint3dArray TinSurface::interpolationGrid(double power, int k)
{
    NcGePoint3dArray grid;
    if (points.isEmpty())
        return grid;
    if (boundary.length() < 3 && triangulated)
        boundaryFromOuterEdges();
    double xmin, xmax, ymin, ymax;
    if (boundary.length() > 2) {
        xmin = ymin = std::numeric_limits<double>::infinity();
        xmax = ymax = -std::numeric_limits<double>::infinity();
        for (const NcGePoint3d& p : boundary) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    } else {
        NcGePoint3d lo, hi;
        pointBounds(lo, hi);
        xmin = lo.x;
        ymin = lo.y;
        xmax = hi.x;
        ymax = hi.y;
    }
    const double w = xmax - xmin, h = ymax - ymin;
    if (w <= 0 || h <= 0)
        return grid;
    const double m = std::min(w, h);
    const double step = std::min(m / 50, 0.2 * m / std::sqrt(double(points.length())));
    // The neighbours come from a k-d tree with the Manhattan metric: the same points, nearest first,
    // as the scan over all points chooses (only the order among equal distances is open).
    const int n = points.length();
    PackedPlan cloud;
    cloud.xy.resize(std::size_t(n) * 2);
    struct Value {
        double x, y, z;
    };
    std::vector<Value> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const NcGePoint3d& p = points[i];
        cloud.xy[std::size_t(i) * 2] = p.x;
        cloud.xy[std::size_t(i) * 2 + 1] = p.y;
        values[std::size_t(i)] = {p.x, p.y, p.z};
    }
    PackedManhattanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const std::size_t wanted = std::size_t(k > 0 && k < n ? k : n);
    std::vector<unsigned> index(wanted);
    std::vector<double> distance(wanted);
    const bool bounded = boundary.length() >= 3;
    const OutlineIndex outline(bounded ? boundary : NcGePoint3dArray());
    const double onEdge = McGeContext::gTol.equalPoint();
    const double columns = std::floor(w / step) + 2, rows = std::floor(h / step) + 2;
    if (columns * rows < 1e8)
        grid = NcGePoint3dArray(int(columns * rows));
    for (double x = xmin; x <= xmax; x += step)
        for (double y = ymin; y <= ymax; y += step) {
            if (bounded && !outline.insideOrOn(x, y, std::max(onEdge, kTol)))
                continue;
            const double query[2] = {x, y};
            const std::size_t found = tree.knnSearch(query, wanted, index.data(), distance.data());
            const double z = found == 0 ? 0
                                        : inverseDistance(x, y, power, found, [&](std::size_t j) { return distance[j]; },
                                                          [&](std::size_t j) -> const Value& { return values[index[j]]; });
            grid.append(NcGePoint3d(x, y, z));
        }
    return grid;
}

NcGePoint3dArray TinSurface::interpolationGridByScan(double power, int k)
{
    NcGePoint3dArray grid;
    const NcGePoint3dArray nodes = interpolationGrid(power, k);
    for (const NcGePoint3d& node : nodes)
        grid.append(NcGePoint3d(node.x, node.y, idwValue(NcGePoint3d(node.x, node.y, 0), power, k)));
    return grid;
}

// ---------------------------------------------------------------- trimming and crossings

std::vector<TinTriangle> TinSurface::trimmedTriangles() const
{
    std::vector<TinTriangle> kept;
    if (boundary.length() == 0)
        return kept;
    const OutlineIndex outline(boundary);
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const TinVertex &a = vertices[std::size_t(t.p1)], &b = vertices[std::size_t(t.p2)], &c = vertices[std::size_t(t.p3)];
        if (!outline.crosses((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3))
            continue;
        // Samples along an edge that does not run along an axis lie on it only to the rounding of their
        // coordinates: three of them make a sliver without area whose side or inside the centroid gives
        // by chance. A level crossing it would run along the boundary and cut the lines that end there
        // off their regions.
        const double twiceArea = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        const double longest = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y), std::hypot(a.x - c.x, a.y - c.y)});
        if (twiceArea < kTol * longest && outline.near(a.x, a.y, kTol) && outline.near(b.x, b.y, kTol)
            && outline.near(c.x, c.y, kTol))
            continue;
        kept.push_back(t);
    }
    return kept;
}

void TinSurface::useTrimmedTriangles()
{
    std::vector<TinTriangle> kept = trimmedTriangles();
    triangleCount = int(kept.size());
    triangles = std::move(kept);
}

bool TinSurface::edgeCrossing(int i, int j, NcGePoint3d& point, double level) const
{
    const TinVertex &a = vertices[std::size_t(i)], &b = vertices[std::size_t(j)];
    if (std::fabs(b.z - a.z) < kTol)
        return false;
    if (level < std::min(a.z, b.z) || level > std::max(a.z, b.z))
        return false;
    const double t = (level - a.z) / (b.z - a.z);
    point = NcGePoint3d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, level);
    return true;
}

bool TinSurface::triangleCrossing(const TinTriangle& t, NcGePoint3d& first, NcGePoint3d& second, double level) const
{
    NcGePoint3d p12, p23, p31;
    const bool has12 = edgeCrossing(t.p1, t.p2, p12, level);
    const bool has23 = edgeCrossing(t.p2, t.p3, p23, level);
    const bool has31 = edgeCrossing(t.p3, t.p1, p31, level);
    if (has23) {
        if (has12) {
            first = p12;
            second = p23;
            return true;
        }
        if (has31) {
            first = p23;
            second = p31;
            return true;
        }
        return false;
    }
    if (has31 && has12) {
        first = p31;
        second = p12;
        return true;
    }
    return false;
}

double TinSurface::levelOffSamples(double level) const
{
    // The sample values in order: only those near the level need the exact test.
    std::vector<double> values;
    values.reserve(std::size_t(points.length()));
    for (const NcGePoint3d& p : points)
        values.push_back(p.z);
    std::sort(values.begin(), values.end());
    return levelOffSortedValues(level, values);
}

double TinSurface::levelOffSortedValues(double level, const std::vector<double>& values) const
{
    auto meets = [&](double l) {
        auto it = std::lower_bound(values.begin(), values.end(), l - 4 * kTol);
        for (; it != values.end() && *it <= l + 4 * kTol; ++it)
            if (std::fabs(*it - l) < kTol)
                return true;
        return false;
    };
    // A level moves down only: a value at a level then lies above it, in the band the level opens,
    // as the palette counts it (Lk <= v < Lk+1), whatever the level's sign. A level that keeps
    // meeting sample values gives up after 1,000 moves.
    for (int moves = 0; moves < 1000; ++moves) {
        if (!meets(level))
            break;
        level -= 0.001;
    }
    return level;
}

std::vector<std::pair<NcGePoint3d, NcGePoint3d>> TinSurface::levelSegments(std::vector<double>& levels) const
{
    // Only sample values near a level can stop it: a level moves by at most 1,000 steps of 0.001
    // downwards, so values farther than that from every level are left out of the
    // sorted list the moves search.
    std::vector<double> sortedLevels(levels);
    std::sort(sortedLevels.begin(), sortedLevels.end());
    const bool ordered = std::none_of(levels.begin(), levels.end(), [](double l) { return std::isnan(l); });
    constexpr double kReach = 1.2;
    auto nearLevel = [&](double z) {
        if (!ordered)
            return true;
        auto it = std::lower_bound(sortedLevels.begin(), sortedLevels.end(), z - kReach);
        return it != sortedLevels.end() && *it <= z + kReach;
    };
    std::vector<double> values;
    values.reserve(std::size_t(points.length()));
    for (const NcGePoint3d& p : points)
        if (nearLevel(p.z))
            values.push_back(p.z);
    std::sort(values.begin(), values.end());
    for (double& level : levels)
        level = levelOffSortedValues(level, values);

    // Each triangle is listed under the levels its lowest..highest value spans (found by a search in
    // the sorted levels), in triangle order, so that every level visits only the triangles it may
    // cross and the segments come out in the order of the visit of all triangles for every level.
    std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments;
    const std::size_t nlevels = levels.size();
    if (std::any_of(levels.begin(), levels.end(), [](double l) { return std::isnan(l); })) {
        for (double level : levels)
            for (int i = 0; i < triangleCount; ++i) {
                NcGePoint3d a, b;
                if (triangleCrossing(triangles[std::size_t(i)], a, b, level))
                    segments.emplace_back(a, b);
            }
        return segments;
    }
    std::vector<std::size_t> order(nlevels);
    for (std::size_t k = 0; k < nlevels; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
    std::vector<double> sorted(nlevels);
    for (std::size_t k = 0; k < nlevels; ++k)
        sorted[k] = levels[order[k]];
    std::vector<std::pair<int, int>> span(static_cast<std::size_t>(triangleCount));
    std::vector<std::size_t> start(nlevels + 1, 0);
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const double a = vertices[std::size_t(t.p1)].z, b = vertices[std::size_t(t.p2)].z, c = vertices[std::size_t(t.p3)].z;
        // The levels l with lowest <= l <= highest (a bound that is not a number excludes none).
        const double lowest = std::min({a, b, c}), highest = std::max({a, b, c});
        const int first = std::isnan(lowest) ? 0 : int(std::lower_bound(sorted.begin(), sorted.end(), lowest) - sorted.begin());
        if (!std::isnan(highest) && (first == int(nlevels) || sorted[std::size_t(first)] > highest)) {
            span[std::size_t(i)] = {first, first};   // between two levels: the usual case
            continue;
        }
        const int last = std::isnan(highest) ? int(nlevels) : int(std::upper_bound(sorted.begin(), sorted.end(), highest) - sorted.begin());
        span[std::size_t(i)] = {first, std::max(first, last)};
        for (int k = first; k < last; ++k)
            ++start[order[std::size_t(k)] + 1];
    }
    for (std::size_t k = 0; k < nlevels; ++k)
        start[k + 1] += start[k];
    std::vector<int> listed(start[nlevels]);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < triangleCount; ++i)
        for (int k = span[std::size_t(i)].first; k < span[std::size_t(i)].second; ++k)
            listed[fill[order[std::size_t(k)]]++] = i;
    for (std::size_t k = 0; k < nlevels; ++k)
        for (std::size_t m = start[k]; m < start[k + 1]; ++m) {
            NcGePoint3d a, b;
            if (triangleCrossing(triangles[std::size_t(listed[m])], a, b, levels[k]))
                segments.emplace_back(a, b);
        }
    return segments;
}

std::vector<NcGePoint3dArray> TinSurface::traceLevelLines(std::vector<double>& levels) const
{
    return chainSegments(levelSegments(levels));
}

NcGePoint3dArray TinSurface::levelCrossingPoints(double level) const
{
    NcGePoint3dArray found;
    PointHash hash;
    auto add = [&](const NcGePoint3d& p) {
        if (hash.anyNear(p, [&](int k) { return found[k].distanceTo(p) < kTol; }))
            return;
        hash.add(p, found.length());
        found.append(p);
    };
    for (int i = 0; i < triangleCount; ++i) {
        NcGePoint3d a, b;
        if (triangleCrossing(triangles[std::size_t(i)], a, b, level)) {
            add(a);
            add(b);
        }
    }
    return found;
}

std::vector<double> TinSurface::valuesAt(const std::vector<NcGePoint2d>& positions) const
{
    const std::size_t n = positions.size();
    std::vector<double> values(n, std::numeric_limits<double>::quiet_NaN());
    // The positions by x: each triangle visits those within its box.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a].x < positions[b].x; });
    std::vector<double> xs(n);
    for (std::size_t k = 0; k < n; ++k)
        xs[k] = positions[order[k]].x;
    for (int i = 0; i < triangleCount && n > 0; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const TinVertex &a = vertices[std::size_t(t.p1)], &b = vertices[std::size_t(t.p2)], &c = vertices[std::size_t(t.p3)];
        const double xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
        const double ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (det == 0)
            continue;
        for (auto it = std::lower_bound(xs.begin(), xs.end(), xmin); it != xs.end() && *it <= xmax; ++it) {
            const std::size_t k = order[std::size_t(it - xs.begin())];
            const NcGePoint2d& p = positions[k];
            if (p.y < ymin || p.y > ymax || !std::isnan(values[k]))
                continue;
            const double u = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / det;
            const double v = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
            if (u >= -1e-12 && v >= -1e-12 && u + v <= 1 + 1e-12)
                values[k] = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isnan(values[k]))
            continue;
        double best = std::numeric_limits<double>::infinity();
        for (int v = 0; v < vertexCount; ++v) {
            const TinVertex& w = vertices[std::size_t(v)];
            const double d = std::hypot(w.x - positions[k].x, w.y - positions[k].y);
            if (d < best) {
                best = d;
                values[k] = w.z;
            }
        }
    }
    return values;
}

// ---------------------------------------------------------------- chaining

std::vector<NcGePoint3dArray> chainSegmentsPlain(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments)
{
    std::vector<NcGePoint3dArray> lines;
    while (!segments.empty()) {
        NcGePoint3dArray line;
        line.append(segments.front().first);
        line.append(segments.front().second);
        segments.erase(segments.begin());
        bool closed = line.first().distanceTo(line.last()) < kTol;
        for (int k = int(segments.size()) - 1; k >= 0 && !closed; --k) {
            const NcGePoint3d S = segments[std::size_t(k)].first, E = segments[std::size_t(k)].second;
            if (line.first().distanceTo(S) < kTol)
                line.insertAt(0, E);
            else if (line.first().distanceTo(E) < kTol)
                line.insertAt(0, S);
            else if (line.last().distanceTo(E) < kTol)
                line.append(S);
            else if (line.last().distanceTo(S) < kTol)
                line.append(E);
            else
                continue;
            segments.erase(segments.begin() + k);
            closed = line.first().distanceTo(line.last()) < kTol;
            k = int(segments.size());
        }
        lines.push_back(line);
    }
    return lines;
}

// The plain chaining's choice without its rescans: of the remaining segments that attach to either
// end of the line, the one with the highest index, found through a hash of the segments' ends.
std::vector<NcGePoint3dArray> chainSegments(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments)
{
    std::vector<NcGePoint3dArray> lines;
    const int n = int(segments.size());
    std::vector<char> used(std::size_t(n), 0);
    // The segment ends in one sorted array by cell: each end is listed in every cell its tolerance
    // square reaches, so that the cell of a point holds every end near it (and maybe others).
    constexpr double cellSize = 1e-5;
    auto cellOf = [](double c) { return (long long)std::floor(c / cellSize); };
    auto cellKey = [](long long x, long long y) {
        return (unsigned long long)(x * 73856093LL) ^ (unsigned long long)(y * 19349663LL) ^ ((unsigned long long)x << 32);
    };
    std::vector<std::pair<unsigned long long, int>> ends;
    ends.reserve(std::size_t(n) * 2);
    auto list = [&](const NcGePoint3d& p, int index) {
        const long long x0 = cellOf(p.x - kTol), x1 = cellOf(p.x + kTol), y0 = cellOf(p.y - kTol), y1 = cellOf(p.y + kTol);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                ends.emplace_back(cellKey(x, y), index);
    };
    for (int i = 0; i < n; ++i) {
        list(segments[std::size_t(i)].first, i);
        list(segments[std::size_t(i)].second, i);
    }
    std::sort(ends.begin(), ends.end());
    auto touches = [&](int k, const NcGePoint3d& p) {
        return segments[std::size_t(k)].first.distanceTo(p) < kTol || segments[std::size_t(k)].second.distanceTo(p) < kTol;
    };
    auto highestAt = [&](const NcGePoint3d& p) {
        int best = -1;
        const unsigned long long key = cellKey(cellOf(p.x), cellOf(p.y));
        auto it = std::lower_bound(ends.begin(), ends.end(), std::make_pair(key, std::numeric_limits<int>::min()));
        for (; it != ends.end() && it->first == key; ++it) {
            const int k = it->second;
            if (!used[std::size_t(k)] && k > best && touches(k, p))
                best = k;
        }
        return best;
    };
    std::deque<NcGePoint3d> line;
    for (int first = 0; first < n; ++first) {
        if (used[std::size_t(first)])
            continue;
        used[std::size_t(first)] = 1;
        line.clear();
        line.push_back(segments[std::size_t(first)].first);
        line.push_back(segments[std::size_t(first)].second);
        while (line.front().distanceTo(line.back()) >= kTol) {
            const int k = std::max(highestAt(line.front()), highestAt(line.back()));
            if (k < 0)
                break;
            used[std::size_t(k)] = 1;
            const NcGePoint3d S = segments[std::size_t(k)].first, E = segments[std::size_t(k)].second;
            if (line.front().distanceTo(S) < kTol)
                line.push_front(E);
            else if (line.front().distanceTo(E) < kTol)
                line.push_front(S);
            else if (line.back().distanceTo(E) < kTol)
                line.push_back(S);
            else
                line.push_back(E);
        }
        NcGePoint3dArray out;
        for (const NcGePoint3d& p : line)
            out.append(p);
        lines.push_back(std::move(out));
    }
    return lines;
}

// ---------------------------------------------------------------- point in polygon

bool isInsideBoundary(const NcGePoint3d& location, const NcGePoint3dArray& polygon)
{
    // A position at a vertex or on an edge is inside. Otherwise the edges a ray from the position
    // crosses are counted, a vertex on the ray by the edges that leave it upwards only: a ray through
    // a vertex counted both edges that meet there and turned the answer over.
    const int n = polygon.length();
    if (n == 0)
        return false;
    const double x = location.x, y = location.y;
    const double onEdge = McGeContext::gTol.equalPoint();
    bool odd = false;
    for (int i = 0; i < n; ++i) {
        const NcGePoint3d &a = polygon[i], &b = polygon[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (dx == 0 && dy == 0)
            continue;
        // Only a position within the tolerance of the edge's box can lie at its ends or on it.
        if (x >= std::min(a.x, b.x) - kTol && x <= std::max(a.x, b.x) + kTol && y >= std::min(a.y, b.y) - kTol
            && y <= std::max(a.y, b.y) + kTol) {
            const double ax = x - a.x, ay = y - a.y, bx = x - b.x, by = y - b.y;
            if (ax * ax + ay * ay < kTol * kTol || bx * bx + by * by < kTol * kTol)
                return true;
            const double t = std::clamp((ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double ex = ax - t * dx, ey = ay - t * dy;
            if (ex * ex + ey * ey <= onEdge * onEdge)
                return true;
        }
        if ((a.y > y) != (b.y > y) && x < dx * (y - a.y) / dy + a.x)
            odd = !odd;
    }
    return odd;
}
