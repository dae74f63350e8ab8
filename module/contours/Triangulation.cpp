#include "contours/Triangulation.h"
#include "contours/TriangulationParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace triangulation {


void superTriangle(int nv, TinVertex* v)
{
    double xmin = v[0].x, xmax = xmin, ymin = v[0].y, ymax = ymin;
    for (int i = 1; i < nv; ++i) {
        xmin = std::min(xmin, v[i].x);
        xmax = std::max(xmax, v[i].x);
        ymin = std::min(ymin, v[i].y);
        ymax = std::max(ymax, v[i].y);
    }
    const double dx = xmax - xmin, dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    const double xmid = (xmax + xmin) / 2, ymid = (ymax + ymin) / 2;
    v[nv].x = xmid - 20 * dmax;
    v[nv].y = ymid - dmax;
    v[nv + 1].x = xmid;
    v[nv + 1].y = ymid + 20 * dmax;
    v[nv + 2].x = xmid + 20 * dmax;
    v[nv + 2].y = ymid - dmax;
}

// Tags every edge that occurs twice (in either direction), so that only the cavity's rim stays.
void tagSharedEdges(std::vector<TinEdge>& edges, int nedge)
{
    // Each pair j < k of equal edges (either direction) is tagged. When no edge occurs more than twice
    // the pairs are disjoint and a lookup finds them; otherwise the pairs are taken in the plain order.
    auto key = [](const TinEdge& e) {
        return (unsigned long long)(unsigned(std::min(e.p1, e.p2))) << 32 | unsigned(std::max(e.p1, e.p2));
    };
    static thread_local std::vector<std::pair<unsigned long long, int>> sorted;
    sorted.resize(std::size_t(nedge));
    for (int j = 0; j < nedge; ++j)
        sorted[std::size_t(j)] = {key(edges[j]), j};
    std::sort(sorted.begin(), sorted.end());
    bool simple = true;
    for (std::size_t i = 0; i + 2 < sorted.size() && simple; ++i)
        simple = !(sorted[i].first == sorted[i + 1].first && sorted[i + 1].first == sorted[i + 2].first);
    if (simple) {
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
            if (sorted[i].first == sorted[i + 1].first) {
                edges[sorted[i].second] = {-1, -1};
                edges[sorted[i + 1].second] = {-1, -1};
                ++i;
            }
        return;
    }
    for (int j = 0; j < nedge - 1; ++j)
        for (int k = j + 1; k < nedge; ++k)
            if ((edges[j].p1 == edges[k].p2 && edges[j].p2 == edges[k].p1)
                || (edges[j].p1 == edges[k].p1 && edges[j].p2 == edges[k].p2)) {
                edges[j] = {-1, -1};
                edges[k] = {-1, -1};
            }
}

void removeSuperTriangle(int nv, TinTriangle* t, int& count)
{
    for (int i = 0; i < count; ++i)
        if (t[i].p1 >= nv || t[i].p2 >= nv || t[i].p3 >= nv) {
            t[i] = t[count - 1];
            --count;
            --i;
        }
}

void appendEdges(std::vector<TinEdge>& edges, int& nedge, const TinTriangle& t)
{
    // The buffer grows by 100 edges at a time, as the sweep's own buffer does.
    if (nedge + 3 >= int(edges.size()))
        edges.resize(edges.size() + 100);
    edges[nedge++] = {t.p1, t.p2};
    edges[nedge++] = {t.p2, t.p3};
    edges[nedge++] = {t.p3, t.p1};
}

} // namespace triangulation

using namespace triangulation;

bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r)
{
    if (!circumCentre(x1, y1, x2, y2, x3, y3, xc, yc))
        return false;
    const double dx = x2 - xc, dy = y2 - yc;
    const double rsqr = dx * dx + dy * dy;
    r = std::sqrt(rsqr);
    const double ex = xp - xc, ey = yp - yc;
    const double drsqr = ex * ex + ey * ey;
    return drsqr <= rsqr;
}

int compareVertexX(const void* a, const void* b)
{
    const auto* p = static_cast<const TinVertex*>(a);
    const auto* q = static_cast<const TinVertex*>(b);
    if (p->x < q->x)
        return -1;
    if (p->x > q->x)
        return 1;
    return 0;
}

