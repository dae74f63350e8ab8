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
    const double dx = q.x - p.x, dy = q.y - p.y;
    if (!(std::fabs(dx) < tolerance && std::fabs(dy) < tolerance))
        return false;
    // The square of the distance settles all but a sliver round the tolerance, far wider than the
    // rounding of either computation.
    const double square = dx * dx + dy * dy, limit = tolerance * tolerance;
    if (square < limit * (1 - 1e-9))
        return true;
    if (square > limit * (1 + 1e-9))
        return false;
    return std::hypot(dx, dy) < tolerance;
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
// are read from three places, fetched a few points ahead. The cells are a little wider than the
// tolerance (the nine hold fewer points to compare than cells twice as wide would), which keeps two
// points within the tolerance in neighbouring cells while a coordinate's rounding in the division
// stays far below the cell's margin. Its buffers serve group after group.
class BoxMerge {
public:
    // False, and nothing marked, for a group whose box is too large or lies too far out for the
    // narrow cells, or once a cell holds more kept points than points kept apart by the tolerance
    // fill (values stacked at one spot).
    bool run(const NcGePoint3dArray& points, const int* members, std::size_t count, double tolerance,
             std::vector<char>& kept, std::vector<char>& vertex)
    {
        // The narrowest cells that give at most four cells a point, a quarter wider than the tolerance
        // at least, at most sixteen times as wide as that (wider than four times only for points spread
        // evenly over their box, see below).
        double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
        for (std::size_t k = 0; k < count; ++k) {
            const NcGePoint3d& p = points[members[k]];
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
        const double most = 4.0 * double(count) + 16;
        const double narrowest = 1.25 * tolerance, across = right - left, along = top - bottom;
        // (across / width + 2) × (along / width + 2) at most: the cells a box of that size may touch;
        // with a margin for the rounding.
        const double cells = 0.9 * most - 4, sum = 2 * (across + along), product = across * along;
        const double width = std::max(narrowest, (sum + std::sqrt(sum * sum + 4 * cells * product)) / (2 * cells));
        // Within 2^48 cells of the origin a quotient is off by 2^-5 of a cell at most.
        const double farthest = std::ldexp(width, 48);
        if (!(width <= 16 * narrowest && std::max(std::fabs(left), std::fabs(right)) < farthest
              && std::max(std::fabs(bottom), std::fabs(top)) < farthest))
            return false;
        m_mostKeptInACell = 16 + int(3 * (width / tolerance) * (width / tolerance));
        m_cell.resize(count);
        long long x0 = LLONG_MAX, x1 = LLONG_MIN, y0 = LLONG_MAX, y1 = LLONG_MIN;
        for (std::size_t k = 0; k < count; ++k) {
            const NcGePoint3d& p = points[members[k]];
            const long long cx = (long long)std::floor(p.x / width), cy = (long long)std::floor(p.y / width);
            m_cell[k] = {cx, cy};
            x0 = std::min(x0, cx);
            x1 = std::max(x1, cx);
            y0 = std::min(y0, cy);
            y1 = std::max(y1, cy);
        }
        m_columns = x1 - x0 + 1;
        m_rows = y1 - y0 + 1;
        if (double(m_columns) * double(m_rows) > most)
            return false;
        // The cells' ranges of entries, column by column; each range fills from its start.
        m_spans.assign(std::size_t(m_columns * m_rows) + 1, Span{0, 0});
        for (std::size_t k = 0; k < count; ++k) {
            m_cell[k] = {m_cell[k].x - x0, m_cell[k].y - y0};
            ++m_spans[std::size_t(m_cell[k].x * m_rows + m_cell[k].y) + 1].begin;
        }
        for (std::size_t c = 1; c < m_spans.size(); ++c)
            m_spans[c].begin += m_spans[c - 1].begin;
        int crowd = 0;
        for (std::size_t c = 0; c + 1 < m_spans.size(); ++c)
            crowd = std::max(crowd, m_spans[c + 1].begin - m_spans[c].begin);
        // A wide cell holding many points would be read again for each of them (a cluster in a sparse
        // group's box): only a group spread a few points to a cell takes wide cells.
        if (width > 4 * narrowest && crowd > kSweptCell)
            return false;
        if (count >= kSweptGroup && crowd <= kSweptCell) {
            sweep(points, members, count, tolerance, kept, vertex);
            return true;
        }
        for (Span& span : m_spans)
            span.end = span.begin;
        m_entries.resize(count);
        constexpr std::size_t kAhead = 8;
        for (std::size_t k = 0; k < count && k < 2 * kAhead; ++k)
            fetchSpans(k, k < kAhead);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + 2 * kAhead < count)
                fetchSpans(k + 2 * kAhead, false);
            if (k + kAhead < count)
                fetchSpans(k + kAhead, true);
            const int i = members[k];
            const NcGePoint3d& p = points[i];
            const long long gx = m_cell[k].x, gy = m_cell[k].y;
            const long long below = std::max(0LL, gy - 1), above = std::min(m_rows - 1, gy + 1);
            bool removed = false, covered = false;
            for (long long x = std::max(0LL, gx - 1); x <= std::min(m_columns - 1, gx + 1) && !removed; ++x)
                for (std::size_t c = std::size_t(x * m_rows + below); c <= std::size_t(x * m_rows + above) && !removed; ++c)
                    for (int e = m_spans[c].begin; e < m_spans[c].end; ++e) {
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
            Span& own = m_spans[std::size_t(gx * m_rows + gy)];
            if (own.end - own.begin == m_mostKeptInACell) {
                for (std::size_t j = 0; j < k; ++j)
                    kept[std::size_t(members[j])] = vertex[std::size_t(members[j])] = 1;
                return false;
            }
            m_entries[std::size_t(own.end++)] = {p, !covered};
            if (covered)
                vertex[std::size_t(i)] = 0;
        }
        return true;
    }

private:
    // A large group of points spread a few to a cell is merged in the cells' order rather than the
    // points': a point's fate is settled once every earlier point (by index) near it is settled, and
    // sweeps along the cells settle nearly all of them in a few turns, reading the memory in its order;
    // the few left are settled in the points' order. The kept points are settled first, then the
    // vertices among them.
    static constexpr std::size_t kSweptGroup = 1 << 14;
    static constexpr int kSweptCell = 16;
    static constexpr int kSweeps = 6;
    enum State : char { Open, In, Out, Absent };

