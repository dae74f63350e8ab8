// The sweep's triangles found by a search of the cavity instead of a test of every candidate circle.
// The triangles whose circumcircle holds a new vertex (on the circle counts as inside) form a
// connected region around the triangle that contains the vertex: that triangle is reached by a walk
// from a recent triangle near the vertex, the region by a visit of neighbours. The removal and the
// new triangles then follow the sweep's order exactly, as in the index of circumcircles.
//
// Connectedness is a property of exact arithmetic: where rounding could decide a tie, the search
// looks beyond the triangle in doubt. Where the walk meets a flat triangle or the new triangles do not
// close into one fan, the search gives up and the caller takes the index of circumcircles for the
// whole input.
//
// On a regular lattice swept column after column (see TriangulationLattice.cpp) each vertex replaces
// the fan of thin triangles that joins the vertex below it to the column before. Those triangles are
// kept in the slots only, without records: every one of them belongs to the next cavity, they are
// removed and made again in the slots' order like any other, but neither tested nor linked one by
// one.

#include "contours/Triangulation.h"
#include "contours/TriangulationParts.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <vector>

namespace triangulation {

namespace {

// An uninitialised array of trivial records for the sweep's working storage, asked for in huge
// pages where the system gives them on request: the records are touched once each, and at a
// million points a fault for every 4 KiB page costs more than the geometry.
template <class T>
class HugeArray
{
public:
    explicit HugeArray(std::size_t n)
    {
        constexpr std::size_t huge = std::size_t(2) << 20;
        const std::size_t bytes = std::max<std::size_t>(n * sizeof(T), 1);
        // Small arrays take ordinary pages (a huge page would be cleared for nothing).
        m_alignment = bytes < 2 * huge ? std::max<std::size_t>(alignof(T), 64) : huge;
        m_bytes = (bytes + m_alignment - 1) / m_alignment * m_alignment;
        m_data = static_cast<T*>(::operator new(m_bytes, std::align_val_t(m_alignment)));
#ifdef MADV_HUGEPAGE
        if (m_alignment == huge)
            madvise(m_data, m_bytes, MADV_HUGEPAGE);
#endif
    }
    ~HugeArray() { ::operator delete(m_data, m_bytes, std::align_val_t(m_alignment)); }
    HugeArray(const HugeArray&) = delete;
    HugeArray& operator=(const HugeArray&) = delete;
    T& operator[](std::size_t i) const { return m_data[i]; }

private:
    T* m_data = nullptr;
    std::size_t m_bytes = 0, m_alignment = 0;
};

struct Rim {
    int a, b, outside;
    bool fromFan;   // the outer edge of a fan triangle: the triangle beyond already points at the fan
};

// A neighbour that is a triangle of the fan (kept in the triangle array only); in the table of rim
// corners, the fan's edges (b, i) and (i, a) as kFanEdge - 1 and kFanEdge - 2, an empty entry kNone.
constexpr int kFan = -2;
constexpr int kFanEdge = -2;
constexpr int kNone = -1;

// The fan of the newest vertex on a lattice: triangles (a, a + 1, vertex) for a from low to high;
// endLow and endHigh are the triangles beyond its edges (vertex, low) and (high + 1, vertex).
struct Fan {
    int count = 0, low = INT_MAX, high = -1, endLow = -1, endHigh = -1;
};

bool sameEdge(int a, int b, int c, int d)
{
    return (a == c && b == d) || (a == d && b == c);
}

} // namespace

bool triangulateByCavitySearch(int nv, TinVertex* v, TinTriangle* t, int& ntri)
{
    ntri = 0;
    if (nv < 1)
        return true;
    const int capacity = 3 * nv;
    double xmin = v[0].x, xmax = xmin, ymin = v[0].y, ymax = ymin;
    for (int i = 1; i < nv; ++i) {
        xmin = std::min(xmin, v[i].x);
        xmax = std::max(xmax, v[i].x);
        ymin = std::min(ymin, v[i].y);
        ymax = std::max(ymax, v[i].y);
    }
    superTriangle(nv, v);

    // Per triangle (by its number): corners, neighbours across (p1, p2), (p2, p3), (p3, p1) (-1 where
    // none), circle (rsqr below 0: none), slot (-1 once removed) and the marks of the cavity search,
    // in one record of one cache line. The records are written before they are read: the array is
    // left uninitialised.
    struct Corners {
        int p1, p2, p3;   // no initialisers: the array of records stays untouched until used
    };
    struct alignas(64) Record {
        Corners c;
        std::array<int, 3> next;
        double xc, yc, rsqr;
        int slot;
        unsigned in, out;
    };
    // One record more than the triangles can take: the spare stands for "no triangle" where a test
    // reads one.
    const HugeArray<Record> rec(std::size_t(capacity) + 1);
    int records = 0;
    // By slot: the triangle and its number (kFan for a fan triangle), side by side so that a move
    // between slots touches one place; the caller's array receives the triangles at the end.
    struct Slot {
        TinTriangle tri;
        int id;
    };
    const HugeArray<Slot> at(std::size_t(capacity) + 1);

    // The last triangle made in each cell of a coarse grid: where walks start.
    const int side = std::max(1, int(std::sqrt(double(nv) / 2)));
    const double cw = xmax > xmin ? (xmax - xmin) / side : 1.0, ch = ymax > ymin ? (ymax - ymin) / side : 1.0;
    std::vector<int> recent(std::size_t(side) * std::size_t(side), -1);
    auto cellX = [&](double x) { return std::clamp(int(std::floor((x - xmin) / cw)), 0, side - 1); };
    auto cellY = [&](double y) { return std::clamp(int(std::floor((y - ymin) / ch)), 0, side - 1); };
    auto cell = [&](int cx, int cy) -> int& { return recent[std::size_t(cx) * std::size_t(side) + std::size_t(cy)]; };
    const HugeArray<int> cellOfVertex(static_cast<std::size_t>(nv));
    for (int i = 0; i < nv; ++i)
        cellOfVertex[std::size_t(i)] = cellX(v[i].x) * side + cellY(v[i].y);

    // Numbers of removed triangles are given again, which keeps the records compact; a walk may start
    // from any living triangle, and no living triangle keeps a removed one as its neighbour.
    std::vector<int> freed;
    auto add = [&](int slot, const TinTriangle& tri) {
        at[std::size_t(slot)].tri = tri;
        int id;
        if (!freed.empty()) {
            id = freed.back();
            freed.pop_back();
        } else {
            // Fresh records come in order: asking for one a few ahead hides the wait for memory at a
            // million points.
            id = records++;
            __builtin_prefetch(&rec[std::size_t(std::min(id + 16, capacity))], 1);
        }
        double xc = 0, yc = 0, rsqr = -1;
        const TinVertex &a = v[tri.p1], &b = v[tri.p2], &d = v[tri.p3];
        if (circumCentre(a.x, a.y, b.x, b.y, d.x, d.y, xc, yc))
            rsqr = (b.x - xc) * (b.x - xc) + (b.y - yc) * (b.y - yc);
        rec[std::size_t(id)] = {{tri.p1, tri.p2, tri.p3}, {-1, -1, -1}, xc, yc, rsqr, slot, 0, 0};
        at[std::size_t(slot)].id = id;
        return id;
    };
    auto orient = [&](int p, int q, double x, double y) {
        return (v[q].x - v[p].x) * (y - v[p].y) - (v[q].y - v[p].y) * (x - v[p].x);
    };

    rec[std::size_t(capacity)].in = 0;   // never a search's stamp
    int lastMade = add(0, {nv, nv + 1, nv + 2});
    int count = 1;
    std::vector<int> cavity, visit, holes, merged;
    std::vector<int> fanSlots, madeSlots;   // the fan's slots in order, as made with the vertex before
    std::vector<char> slotTable;   // the cavity's slots among the last slots
    std::vector<Rim> rim(64);
    std::size_t rims = 0;
    auto roomForRims = [&](std::size_t more) {
        if (rim.size() < rims + more)
            rim.resize(2 * rim.size());
    };
    auto addRim = [&](const Rim& r) {
        roomForRims(1);
        rim[rims++] = r;
    };
    const int rows = latticeRows(nv, v);
    Fan fan;
    // The lattice cell beyond (a, a + 1) of the fan triangle with first corner a.
    std::vector<int> fanOutside(rows > 0 ? std::size_t(nv) : 0);
    // The new triangle edge at each rim corner still waiting for its partner (triangle * 3 + edge); all
    // entries are empty again once a vertex's new triangles are paired. A vertex's own entry is made
    // empty before it can be a corner.
    const HugeArray<int> waiting(std::size_t(nv) + 3);
    for (int k = nv; k < nv + 3; ++k)
        waiting[std::size_t(k)] = kNone;
    unsigned stamp = 0;
    const long long walkLimit = 64 + 4LL * nv;
    for (int i = 0; i < nv; ++i) {
        const double xp = v[i].x, yp = v[i].y;
        waiting[std::size_t(i)] = kNone;
        auto holds = [&](int id) {
            const Record& c = rec[std::size_t(id)];
            const double ex = xp - c.xc, ey = yp - c.yc;
            return ex * ex + ey * ey <= c.rsqr;
        };

        // The walk: across any edge that has the vertex strictly on its far side.
        const int cx = cellX(xp), cy = cellY(yp);
        int cur = -1;
        // A vertex next to the one before it (rows of a regular grid) starts from the newest triangle,
        // which has that vertex as a corner.
        if (i > 0) {
            const double ex = xp - v[i - 1].x, ey = yp - v[i - 1].y;
            if (ex * ex + ey * ey <= cw * cw + ch * ch)
                cur = lastMade;
        }
        for (const auto& [dx, dy] : {std::pair<int, int>{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {-1, -1}, {-1, 1}}) {
            if (cur >= 0)
                break;
            const int ax = cx + dx, ay = cy + dy;
            if (ax < 0 || ay < 0 || ay >= side)
                continue;
            const int id = cell(ax, ay);
            if (id >= 0 && rec[std::size_t(id)].slot >= 0) {
                cur = id;
                break;
            }
        }
        if (cur < 0)
            cur = lastMade;
        // A walk does not cross the fan (it has no records): it starts again from the fan's ends.
        int restarts = 0;
        for (long long steps = 0, turn = 0;; ++steps, turn = turn == 2 ? 0 : turn + 1) {
            if (steps > walkLimit)
                return false;
            const Corners& c = rec[std::size_t(cur)].c;
            const int p[3] = {c.p1, c.p2, c.p3};
            int across = -1;
            for (int m = 0; m < 3; ++m) {
                const int k = int(m + turn < 3 ? m + turn : m + turn - 3);
                const int a = p[k], b = p[(k + 1) % 3], o = p[(k + 2) % 3];
                const double side0 = orient(a, b, v[o].x, v[o].y);
                if (side0 == 0)
                    return false;
                const double sideP = orient(a, b, xp, yp);
                if ((side0 > 0 && sideP < 0) || (side0 < 0 && sideP > 0)) {
                    across = k;
                    break;
                }
            }
            if (across < 0)
                break;
            const int n = rec[std::size_t(cur)].next[std::size_t(across)];
            if (n == kFan && restarts < 2) {
                cur = restarts++ == 0 ? fan.endHigh : fan.endLow;
                continue;
            }
            if (n < 0)
                return false;
            cur = n;
        }
        if (!holds(cur))
            return false;

        // The cavity: the neighbours whose circle holds the vertex, from the containing triangle. A
        // neighbour outside whose circle passes within rounding of the vertex (or that has no circle)
        // is looked beyond as well, so that no triangle joined to the cavity only through it is missed.
        auto nearTie = [&](int id) {
            const Record& c = rec[std::size_t(id)];
            if (!(c.rsqr >= 0) || !std::isfinite(c.xc) || !std::isfinite(c.yc) || !std::isfinite(c.rsqr))
                return true;
            const double ex = xp - c.xc, ey = yp - c.yc, r = std::sqrt(c.rsqr);
            return std::fabs(ex * ex + ey * ey - c.rsqr) <= 1e-9 * r * (r + std::fabs(c.xc) + std::fabs(c.yc) + 1);
        };
        ++stamp;
        cavity.clear();
        visit.clear();
        visit.push_back(cur);
        cavity.push_back(cur);
        rec[std::size_t(cur)].in = stamp;
        auto consider = [&](int n) {
            if (n < 0 || rec[std::size_t(n)].in == stamp || rec[std::size_t(n)].out == stamp)
                return;
            if (holds(n)) {
                Record& r = rec[std::size_t(n)];
                r.in = stamp;
                cavity.push_back(n);
                visit.push_back(n);
                // Its neighbours are tested when the visit comes to it, its slot when it is removed:
                // asking for them now lets the waits for memory overlap.
                for (int k = 0; k < 3; ++k)
                    __builtin_prefetch(&rec[std::size_t(r.next[std::size_t(k)] >= 0 ? r.next[std::size_t(k)] : capacity)]);
                __builtin_prefetch(&at[std::size_t(r.slot)], 1);
                return;
            }
            rec[std::size_t(n)].out = stamp;
            if (nearTie(n))
                visit.push_back(n);
        };
        // The fan belongs to the cavity whole (its triangles hold the vertex, those beyond its outer
        // edges do not): the search goes on from the triangles at its two ends.
        if (fan.count > 0) {
            consider(fan.endLow);
            consider(fan.endHigh);
        }
        for (std::size_t q = 0; q < visit.size(); ++q) {
            const int id = visit[q];
            for (int k = 0; k < 3; ++k)
                consider(rec[std::size_t(id)].next[std::size_t(k)]);
        }

        // Removal in the sweep's order: the lowest slot first; the last triangle takes the freed slot
        // (when it belongs to the cavity it is then the lowest). The rim's edges are kept in the order
        // the removed triangles' edges come in, as the sweep's list of edges leaves them.
        // Most of the cavity lies among the newest slots (the fan among the last ones): those are put
        // in order through a table of the last slots, the few below it by a sort.
        holes.clear();
        if (cavity.size() <= 32) {
            // Slots are distinct: each one's rank is the count of smaller ones (no branch to mispredict).
            int slots[32];
            const int m = int(cavity.size());
            for (int k = 0; k < m; ++k)
                slots[k] = rec[std::size_t(cavity[std::size_t(k)])].slot;
            holes.resize(std::size_t(m));
            for (int k = 0; k < m; ++k) {
                int rank = 0;
                for (int q = 0; q < m; ++q)
                    rank += slots[q] < slots[k];
                holes[std::size_t(rank)] = slots[k];
            }
        } else {
            const int window = 4 * int(cavity.size()) + 64;
            const int low = std::max(0, count - window);
            if (int(slotTable.size()) < count - low)
                slotTable.resize(std::size_t(count - low), 0);
            for (int id : cavity) {
                const int slot = rec[std::size_t(id)].slot;
                if (slot >= low)
                    slotTable[std::size_t(slot - low)] = 1;
                else
                    holes.push_back(slot);
            }
            std::sort(holes.begin(), holes.end());
            for (int s = 0; s < count - low; ++s)
                if (slotTable[std::size_t(s)]) {
                    holes.push_back(low + s);
                    slotTable[std::size_t(s)] = 0;
                }
        }
        if (fan.count > 0) {
            // The fan's slots, in order among the last ones, merged with the others.
            merged.resize(holes.size() + fanSlots.size());
            std::merge(holes.begin(), holes.end(), fanSlots.begin(), fanSlots.end(), merged.begin());
            holes.swap(merged);
        }
        rims = 0;
        std::size_t front = 0, back = holes.size();
        while (front < back) {
            const int j = holes[front];
            const int id = at[std::size_t(j)].id;
            if (id >= 0) {
                const Corners& c = rec[std::size_t(id)].c;
                const int p[3] = {c.p1, c.p2, c.p3};
                // Each edge is written to the rim and kept or not by the count, without a branch on
                // whether the triangle beyond belongs to the cavity.
                roomForRims(3);
                bool open = false;
                for (int k = 0; k < 3; ++k) {
                    const int n = rec[std::size_t(id)].next[std::size_t(k)];
                    const int a = p[k], b = p[k == 2 ? 0 : k + 1];
                    const unsigned beyond = rec[std::size_t(n >= 0 ? n : capacity)].in;
                    const bool kept = (n != kFan) & ((n < 0) | (beyond != stamp));
                    // Only the super-triangle's sides may have nothing beyond them.
                    open |= kept & (n < 0) & (a < nv) & (b < nv);
                    rim[rims] = {a, b, n, false};
                    rims += kept;
                }
                if (open)
                    return false;
                rec[std::size_t(id)].slot = -1;
                freed.push_back(id);
            } else {
                // A fan triangle (a, b, apex): beyond (a, b) the lattice cell, beyond its other edges the
                // fan's next triangles or, at the ends, the triangles recorded there.
                const TinTriangle& f = at[std::size_t(j)].tri;
                const int a = f.p1, b = f.p2, apex = f.p3;
                addRim({a, b, fanOutside[std::size_t(a)], true});
                if (b > fan.high) {
                    const int n = fan.endHigh;
                    if (n < 0)
                        return false;
                    if (rec[std::size_t(n)].in != stamp)
                        addRim({b, apex, n, false});
                }
                if (a == fan.low) {
                    const int n = fan.endLow;
                    if (n < 0)
                        return false;
                    if (rec[std::size_t(n)].in != stamp)
                        addRim({apex, a, n, false});
                }
            }
            const int last = count - 1;
            --count;
            if (last != j) {
                at[std::size_t(j)] = at[std::size_t(last)];
                const int moved = at[std::size_t(j)].id;
                if (moved >= 0)
                    rec[std::size_t(moved)].slot = j;
                if (back - 1 > front && holes[back - 1] == last) {
                    --back;
                    continue;   // the moved triangle belongs to the cavity: removed from this slot next
                }
            }
            ++front;
        }

        // The new triangles. On a lattice, those that join column c - 1 to the vertex of row k of
        // column c above row k form the fan: the next vertex (row k + 1) lies in all their circles.
        // They live in the triangle array only; a fan triangle made from a rim edge of a removed
        // triangle of its own kind keeps its lattice cell beyond (a, b).
        const int column = rows > 0 ? i / rows : 0, row = rows > 0 ? i % rows : 0;
        const bool fanStep = rows > 0 && column >= 2 && row + 1 < rows;
        const int fanFirst = (column - 1) * rows + row + 1, fanLast = column * rows - 2;
        Fan made;
        madeSlots.clear();
        int unpaired = 0;
        auto link = [&](int x, int y) {   // two edges at one corner: triangle * 3 + edge, or kFanEdge - edge
            if (x < 0 && y < 0)
                return;
            if (x < 0)
                std::swap(x, y);
            if (y >= 0) {
                rec[std::size_t(x / 3)].next[std::size_t(x % 3)] = y / 3;
                rec[std::size_t(y / 3)].next[std::size_t(y % 3)] = x / 3;
                return;
            }
            rec[std::size_t(x / 3)].next[std::size_t(x % 3)] = kFan;
            (kFanEdge - y == 1 ? made.endHigh : made.endLow) = x / 3;
        };
        auto pairAt = [&](int corner, int code) {
            int& w = waiting[std::size_t(corner)];
            if (w == kNone) {
                w = code;
                ++unpaired;
                return;
            }
            link(code, w);
            w = kNone;
            --unpaired;
        };
        // Points the outside triangle's edge (a, b) at the new triangle; false where it has no such edge.
        auto pointOutside = [&](int outside, int a, int b, int to) {
            const Corners& o = rec[std::size_t(outside)].c;
            const int q[3] = {o.p1, o.p2, o.p3};
            for (int m = 0; m < 3; ++m)
                if (sameEdge(q[m], q[(m + 1) % 3], a, b)) {
                    rec[std::size_t(outside)].next[std::size_t(m)] = to;
                    return true;
                }
            return false;
        };
        for (std::size_t k = 0; k < rims; ++k) {
            const Rim& r = rim[k];
            const int a = r.a, b = r.b;
            if (count >= capacity)
                return false;   // the index of circumcircles reports it
            bool inFan = fanStep && a >= fanFirst && a <= fanLast && b == a + 1 && r.outside >= 0;
            if (inFan && !r.fromFan) {
                // The triangle beyond must be one of the lattice cell's left of column c - 1.
                const Corners& o = rec[std::size_t(r.outside)].c;
                const int z = o.p1 + o.p2 + o.p3 - a - b;
                inFan = (z == a - rows || z == b - rows) && pointOutside(r.outside, a, b, kFan);
            }
            if (inFan) {
                at[std::size_t(count)] = {{a, b, i}, kFan};
                madeSlots.push_back(count);
                fanOutside[std::size_t(a)] = r.outside;
                ++count;
                ++made.count;
                made.low = std::min(made.low, a);
                made.high = std::max(made.high, a);
                continue;
            }
            const int id = add(count, {a, b, i});
            ++count;
            lastMade = id;
            rec[std::size_t(id)].next[0] = r.outside;
            if (r.outside >= 0 && !pointOutside(r.outside, a, b, id))
                return false;
            // (b, i) is edge 1, (i, a) edge 2: each meets the new triangle that shares b, or a.
            pairAt(b, id * 3 + 1);
            pairAt(a, id * 3 + 2);
            // Walks start from the newest triangle at the rim's corners (each is the first corner of
            // one new triangle).
            if (a < nv)
                recent[cellOfVertex[std::size_t(a)]] = id;
        }
        // Within a fan of consecutive rows each corner joins two fan triangles; its ends meet the others.
        if (made.count > 0) {
            if (made.high - made.low + 1 != made.count)
                return false;
            pairAt(made.high + 1, kFanEdge - 1);
            pairAt(made.low, kFanEdge - 2);
            if (made.endLow < 0 || made.endHigh < 0)
                return false;
        }
        if (unpaired != 0)
            return false;
        fan = made;
        fanSlots.swap(madeSlots);
        cell(cx, cy) = lastMade;
    }
    for (int s = 0; s < count; ++s)
        t[s] = at[std::size_t(s)].tri;
    removeSuperTriangle(nv, t, count);
    ntri = count;
    return true;
}

} // namespace triangulation
