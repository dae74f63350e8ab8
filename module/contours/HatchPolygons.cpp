/*
 * Turns the loops of a hatch into closed rings that touch one another at shared vertices only.
 * Loops are stripped of repeats, vertices that nearly meet are made to coincide exactly, and each
 * distinct plan position gets one number. The numbered walks and an even-odd point test then go to
 * evenOddRings, whose rings are closed again for the caller. The input comes back unchanged when
 * there is nothing to join or the rings cannot be traced.
 */
#include "contours/HatchPolygons.h"

#include "contours/EvenOddRings.h"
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

// Compares x and y exactly and leaves z out. That is enough because shareTouchingVertices has
// already copied coordinates from one loop to the other, so shared vertices are equal to the last
// bit.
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
    // Keeps at least one vertex, so a loop whose points all coincide ends with one and is dropped
    // by the size test in validPolygonLoops.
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
        // The index is built from loop k as it stands on this turn, with the vertices moved or
        // inserted on earlier turns. Loop k itself changes only after all other loops are
        // examined, so the edge numbers stay valid meanwhile.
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
                // Edge e runs from vertex e to the next, and the remainder closes the loop: with 4
                // vertices, edge 3 joins vertices 3 and 0.
                const NcGePoint3d &a = loops[k][std::size_t(onto.edge)], &b = loops[k][(std::size_t(onto.edge) + 1) % m];
                // The edge's ends are tried before an insertion, so a point next to a corner moves
                // onto it instead of adding a tiny edge. The moved point keeps its own z.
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
            // Points were collected loop by loop, not along the edge: places 0.7 and 0.2 must be
            // inserted as 0.2, 0.7, or the edge would double back on itself.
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
            // emplace leaves a number already given in place, so the first loop to reach a
            // position also decides the z its rings will carry.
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
    std::vector<OutlineIndex> indexes;
    std::vector<PlanBox> boxes;
    indexes.reserve(loops.size());
    for (const auto& l : loops) {
        indexes.emplace_back(arrayOf(l));
        boxes.push_back(planBox(arrayOf(l)));
    }
    // Each loop around the point flips the answer: inside an outer loop and its hole it flips
    // twice and ends false. The indexes are built after the vertices were shared, so the test sees
    // the same edges as the walks.
    auto filled = [&](double x, double y) {
        bool odd = false;
        for (std::size_t l = 0; l < indexes.size(); ++l)
            if (boxes[l].holds(x, y, 0))
                odd ^= indexes[l].crosses(x, y);
        return odd;
    };
    std::vector<std::vector<int>> rings;
    if (!evenOddRings(vertex, ids, filled, kTouching, rings))
        return given;
    std::vector<NcGePoint3dArray> out;
    for (const std::vector<int>& ring : rings) {
        NcGePoint3dArray closed;
        for (int id : ring)
            closed.append(vertex[std::size_t(id)]);
        // The traced rings are open, while the result repeats the first point at the end.
        closed.append(closed.first());
        out.push_back(closed);
    }
    return out;
}