    struct Slot {
        NcGePoint3d point;
        int member;   // the point's place in the group, in the points' order
    };

    void sweep(const NcGePoint3dArray& points, const int* members, std::size_t count, double tolerance,
               std::vector<char>& kept, std::vector<char>& vertex)
    {
        m_slots.resize(count);
        for (std::size_t c = 0; c + 1 < m_spans.size(); ++c)
            m_spans[c].end = m_spans[c].begin;
        for (std::size_t k = 0; k < count; ++k) {
            Span& span = m_spans[std::size_t(m_cell[k].x * m_rows + m_cell[k].y)];
            m_slots[std::size_t(span.end++)] = {points[members[k]], int(k)};
        }
        m_state.assign(count, Open);
        settle(tolerance, tolerance, [&](const Slot& q, const Slot& p) { return nearInSpace(q.point, p.point, tolerance); });
        m_kept.assign(m_state.begin(), m_state.end());
        for (char& state : m_state)
            state = state == In ? Open : Absent;
        settle(tolerance, HUGE_VAL, [&](const Slot& q, const Slot& p) { return nearInPlan(q.point, p.point, tolerance); });
        for (std::size_t s = 0; s < count; ++s) {
            const std::size_t i = std::size_t(members[m_slots[s].member]);
            if (m_kept[s] != In)
                kept[i] = vertex[i] = 0;
            else if (m_state[s] != In)
                vertex[i] = 0;
        }
    }

