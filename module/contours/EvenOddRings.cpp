/*
 * Turns closed walks over shared vertices into simple rings around the area that the filled
 * callback reports. Edges walked an even number of times cancel out, and each remaining edge is
 * directed so that its probed left side is filled. The directed edges are then chained into loops,
 * which are cut wherever they pass through a vertex twice. If a chain cannot be closed, the result
 * is false and the ring list stays empty.
 */
#include "contours/EvenOddRings.h"

#include "contours/PlanArea.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

// Vertices are matched by index alone, so walks share an edge only where they use the same
// indices. Each walk closes itself from its last index to its first.
bool evenOddRings(const std::vector<NcGePoint3d>& vertex, const std::vector<std::vector<int>>& walks,
                  const std::function<bool(double x, double y)>& filled, double touching,
                  std::vector<std::vector<int>>& rings)
{
    rings.clear();
    std::map<std::pair<int, int>, int> count;
    for (const std::vector<int>& w : walks)
        for (std::size_t k = 0; k < w.size(); ++k) {
            const int a = w[k], b = w[(k + 1) % w.size()];
            if (a != b)
                ++count[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<int, int>> edges;
    for (const auto& [edge, n] : count) {
        // Two squares with a common side count that side twice, so it disappears and they merge
        // into one outline.
        if (n % 2 == 0)
            continue;
        const NcGePoint3d &a = vertex[std::size_t(edge.first)], &b = vertex[std::size_t(edge.second)];
        // Just left of the middle: closer than walks that do not touch come, farther than the rounding
        // of the coordinates there, and within the edge's thousandth.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 0))
            continue;
        const double rounding = 1e-12 * std::max({1.0, std::fabs(a.x), std::fabs(a.y)});
        // For an edge from (0,0) to (10,0) with touching 0.01, the offset is 0.001, aside is
        // 0.0001 and the probe is (5, 0.001).
        const double aside = std::min(1e-3 * length, std::max(touching / 10, 1000 * rounding)) / length;
        const double mx = (a.x + b.x) / 2 - (b.y - a.y) * aside, my = (a.y + b.y) / 2 + (b.x - a.x) * aside;
        edges.push_back(filled(mx, my) ? edge : std::make_pair(edge.second, edge.first));
    }
    std::vector<std::vector<int>> leaving(vertex.size());
    for (std::size_t e = 0; e < edges.size(); ++e)
        leaving[std::size_t(edges[e].first)].push_back(int(e));

    // From each unused edge on, at each vertex the edge turning farthest left, until the ring comes
    // back to its first vertex.
    std::vector<char> used(edges.size(), 0);
    std::vector<std::vector<int>> traced;
    bool closed = true;
    for (std::size_t start = 0; start < edges.size(); ++start) {
        if (used[start])
            continue;
        std::vector<int> ring{edges[start].first};
        used[start] = 1;
        int current = int(start);
        bool open = false;
        while (edges[std::size_t(current)].second != edges[start].first) {
            const int at = edges[std::size_t(current)].second;
            const NcGePoint3d &from = vertex[std::size_t(edges[std::size_t(current)].first)], &here = vertex[std::size_t(at)];
            const double ix = here.x - from.x, iy = here.y - from.y;
            int best = -1;
            double bestTurn = -10;
            for (int e : leaving[std::size_t(at)]) {
                if (used[std::size_t(e)])
                    continue;
                const NcGePoint3d& to = vertex[std::size_t(edges[std::size_t(e)].second)];
                const double ox = to.x - here.x, oy = to.y - here.y;
                double turn = std::atan2(ix * oy - iy * ox, ix * ox + iy * oy);
                // An exact reversal gives +pi, which would win as the farthest left turn; as -pi
                // it is taken only when nothing else is left.
                if (turn >= M_PI)
                    turn = -M_PI;
                if (turn > bestTurn) {
                    bestTurn = turn;
                    best = e;
                }
            }
            // A dead end fails the whole call, though the remaining edges are still traced.
            if (best < 0) {
                open = true;
                break;
            }
            used[std::size_t(best)] = 1;
            ring.push_back(at);
            current = best;
        }
        if (open) {
            closed = false;
            continue;
        }
        traced.push_back(std::move(ring));
    }
    if (!closed)
        return false;
    // A ring through a vertex twice is cut there into two.
    while (!traced.empty()) {
        std::vector<int> ring = std::move(traced.back());
        traced.pop_back();
        std::unordered_map<int, std::size_t> seen;
        bool cut = false;
        for (std::size_t k = 0; k < ring.size() && !cut; ++k) {
            const auto [it, added] = seen.emplace(ring[k], k);
            if (added)
                continue;
            // Ring 1 2 3 4 2 5 repeats 2 at k = 4, giving 2 3 4 and leaving 1 2 5. Both go back on
            // the stack, since either may hold further repeats.
            traced.emplace_back(ring.begin() + std::ptrdiff_t(it->second), ring.begin() + std::ptrdiff_t(k));
            ring.erase(ring.begin() + std::ptrdiff_t(it->second), ring.begin() + std::ptrdiff_t(k));
            traced.push_back(std::move(ring));
            cut = true;
        }
        if (cut || ring.size() < 3)
            continue;
        NcGePoint3dArray loop;
        for (int id : ring)
            loop.append(vertex[std::size_t(id)]);
        // Only an area of exactly zero is dropped, so thin slivers stay.
        if (twicePlanArea(loop) != 0)
            rings.push_back(std::move(ring));
    }
    return true;
}
