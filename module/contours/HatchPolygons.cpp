#include "contours/HatchPolygons.h"

#include "contours/PlanRegion.h"
#include "core/OutlineIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// Loops closer than this touch.
constexpr double kTouching = 1e-6;

struct PlanKey {
    double x, y;
    bool operator==(const PlanKey& o) const { return x == o.x && y == o.y; }
};

struct PlanKeyHash {
    std::size_t operator()(const PlanKey& k) const
    {
        return std::hash<double>()(k.x) * 1000003u ^ std::hash<double>()(k.y);
    }
};

// The loop's vertices without its closing repeat and without a vertex repeated next to itself.
std::vector<NcGePoint3d> openLoop(const NcGePoint3dArray& loop)
{
    std::vector<NcGePoint3d> out;
    for (const NcGePoint3d& p : loop)
        if (out.empty() || p.x != out.back().x || p.y != out.back().y)
            out.push_back(p);
    while (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y)
        out.pop_back();
    return out;
}

NcGePoint3dArray arrayOf(const std::vector<NcGePoint3d>& points)
{
    NcGePoint3dArray a;
    for (const NcGePoint3d& p : points)
        a.append(p);
    return a;
}

// Where a vertex of one loop lies on an edge of another (within the tolerance), the edge gets that
// vertex too, and a vertex within the tolerance of another loop's vertex takes that vertex's place:
// two loops that touch or run along each other then share their vertices there.
void shareTouchingVertices(std::vector<std::vector<NcGePoint3d>>& loops, double tolerance)
{
    const std::size_t n = loops.size();
    std::vector<PlanBox> boxes;
    for (const auto& l : loops)
        boxes.push_back(planBox(arrayOf(l)));
    for (std::size_t k = 0; k < n; ++k) {
        const OutlineIndex index(arrayOf(loops[k]));
        // The points to add to each edge of loop k, by their place along it.
        std::map<int, std::vector<std::pair<double, NcGePoint3d>>> added;
        for (std::size_t l = 0; l < n; ++l) {
            if (l == k || boxes[l].xmax < boxes[k].xmin - tolerance || boxes[l].xmin > boxes[k].xmax + tolerance
                || boxes[l].ymax < boxes[k].ymin - tolerance || boxes[l].ymin > boxes[k].ymax + tolerance)
                continue;
            for (NcGePoint3d& p : loops[l]) {
                if (!boxes[k].holds(p.x, p.y, tolerance) || !index.near(p.x, p.y, tolerance))
                    continue;
                const OutlineIndex::Nearest onto = index.nearest(p.x, p.y);
                const std::size_t m = loops[k].size();
                const NcGePoint3d &a = loops[k][std::size_t(onto.edge)], &b = loops[k][(std::size_t(onto.edge) + 1) % m];
                if (std::hypot(p.x - a.x, p.y - a.y) <= tolerance)
                    p = NcGePoint3d(a.x, a.y, p.z);
                else if (std::hypot(p.x - b.x, p.y - b.y) <= tolerance)
                    p = NcGePoint3d(b.x, b.y, p.z);
                else
                    added[onto.edge].emplace_back(onto.t, p);
            }
        }
        if (added.empty())
            continue;
        std::vector<NcGePoint3d> grown;
        for (std::size_t e = 0; e < loops[k].size(); ++e) {
            grown.push_back(loops[k][e]);
            auto it = added.find(int(e));
            if (it == added.end())
                continue;
            std::sort(it->second.begin(), it->second.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
            for (const auto& [t, p] : it->second)
                if (p.x != grown.back().x || p.y != grown.back().y)
                    grown.push_back(NcGePoint3d(p.x, p.y, loops[k][e].z));
        }
        loops[k] = std::move(grown);
    }
}

} // namespace