int triangulatePlain(int nv, TinVertex* v, TinTriangle* t, int& ntri)
{
    ntri = 0;
    if (nv < 1)
        return 0;
    const int capacity = 3 * nv;
    std::vector<int> complete(std::size_t(4) * nv, 0);
    std::vector<TinEdge> edges(2000);
    superTriangle(nv, v);
    t[0] = {nv, nv + 1, nv + 2};
    complete[0] = 0;
    int count = 1;
    double xc = 0, yc = 0, r = 0;
    for (int i = 0; i < nv; ++i) {
        const double xp = v[i].x, yp = v[i].y;
        int nedge = 0;
        for (int j = 0; j < count; ++j) {
            if (complete[j])
                continue;
            const TinVertex &a = v[t[j].p1], &b = v[t[j].p2], &c = v[t[j].p3];
            const bool inside = circumCircle(xp, yp, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
            if (xc + r < xp)
                complete[j] = 1;
            if (inside) {
                appendEdges(edges, nedge, t[j]);
                t[j] = t[count - 1];
                complete[j] = complete[count - 1];
                --count;
                --j;
            }
        }
        tagSharedEdges(edges, nedge);
        for (int j = 0; j < nedge; ++j) {
            if (edges[j].p1 < 0 || edges[j].p2 < 0)
                continue;
            if (count >= capacity) {
                ntri = 0;
                return -1;
            }
            t[count] = {edges[j].p1, edges[j].p2, i};
            complete[count] = 0;
            ++count;
        }
    }
    removeSuperTriangle(nv, t, count);
    ntri = count;
    return 0;
}

// The same sweep over a list of the open (not complete) slots in ascending order, with each
// triangle's circumcircle computed once. A complete triangle is never tested again, so the list
// visits exactly the slots the plain sweep tests, in the same order, and makes the same moves.
int triangulateOpenSlots(int nv, TinVertex* v, TinTriangle* t, int& ntri)
{
    ntri = 0;
    if (nv < 1)
        return 0;
    const int capacity = 3 * nv;
    std::vector<Circle> circles(std::size_t(capacity) + 1);
    // Open slots as a doubly linked list in ascending order; head is a sentinel.
    const int head = capacity + 1;
    std::vector<int> next(std::size_t(capacity) + 2, -1), prev(std::size_t(capacity) + 2, -1);
    std::vector<char> open(std::size_t(capacity) + 2, 0);
    int tail = head;
    auto link = [&](int slot) {   // after every open slot
        next[tail] = slot;
        prev[slot] = tail;
        next[slot] = -1;
        tail = slot;
        open[slot] = 1;
    };
    auto unlink = [&](int slot) {
        const int p = prev[slot], n = next[slot];
        next[p] = n;
        if (n >= 0)
            prev[n] = p;
        else
            tail = p;
        open[slot] = 0;
    };
    auto relink = [&](int slot) {   // back into its place among the open slots
        int p = head;
        for (int k = slot - 1; k >= 0; --k)
            if (open[k]) {
                p = k;
                break;
            }
        const int n = next[p];
        next[p] = slot;
        prev[slot] = p;
        next[slot] = n;
        if (n >= 0)
            prev[n] = slot;
        else
            tail = slot;
        open[slot] = 1;
    };
    std::vector<TinEdge> edges(2000);
    superTriangle(nv, v);
    t[0] = {nv, nv + 1, nv + 2};
    circles[0] = circleOf(v, t[0]);
    link(0);
    int count = 1;
    double xc = 0, r = 0;   // as the plain sweep leaves them: from the last circle found
    for (int i = 0; i < nv; ++i) {
        const double xp = v[i].x, yp = v[i].y;
        int nedge = 0;
        int j = next[head];
        while (j >= 0) {
            const Circle& c = circles[j];
            bool inside = false;
            if (c.valid) {
                xc = c.xc;
                r = c.r;
                const double ex = xp - c.xc, ey = yp - c.yc;
                inside = ex * ex + ey * ey <= c.rsqr;
            }
            const int following = next[j];
            bool jOpen = true;
            if (xc + r < xp) {
                unlink(j);
                jOpen = false;
            }
            if (!inside) {
                j = following;
                continue;
            }
            appendEdges(edges, nedge, t[j]);
            const int last = count - 1;
            --count;
            if (last == j) {
                if (jOpen)
                    unlink(j);
                j = -1;   // no slot after the last one
                continue;
            }
            t[j] = t[last];
            circles[j] = circles[last];
            if (open[last]) {
                unlink(last);
                if (!jOpen)
                    relink(j);
                continue;   // the moved triangle is examined in this slot next
            }
            if (jOpen)
                unlink(j);
            j = following == last ? -1 : following;
        }
        tagSharedEdges(edges, nedge);
        for (int k = 0; k < nedge; ++k) {
            if (edges[k].p1 < 0 || edges[k].p2 < 0)
                continue;
            if (count >= capacity) {
                ntri = 0;
                return -1;
            }
            t[count] = {edges[k].p1, edges[k].p2, i};
            circles[count] = circleOf(v, t[count]);
            link(count);
            ++count;
        }
    }
    removeSuperTriangle(nv, t, count);
    ntri = count;
    return 0;
}
