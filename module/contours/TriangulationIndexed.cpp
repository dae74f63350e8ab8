// The sweep's triangles found through an index of circumcircles instead of a visit of the open
// slots. The sweep removes exactly the triangles whose circumcircle holds the new vertex (a triangle
// the sweep has retired as complete never holds a later one, and its flags decide no removal), so the
// same triangles are removed, in the order of their slots, with the same moves of the last triangle
// into the freed slot: the array ends as the sweep leaves it.

#include "contours/Triangulation.h"
#include "contours/TriangulationParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace triangulation;

namespace {

int triangulateByCircleIndex(int nv, TinVertex* v, TinTriangle* t, int& ntri)
{
    ntri = 0;
    if (nv < 1)
        return 0;
    const int capacity = 3 * nv;
    double xmin = v[0].x, xmax = xmin, ymin = v[0].y, ymax = ymin;
    for (int i = 1; i < nv; ++i) {
        xmin = std::min(xmin, v[i].x);
        xmax = std::max(xmax, v[i].x);
        ymin = std::min(ymin, v[i].y);
        ymax = std::max(ymax, v[i].y);
    }
    superTriangle(nv, v);

    // A bucket grid over the vertices; a triangle is listed in the cells its circumcircle's box
    // covers, or in the short list of big ones.
    const int side = std::max(1, int(std::sqrt(double(nv) / 2)));
    const double cw = xmax > xmin ? (xmax - xmin) / side : 1.0, ch = ymax > ymin ? (ymax - ymin) / side : 1.0;
    // The lists hold each circle beside the triangle's number, so that a scan reads them in order.
    struct Entry {
        double xc, yc, rsqr;
        int id;
    };
    std::vector<std::vector<Entry>> buckets(std::size_t(side) * std::size_t(side));
    std::vector<Entry> big;
    std::vector<char> alive;
    std::vector<int> slotOf;
    alive.reserve(std::size_t(capacity) * 3);
    slotOf.reserve(std::size_t(capacity) * 3);
    std::vector<int> idAt(std::size_t(capacity) + 1, -1);
    auto cellX = [&](double x) { return std::clamp(int(std::floor((x - xmin) / cw)), 0, side - 1); };
    auto cellY = [&](double y) { return std::clamp(int(std::floor((y - ymin) / ch)), 0, side - 1); };
    auto enlist = [&](int id, const Circle& c) {
        if (!c.valid)
            return;   // never holds a point
        const double pad = 1e-9 * (c.r + std::fabs(c.xc) + std::fabs(c.yc) + 1);
        const double x0 = c.xc - c.r - pad, x1 = c.xc + c.r + pad, y0 = c.yc - c.r - pad, y1 = c.yc + c.r + pad;
        if (x1 < xmin || x0 > xmax || y1 < ymin || y0 > ymax)
            return;   // reaches no vertex
        const int i0 = cellX(x0), i1 = cellX(x1), j0 = cellY(y0), j1 = cellY(y1);
        if ((long long)(i1 - i0 + 1) * (j1 - j0 + 1) > 64) {
            big.push_back({c.xc, c.yc, c.rsqr, id});
            return;
        }
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                buckets[std::size_t(i) * std::size_t(side) + std::size_t(j)].push_back({c.xc, c.yc, c.rsqr, id});
    };
    auto add = [&](int slot, const TinTriangle& tri) {
        t[slot] = tri;
        const int id = int(alive.size());
        alive.push_back(1);
        slotOf.push_back(slot);
        idAt[std::size_t(slot)] = id;
        enlist(id, circleOf(v, tri));
    };

    add(0, {nv, nv + 1, nv + 2});
    int count = 1;
    std::vector<TinEdge> edges(2000);
    std::vector<int> cavity;
    for (int i = 0; i < nv; ++i) {
        const double xp = v[i].x, yp = v[i].y;
        cavity.clear();
        auto test = [&](std::vector<Entry>& list) {
            std::size_t keep = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
                const Entry& e = list[k];
                if (!alive[std::size_t(e.id)])
                    continue;   // dropped from the list
                const double ex = xp - e.xc, ey = yp - e.yc;
                if (ex * ex + ey * ey <= e.rsqr)
                    cavity.push_back(e.id);
                if (keep != k)
                    list[keep] = e;
                ++keep;
            }
            list.resize(keep);
        };
        test(buckets[std::size_t(cellX(xp)) * std::size_t(side) + std::size_t(cellY(yp))]);
        test(big);

        // Removal in the sweep's order: the lowest slot first; the last triangle takes the freed slot.
        int nedge = 0;
        while (!cavity.empty()) {
            std::size_t lowest = 0;
            for (std::size_t k = 1; k < cavity.size(); ++k)
                if (slotOf[std::size_t(cavity[k])] < slotOf[std::size_t(cavity[lowest])])
                    lowest = k;
            const int id = cavity[lowest];
            cavity.erase(cavity.begin() + std::ptrdiff_t(lowest));
            const int j = slotOf[std::size_t(id)];
            appendEdges(edges, nedge, t[j]);
            alive[std::size_t(id)] = 0;
            const int last = count - 1;
            if (last != j) {
                t[j] = t[last];
                const int moved = idAt[std::size_t(last)];
                idAt[std::size_t(j)] = moved;
                slotOf[std::size_t(moved)] = j;
            }
            --count;
        }
        tagSharedEdges(edges, nedge);
        for (int k = 0; k < nedge; ++k) {
            if (edges[k].p1 < 0 || edges[k].p2 < 0)
                continue;
            if (count >= capacity) {
                ntri = 0;
                return -1;
            }
            add(count, {edges[k].p1, edges[k].p2, i});
            ++count;
        }
    }
    removeSuperTriangle(nv, t, count);
    ntri = count;
    return 0;
}

} // namespace

int triangulate(int nv, TinVertex* v, TinTriangle* t, int& ntri)
{
    if (triangulateByCavitySearch(nv, v, t, ntri))
        return 0;
    return triangulateByCircleIndex(nv, v, t, ntri);
}