std::vector<NcGePoint3dArray> validPolygonLoops(const std::vector<NcGePoint3dArray>& given)
{
    std::vector<std::vector<NcGePoint3d>> loops;
    for (const NcGePoint3dArray& g : given) {
        std::vector<NcGePoint3d> l = openLoop(g);
        if (l.size() >= 3)
            loops.push_back(std::move(l));
    }
    if (loops.size() < 2)
        return given;
    shareTouchingVertices(loops, kTouching);
    // The vertices, numbered once; whether two loops share one.
    std::unordered_map<PlanKey, int, PlanKeyHash> number;
    std::vector<NcGePoint3d> vertex;
    std::vector<int> firstLoop;
    bool shared = false;
    std::vector<std::vector<int>> ids(loops.size());
    for (std::size_t l = 0; l < loops.size(); ++l)
        for (const NcGePoint3d& p : loops[l]) {
            const auto [it, added] = number.emplace(PlanKey{p.x, p.y}, int(vertex.size()));
            if (added) {
                vertex.push_back(p);
                firstLoop.push_back(int(l));
            } else if (firstLoop[std::size_t(it->second)] != int(l)) {
                shared = true;
            }
            ids[l].push_back(it->second);
        }
    if (!shared)
        return given;
    // The boundary of the area filled even-odd: the edges run an odd number of times (either way; an
    // edge two loops share bounds nothing), each directed so that the area filled lies on its left,
    // as the even-odd test just left of its middle tells.
    std::map<std::pair<int, int>, int> count;
    for (const auto& l : ids)
        for (std::size_t k = 0; k < l.size(); ++k) {
            const int a = l[k], b = l[(k + 1) % l.size()];
            ++count[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<OutlineIndex> indexes;
    std::vector<PlanBox> boxes;
    indexes.reserve(loops.size());
    for (const auto& l : loops) {
        indexes.emplace_back(arrayOf(l));
        boxes.push_back(planBox(arrayOf(l)));
    }
    auto filled = [&](double x, double y) {
        bool odd = false;
        for (std::size_t l = 0; l < indexes.size(); ++l)
            if (boxes[l].holds(x, y, 0))
                odd ^= indexes[l].crosses(x, y);
        return odd;
    };
    std::vector<std::pair<int, int>> edges;
    for (const auto& [edge, n] : count) {
        if (n % 2 == 0)
            continue;
        const NcGePoint3d &a = vertex[std::size_t(edge.first)], &b = vertex[std::size_t(edge.second)];
        // Just left of the middle: closer than loops that do not touch come (kTouching), farther than
        // the rounding of the coordinates there, and within the edge's thousandth.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double rounding = 1e-12 * std::max({1.0, std::fabs(a.x), std::fabs(a.y)});
        const double aside = std::min(1e-3 * length, std::max(kTouching / 10, 1000 * rounding)) / length;
        const double mx = (a.x + b.x) / 2 - (b.y - a.y) * aside, my = (a.y + b.y) / 2 + (b.x - a.x) * aside;
        edges.push_back(filled(mx, my) ? edge : std::make_pair(edge.second, edge.first));
    }
    std::unordered_map<int, std::vector<int>> leaving;
    for (std::size_t e = 0; e < edges.size(); ++e)
        leaving[edges[e].first].push_back(int(e));

    // The loops again: from each unused edge on, at each vertex the edge turning farthest left (going
    // straight back counts as the farthest right), until the loop comes back to its first vertex.
    std::vector<char> used(edges.size(), 0);
    std::vector<std::vector<int>> traced;
    for (std::size_t start = 0; start < edges.size(); ++start) {
        if (used[start])
            continue;
        std::vector<int> loop{edges[start].first};
        used[start] = 1;
        int current = int(start);
        while (edges[std::size_t(current)].second != edges[start].first) {
            const int at = edges[std::size_t(current)].second;
            const NcGePoint3d &from = vertex[std::size_t(edges[std::size_t(current)].first)], &here = vertex[std::size_t(at)];
            const double ix = here.x - from.x, iy = here.y - from.y;
            int best = -1;
            double bestTurn = -10;
            for (int e : leaving[at]) {
                if (used[std::size_t(e)])
                    continue;
                const NcGePoint3d& to = vertex[std::size_t(edges[std::size_t(e)].second)];
                const double ox = to.x - here.x, oy = to.y - here.y;
                double turn = std::atan2(ix * oy - iy * ox, ix * ox + iy * oy);
                if (turn >= M_PI)
                    turn = -M_PI;
                if (turn > bestTurn) {
                    bestTurn = turn;
                    best = e;
                }
            }
            if (best < 0)
                return given;
            used[std::size_t(best)] = 1;
            loop.push_back(at);
            current = best;
        }
        traced.push_back(std::move(loop));
    }
    // A loop through a vertex twice is cut there into two.
    std::vector<NcGePoint3dArray> out;
    while (!traced.empty()) {
        std::vector<int> loop = std::move(traced.back());
        traced.pop_back();
        std::unordered_map<int, std::size_t> seen;
        bool cut = false;
        for (std::size_t k = 0; k < loop.size() && !cut; ++k) {
            const auto [it, added] = seen.emplace(loop[k], k);
            if (added)
                continue;
            traced.emplace_back(loop.begin() + std::ptrdiff_t(it->second), loop.begin() + std::ptrdiff_t(k));
            loop.erase(loop.begin() + std::ptrdiff_t(it->second), loop.begin() + std::ptrdiff_t(k));
            traced.push_back(std::move(loop));
            cut = true;
        }
        if (cut || loop.size() < 3)
            continue;
        NcGePoint3dArray closed;
        for (int id : loop)
            closed.append(vertex[std::size_t(id)]);
        closed.append(closed.first());
        if (twicePlanArea(closed) != 0)
            out.push_back(closed);
    }
    return out;
}
