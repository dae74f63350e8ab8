#include "contours/TinSurface.h"

#include "contours/NearPointMerge.h"
#include "contours/PointHash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The surface's vertices: the points merged where they lie within the tolerance of each other, the
// rest sorted by x for the triangulation.

namespace {

constexpr double kTol = TinSurface::kTolerance;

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

} // namespace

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
    hash.reserve(std::size_t(points.length()));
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
    planHash.reserve(std::size_t(points.length()));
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
