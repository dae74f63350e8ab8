/*
 * Answers position queries against a closed outline in plan (z is ignored) without testing every
 * edge each time. Edge j runs from vertex j to the next, the last one back to vertex 0. The
 * constructor cuts the outline's height into equal horizontal slabs and lists in m_edges, from
 * m_start[s] on, the edges whose y range touches slab s. crosses reads one slab, near those within
 * the tolerance, and nearest walks outwards from the position's own. outlineCorners works on the
 * polygon directly, with no index.
 */
#include "core/OutlineIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

OutlineIndex::OutlineIndex(const NcGePoint3dArray& polygon)
{
    const int n = polygon.length();
    m_x.reserve(std::size_t(n));
    m_y.reserve(std::size_t(n));
    for (const NcGePoint3d& p : polygon) {
        m_x.push_back(p.x);
        m_y.push_back(p.y);
    }
    if (n < 2)
        return;
    const auto [lo, hi] = std::minmax_element(m_y.begin(), m_y.end());
    m_y0 = *lo;
    const double height = *hi - *lo;
    // As many slabs as keep the edges listed at most about five times their number: an outline of
    // long upright edges (a comb) gets fewer, taller slabs.
    double spans = 0;
    for (int j = 0; j < n; ++j)
        spans += std::fabs(m_y[std::size_t((j + 1) % n)] - m_y[std::size_t(j)]);
    double slabs = n;
    // An edge is listed about once per slab height it spans, plus one. With 100 edges, height 10
    // and spans 980 this gives 4000 / 980, so 4 slabs of 2.5 and some 392 + 100 entries.
    if (spans > 0 && height > 0)
        slabs = std::min(slabs, 4.0 * n * height / spans);
    m_slabs = std::max(1, int(slabs));
    // A flat outline gets height 1, as slabOf divides by it.
    m_height = height > 0 ? height / m_slabs : 1;
    std::vector<int> count(std::size_t(m_slabs) + 1, 0);
    auto range = [&](int j, int& s0, int& s1) {
        const double a = m_y[std::size_t(j)], b = m_y[std::size_t((j + 1) % n)];
        s0 = slabOf(std::min(a, b));
        s1 = slabOf(std::max(a, b));
    };
    for (int j = 0; j < n; ++j) {
        int s0, s1;
        range(j, s0, s1);
        for (int s = s0; s <= s1; ++s)
            ++count[std::size_t(s) + 1];
    }
    // Counts were stored one place up, so the running sum turns them into start offsets: 0, 2, 3,
    // 1 becomes 0, 2, 5, 6, and slab 1 owns entries 2 to 4.
    for (int s = 0; s < m_slabs; ++s)
        count[std::size_t(s) + 1] += count[std::size_t(s)];
    m_start = count;
    m_edges.resize(std::size_t(count.back()));
    std::vector<int> fill(count.begin(), count.end() - 1);
    for (int j = 0; j < n; ++j) {
        int s0, s1;
        range(j, s0, s1);
        for (int s = s0; s <= s1; ++s)
            m_edges[std::size_t(fill[std::size_t(s)]++)] = j;
    }
}

int OutlineIndex::slabOf(double y) const
{
    const double s = std::floor((y - m_y0) / m_height);
    // Written as a negation so that NaN lands in slab 0 too. Clamping before the cast keeps far
    // positions from overflowing int, and the outline's top edge, where s equals m_slabs, goes to
    // the last slab.
    if (!(s > 0))
        return 0;
    return s >= m_slabs ? m_slabs - 1 : int(s);
}

template <class F>
void OutlineIndex::forEdgesInSlab(int slab, F&& f) const
{
    for (int k = m_start[std::size_t(slab)]; k < m_start[std::size_t(slab) + 1]; ++k)
        f(m_edges[std::size_t(k)]);
}

bool OutlineIndex::crosses(double x, double y) const
{
    if (m_slabs == 0)
        return false;
    const int n = vertexCount();
    bool odd = false;
    forEdgesInSlab(slabOf(y), [&](int j) {
        const int e = (j + 1) % n;
        const double xj = m_x[std::size_t(j)], yj = m_y[std::size_t(j)], xe = m_x[std::size_t(e)], ye = m_y[std::size_t(e)];
        // Casts a ray towards greater x. The strict comparison at both ends counts a vertex shared
        // by a rising pair of edges once, and skips horizontal edges, so ye - yj is never 0 in the
        // division.
        if ((yj > y) != (ye > y) && x < (xe - xj) * (y - yj) / (ye - yj) + xj)
            odd = !odd;
    });
    return odd;
}

