#include "contours/NearPointMerge.h"

#include <algorithm>
#include <array>
#include <climits>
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

// Whether the earlier point q lies within the tolerance of p in space, and in plan, computed as the
// surface has always compared them. A coordinate apart by the tolerance or more puts them apart
// either way (a length is never shorter than one of its coordinates), which spares most of the
// computations.
bool nearInSpace(const NcGePoint3d& q, const NcGePoint3d& p, double tolerance)
{
    return std::fabs(q.z - p.z) < tolerance && std::fabs(q.x - p.x) < tolerance && std::fabs(q.y - p.y) < tolerance
        && q.distanceTo(p) < tolerance;
}

bool nearInPlan(const NcGePoint3d& q, const NcGePoint3d& p, double tolerance)
{
    return std::fabs(q.x - p.x) < tolerance && std::fabs(q.y - p.y) < tolerance
        && std::hypot(q.x - p.x, q.y - p.y) < tolerance;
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

// The merge of one group through its cells in space, sorted: for any spread of the points and of
// their values.
void mergeBySortedCells(const NcGePoint3dArray& points, const int* members, std::size_t count, double tolerance,
                        std::vector<char>& kept, std::vector<char>& vertex)
{
    const double width = 2 * tolerance;
    std::vector<Cell> spaceCells, planCells;
    spaceCells.reserve(count);
    planCells.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const NcGePoint3d& p = points[members[k]];
        const long long cx = cellOf(p.x, width), cy = cellOf(p.y, width);
        spaceCells.push_back({cx, cy, cellOf(p.z, width)});
        planCells.push_back({cx, cy, 0});
    }
    CellGrid space(std::move(spaceCells)), plan(std::move(planCells));
    for (std::size_t k = 0; k < count; ++k) {
        const int i = members[k];
        const NcGePoint3d& p = points[i];
        if (space.anyNear(int(k), 1, [&](int e) { return nearInSpace(points[members[e]], p, tolerance); })) {
            kept[std::size_t(i)] = 0;
            vertex[std::size_t(i)] = 0;
            continue;
        }
        space.add(int(k));
        if (plan.anyNear(int(k), 0, [&](int e) { return nearInPlan(points[members[e]], p, tolerance); })) {
            vertex[std::size_t(i)] = 0;
            continue;
        }
        plan.add(int(k));
    }
}

// The merge of one group through the box of its plan cells, when the box holds a few cells per point:
// each cell lists the points kept in it, with their coordinates, so that the nine cells round a point
// are read from three places. Its buffers serve group after group.
class BoxMerge {
public:
    // False, and nothing marked, for a group whose box is too large, or once a cell holds more kept
    // points than points kept apart by the tolerance fill (values stacked at one spot).
    bool run(const NcGePoint3dArray& points, const int* members, std::size_t count, double tolerance,
             std::vector<char>& kept, std::vector<char>& vertex)
    {
        const double width = 2 * tolerance;
        m_cx.resize(count);
        m_cy.resize(count);
        long long x0 = LLONG_MAX, x1 = LLONG_MIN, y0 = LLONG_MAX, y1 = LLONG_MIN;
        for (std::size_t k = 0; k < count; ++k) {
            const NcGePoint3d& p = points[members[k]];
            m_cx[k] = cellOf(p.x, width);
            m_cy[k] = cellOf(p.y, width);
            x0 = std::min(x0, m_cx[k]);
            x1 = std::max(x1, m_cx[k]);
            y0 = std::min(y0, m_cy[k]);
            y1 = std::max(y1, m_cy[k]);
        }
        const long long most = 4 * (long long)count + 16;
        const long long columns = x1 - x0 + 1, rows = y1 - y0 + 1;   // the cell numbers lie within ±4e18
        if (columns > most || rows > most || columns * rows > most)
            return false;
        // The cells' ranges of entries, column by column.
        m_start.assign(std::size_t(columns * rows) + 1, 0);
        for (std::size_t k = 0; k < count; ++k) {
            m_cx[k] -= x0;
            m_cy[k] -= y0;
            ++m_start[std::size_t(m_cx[k] * rows + m_cy[k]) + 1];
        }
        for (std::size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_end.assign(m_start.begin(), m_start.end() - 1);
        m_entries.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const int i = members[k];
            const NcGePoint3d& p = points[i];
            const long long gx = m_cx[k], gy = m_cy[k];
            const long long below = std::max(0LL, gy - 1), above = std::min(rows - 1, gy + 1);
            bool removed = false, covered = false;
            for (long long x = std::max(0LL, gx - 1); x <= std::min(columns - 1, gx + 1) && !removed; ++x)
                for (std::size_t c = std::size_t(x * rows + below); c <= std::size_t(x * rows + above) && !removed; ++c)
                    for (int e = m_start[c]; e < m_end[c]; ++e) {
                        const Entry& q = m_entries[std::size_t(e)];
                        if (nearInSpace(q.point, p, tolerance)) {
                            removed = true;
                            break;
                        }
                        covered = covered || (q.vertex && nearInPlan(q.point, p, tolerance));
                    }
            if (removed) {
                kept[std::size_t(i)] = 0;
                vertex[std::size_t(i)] = 0;
                continue;
            }
            const std::size_t own = std::size_t(gx * rows + gy);
            if (m_end[own] - m_start[own] == kMostKeptInACell) {
                for (std::size_t j = 0; j < k; ++j)
                    kept[std::size_t(members[j])] = vertex[std::size_t(members[j])] = 1;
                return false;
            }
            m_entries[std::size_t(m_end[own]++)] = {p, !covered};
            if (covered)
                vertex[std::size_t(i)] = 0;
        }
        return true;
    }

private:
    // Kept points lie the tolerance apart in space: a cell holds more of them only where values are
    // stacked at one spot, and its list would be read again for every point near it.
    static constexpr int kMostKeptInACell = 48;

    struct Entry {
        NcGePoint3d point;
        bool vertex;
    };

    std::vector<long long> m_cx, m_cy;
    std::vector<int> m_start, m_end;
    std::vector<Entry> m_entries;
};

} // namespace

void mergeNearPoints(const NcGePoint3dArray& points, const std::vector<int>& candidates,
                     const std::vector<std::size_t>& groupEnds, double tolerance, std::vector<char>& kept,
                     std::vector<char>& vertex)
{
    BoxMerge box;
    std::size_t first = 0;
    for (std::size_t end : groupEnds) {
        const int* members = candidates.data() + first;
        if (!box.run(points, members, end - first, tolerance, kept, vertex))
            mergeBySortedCells(points, members, end - first, tolerance, kept, vertex);
        first = end;
    }
}
