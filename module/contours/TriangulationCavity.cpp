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

#include "contours/Triangulation.h"
#include "contours/TriangulationParts.h"

#include <algorithm>
#include <array>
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
    const HugeArray<Record> rec(std::size_t(capacity) + 1);
    int records = 0;
    const HugeArray<int> idAt(std::size_t(capacity) + 1);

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
        t[slot] = tri;
        int id;
        if (!freed.empty()) {
            id = freed.back();
            freed.pop_back();
        } else {
            id = records++;
        }
        double xc = 0, yc = 0, rsqr = -1;
        const TinVertex &a = v[tri.p1], &b = v[tri.p2], &d = v[tri.p3];
        if (circumCentre(a.x, a.y, b.x, b.y, d.x, d.y, xc, yc))
            rsqr = (b.x - xc) * (b.x - xc) + (b.y - yc) * (b.y - yc);
        rec[std::size_t(id)] = {{tri.p1, tri.p2, tri.p3}, {-1, -1, -1}, xc, yc, rsqr, slot, 0, 0};
        idAt[std::size_t(slot)] = id;
        return id;
    };
    auto orient = [&](int p, int q, double x, double y) {
        return (v[q].x - v[p].x) * (y - v[p].y) - (v[q].y - v[p].y) * (x - v[p].x);
    };

    int lastMade = add(0, {nv, nv + 1, nv + 2});
    int count = 1;
    std::vector<int> cavity, visit;
    std::vector<unsigned long long> bySlot;   // slot above, triangle number below: sorts by slot
    std::vector<int> slotTable;   // triangle number by slot among the last slots, -1 where none
    std::vector<Rim> rim;
    // The new triangle edge at each rim corner still waiting for its partner (triangle * 3 + edge),
    // valid where its stamp is the vertex's.
    std::vector<int> waiting(std::size_t(nv) + 3, -1);
    std::vector<unsigned> waitingStamp(std::size_t(nv) + 3, 0);
    unsigned stamp = 0;
    const long long walkLimit = 64 + 4LL * nv;
    for (int i = 0; i < nv; ++i) {
        const double xp = v[i].x, yp = v[i].y;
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
            cur = rec[std::size_t(cur)].next[std::size_t(across)];
            if (cur < 0)
                return false;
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
        rim.clear();
        visit.clear();
        visit.push_back(cur);
        cavity.push_back(cur);
        rec[std::size_t(cur)].in = stamp;
        for (std::size_t q = 0; q < visit.size(); ++q) {
            const int id = visit[q];
            for (int k = 0; k < 3; ++k) {
                const int n = rec[std::size_t(id)].next[std::size_t(k)];
                if (n >= 0 && rec[std::size_t(n)].in == stamp)
                    continue;
                if (n >= 0 && rec[std::size_t(n)].out != stamp) {
                    if (holds(n)) {
                        rec[std::size_t(n)].in = stamp;
                        cavity.push_back(n);
                        visit.push_back(n);
                        continue;
                    }
                    rec[std::size_t(n)].out = stamp;
                    if (nearTie(n))
                        visit.push_back(n);
                }
            }
        }

        // Removal in the sweep's order: the lowest slot first; the last triangle takes the freed slot
        // (when it belongs to the cavity it is then the lowest). The rim's edges are kept in the order
        // the removed triangles' edges come in, as the sweep's list of edges leaves them.
        // Most of the cavity lies among the newest slots: those are put in order through a table of the
        // last slots, the few below it by a sort.
        {
            const int window = 4 * int(cavity.size()) + 64;
            const int low = std::max(0, count - window);
            if (int(slotTable.size()) < window)
                slotTable.resize(std::size_t(window), -1);
            bySlot.clear();
            for (int id : cavity) {
                const int slot = rec[std::size_t(id)].slot;
                if (slot >= low)
                    slotTable[std::size_t(slot - low)] = id;
                else
                    bySlot.push_back((unsigned long long)(unsigned(slot)) << 32 | unsigned(id));
            }
            std::sort(bySlot.begin(), bySlot.end());
            std::size_t k = 0;
            for (; k < bySlot.size(); ++k)
                cavity[k] = int(bySlot[k] & 0xffffffffu);
            for (int s = 0; s < count - low; ++s)
                if (slotTable[std::size_t(s)] >= 0) {
                    cavity[k++] = slotTable[std::size_t(s)];
                    slotTable[std::size_t(s)] = -1;
                }
        }
        rim.clear();
        std::size_t front = 0, back = cavity.size();
        while (front < back) {
            const int id = cavity[front];
            const int j = rec[std::size_t(id)].slot;
            const Corners& c = rec[std::size_t(id)].c;
            const int p[3] = {c.p1, c.p2, c.p3};
            for (int k = 0; k < 3; ++k) {
                const int n = rec[std::size_t(id)].next[std::size_t(k)];
                if (n >= 0 && rec[std::size_t(n)].in == stamp)
                    continue;
                if (n < 0 && p[k] < nv && p[(k + 1) % 3] < nv)
                    return false;   // only the super-triangle's sides have nothing beyond
                rim.push_back({p[k], p[(k + 1) % 3], n});
            }
            rec[std::size_t(id)].slot = -1;
            freed.push_back(id);
            const int last = count - 1;
            --count;
            if (last != j) {
                t[j] = t[last];
                const int moved = idAt[std::size_t(last)];
                idAt[std::size_t(j)] = moved;
                rec[std::size_t(moved)].slot = j;
                if (back - 1 > front && cavity[back - 1] == moved) {
                    cavity[front] = moved;
                    --back;
                    continue;
                }
            }
            ++front;
        }
        int unpaired = 0;
        for (const Rim& r : rim) {
            const int a = r.a, b = r.b;
            if (count >= capacity)
                return false;   // the index of circumcircles reports it
            const int id = add(count, {a, b, i});
            ++count;
            lastMade = id;
            rec[std::size_t(id)].next[0] = r.outside;
            if (r.outside >= 0) {
                const Corners& o = rec[std::size_t(r.outside)].c;
                const int q[3] = {o.p1, o.p2, o.p3};
                bool linked = false;
                for (int m = 0; m < 3 && !linked; ++m)
                    if (sameEdge(q[m], q[(m + 1) % 3], a, b)) {
                        rec[std::size_t(r.outside)].next[std::size_t(m)] = id;
                        linked = true;
                    }
                if (!linked)
                    return false;
            }
            // (b, i) is edge 1, (i, a) edge 2: each meets the new triangle that shares b, or a.
            for (const auto& [corner, edge] : {std::pair<int, int>{b, 1}, {a, 2}}) {
                int& w = waiting[std::size_t(corner)];
                if (waitingStamp[std::size_t(corner)] != stamp || w < 0) {
                    waitingStamp[std::size_t(corner)] = stamp;
                    w = id * 3 + edge;
                    ++unpaired;
                    continue;
                }
                const int other = w / 3, otherEdge = w % 3;
                rec[std::size_t(id)].next[std::size_t(edge)] = other;
                rec[std::size_t(other)].next[std::size_t(otherEdge)] = id;
                w = -1;
                --unpaired;
            }
            // Walks start from the newest triangle at the rim's corners (each is the first corner of
            // one new triangle).
            if (a < nv)
                recent[cellOfVertex[std::size_t(a)]] = id;
        }
        if (unpaired != 0)
            return false;
        cell(cx, cy) = lastMade;
    }
    removeSuperTriangle(nv, t, count);
    ntri = count;
    return true;
}

} // namespace triangulation
