#include "contours/NearPointMerge.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Cell = std::array<long long, 3>;

// Cells twice the tolerance wide: two coordinates closer than the tolerance fall in the same or
// neighbouring cells even after the division's rounding. Coordinates beyond the range of the cell
// numbers share the last cell, which keeps the neighbourhood (a merge there only costs more).
long long cellOf(double v, double width)
{
    constexpr double kLast = 4e18;
    const double c = std::floor(v / width);
    return (long long)std::max(-kLast, std::min(kLast, c));
}

// The points added so far, listed by cell; the cells are those of the candidates, sorted once.
class CellGrid {
public:
    CellGrid(std::vector<Cell> cellOfCandidate)
        : m_cellOfCandidate(std::move(cellOfCandidate)), m_next(m_cellOfCandidate.size(), -1)
    {
        m_cells = m_cellOfCandidate;
        std::sort(m_cells.begin(), m_cells.end());
        m_cells.erase(std::unique(m_cells.begin(), m_cells.end()), m_cells.end());
        m_head.assign(m_cells.size(), -1);
        m_slot.resize(m_cellOfCandidate.size());
        for (std::size_t k = 0; k < m_cellOfCandidate.size(); ++k)
            m_slot[k] = int(std::lower_bound(m_cells.begin(), m_cells.end(), m_cellOfCandidate[k]) - m_cells.begin());
    }

    void add(int candidate)
    {
        const int slot = m_slot[std::size_t(candidate)];
        m_next[std::size_t(candidate)] = m_head[std::size_t(slot)];
        m_head[std::size_t(slot)] = candidate;
    }

    // Whether matches(c) holds for a candidate added in the cells around the candidate's own (the
    // third number spans -depth..depth around the candidate's). Cells in plan (depth 0, the third
    // number 0) of one row lie side by side in the sorted cells: one search finds the three.
    template <class F>
    bool anyNear(int candidate, long long depth, F&& matches) const
    {
        const Cell& c = m_cellOfCandidate[std::size_t(candidate)];
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const bool row = depth == 0;
                const Cell low{c[0] + dx, c[1] + dy, c[2] - depth};
                const Cell high{c[0] + dx, row ? c[1] + 1 : c[1] + dy, c[2] + depth};
                for (auto it = std::lower_bound(m_cells.begin(), m_cells.end(), low); it != m_cells.end() && *it <= high; ++it)
                    for (int k = m_head[std::size_t(it - m_cells.begin())]; k >= 0; k = m_next[std::size_t(k)])
                        if (matches(k))
                            return true;
                if (row)
                    break;
            }
        return false;
    }

private:
    std::vector<Cell> m_cellOfCandidate;
    std::vector<Cell> m_cells;
    std::vector<int> m_head, m_next, m_slot;
};

} // namespace

void mergeNearPoints(const NcGePoint3dArray& points, std::vector<int> candidates, double tolerance,
                     std::vector<char>& kept, std::vector<char>& vertex)
{
    // In the points' order, so that the earlier point of a close pair is the one that stays.
    std::sort(candidates.begin(), candidates.end());
    const double width = 2 * tolerance;
    std::vector<Cell> spaceCells, planCells;
    spaceCells.reserve(candidates.size());
    planCells.reserve(candidates.size());
    for (int i : candidates) {
        const NcGePoint3d& p = points[i];
        const long long cx = cellOf(p.x, width), cy = cellOf(p.y, width);
        spaceCells.push_back({cx, cy, cellOf(p.z, width)});
        planCells.push_back({cx, cy, 0});
    }
    CellGrid space(std::move(spaceCells)), plan(std::move(planCells));
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const int i = candidates[k];
        const NcGePoint3d& p = points[i];
        if (space.anyNear(int(k), 1, [&](int e) { return points[candidates[std::size_t(e)]].distanceTo(p) < tolerance; })) {
            kept[std::size_t(i)] = 0;
            vertex[std::size_t(i)] = 0;
            continue;
        }
        space.add(int(k));
        if (plan.anyNear(int(k), 0, [&](int e) {
                const NcGePoint3d& q = points[candidates[std::size_t(e)]];
                return std::hypot(q.x - p.x, q.y - p.y) < tolerance;
            })) {
            vertex[std::size_t(i)] = 0;
            continue;
        }
        plan.add(int(k));
    }
}