    // Settles every open slot: in when no earlier point near it is in, out when one is.
    // depth: how far apart values of points near each other may lie.
    template <class Near>
    void settle(double tolerance, double depth, Near near)
    {
        // What the earlier points near slot s say: In, Out, or Open while one of them is open.
        auto verdict = [&](std::size_t s, long long gx, long long gy) {
            const Slot& p = m_slots[s];
            State found = In;
            for (long long x = std::max(0LL, gx - 1); x <= std::min(m_columns - 1, gx + 1); ++x) {
                const Span& low = m_spans[std::size_t(x * m_rows + std::max(0LL, gy - 1))];
                const Span& high = m_spans[std::size_t(x * m_rows + std::min(m_rows - 1, gy + 1))];
                for (int t = low.begin; t < high.end; ++t) {
                    const Slot& q = m_slots[std::size_t(t)];
                    const char state = m_state[std::size_t(t)];
                    // One branch for the tests that settle most pairs, each cheap and hard to guess.
                    const bool candidate = (q.member < p.member) & (state == In || state == Open)
                        & (std::fabs(q.point.x - p.point.x) < tolerance) & (std::fabs(q.point.y - p.point.y) < tolerance)
                        & (std::fabs(q.point.z - p.point.z) < depth);
                    if (candidate && near(q, p)) {
                        if (state == In)
                            return Out;
                        found = Open;
                    }
                }
            }
            return found;
        };
        bool open = true;
        for (int turn = 0; turn < kSweeps && open; ++turn) {
            open = false;
            for (long long x = 0; x < m_columns; ++x)
                for (long long y = 0; y < m_rows; ++y) {
                    const Span& span = m_spans[std::size_t(x * m_rows + y)];
                    for (int s = span.begin; s < span.end; ++s)
                        if (m_state[std::size_t(s)] == Open) {
                            m_state[std::size_t(s)] = verdict(std::size_t(s), x, y);
                            open = open || m_state[std::size_t(s)] == Open;
                        }
                }
        }
        if (!open)
            return;
        m_left.clear();
        for (std::size_t s = 0; s < m_slots.size(); ++s)
            if (m_state[s] == Open)
                m_left.push_back(int(s));
        std::sort(m_left.begin(), m_left.end(), [&](int a, int b) { return m_slots[std::size_t(a)].member < m_slots[std::size_t(b)].member; });
        for (int s : m_left) {
            const CellNumber& cell = m_cell[std::size_t(m_slots[std::size_t(s)].member)];
            m_state[std::size_t(s)] = verdict(std::size_t(s), cell.x, cell.y);
        }
    }

    // Kept points lie the tolerance apart in space: a cell holds more of them than those kept apart
    // in plan fill only where values are stacked at one spot, and its list would be read again for
    // every point near it.
    int m_mostKeptInACell = 0;

    struct Entry {
        NcGePoint3d point;
        bool vertex;
    };
    struct Span {
        int begin, end;
    };
    struct CellNumber {
        long long x, y;
    };

    // Asks the memory for the three columns of cells round member k: their spans, or (once the spans
    // are there) the first entries of each.
    void fetchSpans(std::size_t k, bool entries) const
    {
        const long long gx = m_cell[k].x, gy = std::max(0LL, m_cell[k].y - 1);
        for (long long x = std::max(0LL, gx - 1); x <= std::min(m_columns - 1, gx + 1); ++x) {
            const Span& span = m_spans[std::size_t(x * m_rows + gy)];
            if (!entries) {
                __builtin_prefetch(&span);
                continue;
            }
            const char* first = reinterpret_cast<const char*>(m_entries.data() + span.begin);
            __builtin_prefetch(first);
            __builtin_prefetch(first + 64);
            __builtin_prefetch(first + 128);
        }
    }

    std::vector<CellNumber> m_cell;
    std::vector<Slot> m_slots;
    std::vector<char> m_state, m_kept;
    std::vector<int> m_left;
    std::vector<Span> m_spans;
    std::vector<Entry> m_entries;
    long long m_columns = 0, m_rows = 0;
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