bool OutlineIndex::near(double x, double y, double tolerance) const
{
    if (m_slabs == 0)
        return false;
    const int n = vertexCount();
    bool found = false;
    const int s0 = slabOf(y - tolerance), s1 = slabOf(y + tolerance);
    for (int s = s0; s <= s1 && !found; ++s)
        forEdgesInSlab(s, [&](int j) {
            if (found)
                return;
            const int e = (j + 1) % n;
            const double ax = m_x[std::size_t(j)], ay = m_y[std::size_t(j)];
            const double dx = m_x[std::size_t(e)] - ax, dy = m_y[std::size_t(e)] - ay;
            if (x < std::min(ax, ax + dx) - tolerance || x > std::max(ax, ax + dx) + tolerance)
                return;
            const double len2 = dx * dx + dy * dy;
            // The clamp keeps the foot of the perpendicular on the edge; an edge of no length is
            // measured as its start point.
            const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = x - ax - t * dx, ey = y - ay - t * dy;
            if (ex * ex + ey * ey <= tolerance * tolerance)
                found = true;
        });
    return found;
}

bool OutlineIndex::insideOrOn(double x, double y, double tolerance) const
{
    // near decides positions on the outline, where the parity from crosses can go either way.
    return near(x, y, tolerance) || crosses(x, y);
}

OutlineIndex::Nearest OutlineIndex::nearest(double x, double y) const
{
    Nearest best;
    if (m_slabs == 0)
        return best;
    const int n = vertexCount();
    double bestSquare = std::numeric_limits<double>::infinity();
    auto consider = [&](int j) {
        const int e = (j + 1) % n;
        const double ax = m_x[std::size_t(j)], ay = m_y[std::size_t(j)];
        const double dx = m_x[std::size_t(e)] - ax, dy = m_y[std::size_t(e)] - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        const double cx = ax + t * dx, cy = ay + t * dy;
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Ties go to the lowest edge, as a scan of the edges in order finds them.
        if (d2 < bestSquare || (d2 == bestSquare && j < best.edge)) {
            bestSquare = d2;
            best.edge = j;
            best.t = t;
            best.x = cx;
            best.y = cy;
        }
    };
    // Slabs outwards from the position's own until the next ring lies farther than the best found.
    const int home = slabOf(y);
    for (int ring = 0; ring < m_slabs; ++ring) {
        const int below = home - ring, above = home + ring;
        if (below < 0 && above >= m_slabs)
            break;
        if (ring > 0 && best.edge >= 0) {
            // The nearest a position of slab below / above can lie to y.
            const double gapBelow = below >= 0 ? y - (m_y0 + (below + 1) * m_height) : HUGE_VAL;
            // A side that has run out of slabs must not hold the search back, hence the infinite
            // gap.
            const double gapAbove = above < m_slabs ? (m_y0 + above * m_height) - y : HUGE_VAL;
            const double gap = std::min(gapBelow, gapAbove);
            // Strict, so that a slab exactly as far as the best is still read and a lower edge
            // there can win the tie. With slabs of height 1 from 0 and y = 2.3, ring 1 has gaps
            // 0.3 and 0.7: a best distance of 0.2 ends the search.
            if (gap > 0 && gap * gap > bestSquare)
                break;
        }
        if (below >= 0)
            forEdgesInSlab(below, consider);
        if (ring > 0 && above < m_slabs)
            forEdgesInSlab(above, consider);
    }
    best.distance = std::sqrt(bestSquare);
    return best;
}

// Returns indices into the polygon, not points: first near-duplicate vertices are dropped, then
// those where the outline runs straight on.
std::vector<int> outlineCorners(const NcGePoint3dArray& polygon, double tolerance)
{
    const int n = polygon.length();
    std::vector<int> distinct;
    for (int k = 0; k < n; ++k) {
        const NcGePoint3d& p = polygon[k];
        if (distinct.empty() || std::hypot(p.x - polygon[distinct.back()].x, p.y - polygon[distinct.back()].y) >= tolerance)
            distinct.push_back(k);
    }
    // The outline is closed, so its tail is also compared with its start; this drops a repeated
    // closing vertex.
    while (distinct.size() > 1
           && std::hypot(polygon[distinct.front()].x - polygon[distinct.back()].x, polygon[distinct.front()].y - polygon[distinct.back()].y)
               < tolerance)
        distinct.pop_back();
    const std::size_t r = distinct.size();
    std::vector<int> corners;
    for (std::size_t k = 0; k < r && r >= 3; ++k) {
        const NcGePoint3d &a = polygon[distinct[(k + r - 1) % r]], &v = polygon[distinct[k]], &b = polygon[distinct[(k + 1) % r]];
        const double ux = v.x - a.x, uy = v.y - a.y, wx = b.x - v.x, wy = b.y - v.y;
        const double cross = ux * wy - uy * wx, dot = ux * wx + uy * wy;
        // The bound scales with both lengths, so it limits the sine of the turn whatever the
        // outline's size. For (0,0), (5,0), (10,0) cross is 0 and dot 25, and the middle vertex
        // goes; a spike turning straight back has a negative dot and stays.
        if (std::fabs(cross) <= 1e-9 * std::hypot(ux, uy) * std::hypot(wx, wy) && dot > 0)
            continue;
        corners.push_back(distinct[k]);
    }
    // Fewer than three corners make no area, so every vertex is returned instead, duplicates
    // included.
    if (corners.size() < 3) {
        corners.clear();
        for (int k = 0; k < n; ++k)
            corners.push_back(k);
    }
    return corners;
}
