// The Delaunay triangulation by insertion of one vertex after another (Bowyer–Watson): the triangles
// whose circumcircle holds the new vertex strictly inside form a cavity, which the vertex fills with
// a fan. The hull is closed by triangles with a corner at infinity, so that a vertex outside the
// triangles made so far takes its place like any other and the triangles cover the convex hull of
// the vertices, however long, thin or curved their spread. The tests are exact (see
// TriangulationPredicates.h); where four vertices share a circle (a grid), a fixed rule of
// perturbation picks the diagonal, whatever the order of insertion.
//
// The vertices are taken in rounds of growing size, each round along a Hilbert curve over their box
// (Amenta, Choi, Rote, "Incremental constructions con BRIO", 2003): the first rounds spread over the
// whole area, so later vertices fall inside the hull where cavities are small, and each vertex is
// near the one before, so the walk to it is short and its triangles are still in the cache.

#include "contours/Triangulation.h"
#include "contours/TriangulationPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using triangulation::inCircle;
using triangulation::orient;

constexpr int kInfinite = -1;   // the corner at infinity of the triangles outside the hull

struct Point {
    double x, y;
};

// A triangle, its corners counter-clockwise; edge k lies opposite corner k and is shared with the
// triangle across[k] / 4, where it is that triangle's edge across[k] % 4.
struct Face {
    int corner[3];
    int across[3];
    int mark;   // 2 × stamp of the vertex whose cavity holds it, one more when tested and left out
};

constexpr int next(int k)
{
    return k == 2 ? 0 : k + 1;
}

constexpr int prev(int k)
{
    return k == 0 ? 2 : k - 1;
}

int infiniteCorner(const Face& f)
{
    return f.corner[0] == kInfinite ? 0 : f.corner[1] == kInfinite ? 1 : f.corner[2] == kInfinite ? 2 : -1;
}

// Where x lies on the line through p and q, x being on it: -1 beyond p, 1 beyond q, 0 strictly
// between them, 2 at p or at q.
int along(const Point& p, const Point& q, const Point& x)
{
    if ((x.x == p.x && x.y == p.y) || (x.x == q.x && x.y == q.y))
        return 2;
    const bool byX = p.x != q.x;
    const double a = byX ? p.x : p.y, b = byX ? q.x : q.y, c = byX ? x.x : x.y;
    if (a < b)
        return c < a ? -1 : c > b ? 1 : 0;
    return c > a ? -1 : c < b ? 1 : 0;
}

std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y, int order)
{
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << (order - 1); s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
    }
    return d;
}

constexpr int kOrder = 12;   // of the Hilbert curves: 2^12 cells a side

struct Box {
    double xmin, xmax, ymin, ymax;
};

Box boxOf(const TinVertex* v, std::size_t count, const std::uint64_t* keys)
{
    auto at = [&](std::size_t k) -> const TinVertex& { return v[keys ? keys[k] & 0xffffffffu : k]; };
    Box b{at(0).x, at(0).x, at(0).y, at(0).y};
    for (std::size_t k = 1; k < count; ++k) {
        b.xmin = std::min(b.xmin, at(k).x);
        b.xmax = std::max(b.xmax, at(k).x);
        b.ymin = std::min(b.ymin, at(k).y);
        b.ymax = std::max(b.ymax, at(k).y);
    }
    return b;
}

// The vertex's place along the Hilbert curve over the box. A coordinate that is not a number takes
// the first cell (no test holds for it: the routine ends with -1).
class CurveOverBox
{
public:
    explicit CurveOverBox(const Box& box) : m_box(box)
    {
        m_sx = box.xmax > box.xmin ? (kCells - 1) / (box.xmax - box.xmin) : 0;
        m_sy = box.ymax > box.ymin ? (kCells - 1) / (box.ymax - box.ymin) : 0;
    }

    std::uint32_t operator()(const TinVertex& p) const
    {
        const double fx = (p.x - m_box.xmin) * m_sx, fy = (p.y - m_box.ymin) * m_sy;
        const auto cx = fx >= 0 && fx < kCells ? std::uint32_t(fx) : 0u, cy = fy >= 0 && fy < kCells ? std::uint32_t(fy) : 0u;
        return hilbertIndex(cx, cy, kOrder);
    }

private:
    static constexpr double kCells = double(1u << kOrder);
    Box m_box;
    double m_sx, m_sy;
};

// Vertices that share a cell of the curve in one round crowd there (a site far from the others, a
// cluster): they follow a curve over their own box in turn, and so on down to a few in a cell, as
// the median split of a spatial sort would take them.
void refineCrowdedCells(std::uint64_t* keys, std::size_t count, const TinVertex* v, int depth)
{
    constexpr std::size_t kCrowd = 32;
    constexpr int kDepth = 3;
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first + 1;
        while (last < count && keys[last] >> 32 == keys[first] >> 32)
            ++last;
        if (last - first > kCrowd && depth < kDepth) {
            std::uint64_t* cell = keys + first;
            const CurveOverBox curve(boxOf(v, last - first, cell));
            for (std::size_t k = 0; k < last - first; ++k)
                cell[k] = std::uint64_t(curve(v[cell[k] & 0xffffffffu])) << 32 | (cell[k] & 0xffffffffu);
            std::sort(cell, cell + (last - first));
            refineCrowdedCells(cell, last - first, v, depth + 1);
        }
        first = last;
    }
}

// The order of insertion: rounds (a vertex joins an earlier round with chance 1/8 per round, by a hash
// of its number, so the order is the same on every run), each along the Hilbert curve; sorted by a
// radix sort of the 64-bit words key << 32 | vertex, then crowded cells along curves of their own.
std::vector<std::uint64_t> insertionOrder(int nv, const TinVertex* v)
{
    constexpr int kRounds = 8;
    const CurveOverBox curve(boxOf(v, std::size_t(nv), nullptr));
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(nv)), sorted(static_cast<std::size_t>(nv));
    int rounds = 1;   // only as many as leave the first round a few dozen vertices
    while (rounds < kRounds && (nv >> (3 * rounds)) >= 64)
        ++rounds;
    for (int i = 0; i < nv; ++i) {
        std::uint64_t h = std::uint64_t(i) + 0x9e3779b97f4a7c15ULL;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
        h ^= h >> 31;
        int round = 0;
        while (round + 1 < rounds && (h & 7) == 0) {
            ++round;
            h >>= 3;
        }
        const std::uint32_t key = std::uint32_t(rounds - 1 - round) << (2 * kOrder) | curve(v[i]);
        keys[std::size_t(i)] = std::uint64_t(key) << 32 | std::uint32_t(i);
    }
    // Two passes of 14 bits cover the 2 × 12 bits of the curve and the 3 bits of the round.
    constexpr int kBits = 14;
    std::vector<std::uint32_t> counts(std::size_t(1) << kBits);
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = 32 + pass * kBits;
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t k : keys)
            ++counts[(k >> shift) & ((1u << kBits) - 1)];
        std::uint32_t total = 0;
        for (std::uint32_t& c : counts) {
            const std::uint32_t here = c;
            c = total;
            total += here;
        }
        for (std::uint64_t k : keys)
            sorted[counts[(k >> shift) & ((1u << kBits) - 1)]++] = k;
        keys.swap(sorted);
    }
    refineCrowdedCells(keys.data(), keys.size(), v, 0);
    return keys;
}

class Delaunay
{
public:
    Delaunay(int n, std::vector<Point> points) : m_points(std::move(points)), m_startAt(std::size_t(n) + 1)
    {
        m_faces.reserve(std::size_t(2) * std::size_t(n) + 4);
    }

    // Sets up the first triangle from three of the points, not on one line, and its three outer
    // neighbours; false when all points lie on one line.
    bool start(int a, int b, int c)
    {
        if (orient(a, b, c) < 0)
            std::swap(b, c);
        m_faces.push_back({{a, b, c}, {}, 0});
        m_faces.push_back({{c, b, kInfinite}, {}, 0});
        m_faces.push_back({{a, c, kInfinite}, {}, 0});
        m_faces.push_back({{b, a, kInfinite}, {}, 0});
        // Each edge of each face meets the one face that has it the other way round.
        for (int f = 0; f < 4; ++f)
            for (int k = 0; k < 3; ++k)
                for (int g = 0; g < 4; ++g)
                    for (int m = 0; m < 3; ++m)
                        if (g != f && m_faces[std::size_t(f)].corner[next(k)] == m_faces[std::size_t(g)].corner[prev(m)]
                            && m_faces[std::size_t(f)].corner[prev(k)] == m_faces[std::size_t(g)].corner[next(m)])
                            m_faces[std::size_t(f)].across[k] = g * 4 + m;
        m_last = 0;
        return true;
    }

    // Inserts point i; false when it lies at a point already inserted.
    bool insert(int i)
    {
        const int first = locate(i);
        if (first < 0)
            return false;
        m_stamp += 2;
        const int in = m_stamp, out = m_stamp + 1;
        m_cavity.clear();
        m_rim.clear();
        m_cavity.push_back(first);
        m_faces[std::size_t(first)].mark = in;
        for (std::size_t q = 0; q < m_cavity.size(); ++q) {
            const Face& c = m_faces[std::size_t(m_cavity[q])];
            for (int k = 0; k < 3; ++k) {
                const int across = c.across[k];
                Face& n = m_faces[std::size_t(across >> 2)];
                if (n.mark == in)
                    continue;
                if (n.mark != out) {
                    if (conflicts(n, i)) {
                        n.mark = in;
                        m_cavity.push_back(across >> 2);
                        continue;
                    }
                    n.mark = out;
                }
                m_rim.push_back({c.corner[next(k)], c.corner[prev(k)], across});
            }
        }
        // The rim has two edges more than the cavity has triangles: the fan takes the cavity's places
        // and two new ones.
        const std::size_t removed = m_cavity.size();
        for (std::size_t e = 0; e < m_rim.size(); ++e) {
            int slot;
            if (e < removed) {
                slot = m_cavity[e];
            } else {
                slot = int(m_faces.size());
                m_faces.emplace_back();
            }
            const Rim& r = m_rim[e];
            m_faces[std::size_t(slot)] = {{r.a, r.b, i}, {0, 0, r.across}, 0};
            m_faces[std::size_t(r.across >> 2)].across[r.across & 3] = slot * 4 + 2;
            m_startAt[std::size_t(r.a == kInfinite ? m_points.size() : std::size_t(r.a))] = slot;
            m_rim[e].across = slot;
        }
        // Around the new point, the face on edge (a, b) meets the one on (b, c) along (b, i).
        for (const Rim& r : m_rim) {
            const int slot = r.across;
            const int following = m_startAt[std::size_t(r.b == kInfinite ? m_points.size() : std::size_t(r.b))];
            m_faces[std::size_t(slot)].across[0] = following * 4 + 1;
            m_faces[std::size_t(following)].across[1] = slot * 4;
        }
        m_last = m_rim.back().across;
        return true;
    }

    const std::vector<Face>& faces() const { return m_faces; }

private:
    struct Rim {
        int a, b, across;
    };

    double orient(int a, int b, int c) const
    {
        const Point &p = m_points[std::size_t(a)], &q = m_points[std::size_t(b)], &r = m_points[std::size_t(c)];
        return triangulation::orient(p.x, p.y, q.x, q.y, r.x, r.y);
    }

    // Whether the circle of face f holds point i strictly inside; for a face outside the hull, the
    // half-plane beyond its hull edge with the open edge itself.
    bool conflicts(const Face& f, int i) const
    {
        const Point& x = m_points[std::size_t(i)];
        const int inf = infiniteCorner(f);
        if (inf < 0) {
            const Point &a = m_points[std::size_t(f.corner[0])], &b = m_points[std::size_t(f.corner[1])],
                        &c = m_points[std::size_t(f.corner[2])];
            const double s = inCircle(a.x, a.y, b.x, b.y, c.x, c.y, x.x, x.y);
            return s > 0 || (s == 0 && insideByPerturbation(f, i));
        }
        const int p = f.corner[next(inf)], q = f.corner[prev(inf)];
        const double o = orient(p, q, i);
        return o > 0 || (o == 0 && along(m_points[std::size_t(p)], m_points[std::size_t(q)], x) == 0);
    }

    // Point i on the circle of face f: inside or not as if the points were moved apart by amounts
    // ordered by their (x, y) (Devillers, Teillaud, "Perturbations for Delaunay and weighted Delaunay
    // 3D triangulations", 2011). The triangulation then no longer depends on the order of insertion:
    // a grid is cut as every other triangulation that follows the rule cuts it.
    bool insideByPerturbation(const Face& f, int i) const
    {
        int sorted[4] = {f.corner[0], f.corner[1], f.corner[2], i};
        std::sort(sorted, sorted + 4, [&](int u, int w) {
            const Point &p = m_points[std::size_t(u)], &q = m_points[std::size_t(w)];
            return p.x < q.x || (p.x == q.x && p.y < q.y);
        });
        const int a = f.corner[0], b = f.corner[1], c = f.corner[2];
        for (int k = 3; k > 0; --k) {
            const int top = sorted[k];
            if (top == i)
                return false;
            const double o = top == c ? orient(a, b, i) : top == b ? orient(a, i, c) : orient(i, b, c);
            if (o != 0)
                return o > 0;
        }
        return false;
    }

    // A face whose circle holds point i, found by a walk from the last face made; -1 when the point
    // lies at a point already inserted.
    int locate(int i)
    {
        const Point& x = m_points[std::size_t(i)];
        int f = m_last;
        for (std::size_t steps = 0; steps <= 4 * m_faces.size() + 16; ++steps) {
            const Face& face = m_faces[std::size_t(f)];
            const int inf = infiniteCorner(face);
            if (inf >= 0) {
                const int p = face.corner[next(inf)], q = face.corner[prev(inf)];
                const double o = orient(p, q, i);
                if (o < 0) {
                    f = face.across[inf] >> 2;
                    continue;
                }
                if (o > 0)
                    return f;
                // On the hull's line: inside the edge, or along the hull towards the point.
                switch (along(m_points[std::size_t(p)], m_points[std::size_t(q)], x)) {
                case 0:
                    return f;
                case 2:
                    return -1;
                case 1:
                    f = face.across[next(inf)] >> 2;
                    continue;
                default:
                    f = face.across[prev(inf)] >> 2;
                    continue;
                }
            }
            int k = 0;
            while (k < 3 && orient(face.corner[next(k)], face.corner[prev(k)], i) >= 0)
                ++k;
            if (k < 3) {
                f = face.across[k] >> 2;
                continue;
            }
            for (int c : face.corner)
                if (m_points[std::size_t(c)].x == x.x && m_points[std::size_t(c)].y == x.y)
                    return -1;
            return f;
        }
        // The walk cannot go round in circles in a Delaunay triangulation; should it all the same,
        // a look at every face finds one.
        for (std::size_t g = 0; g < m_faces.size(); ++g)
            if (conflicts(m_faces[g], i))
                return int(g);
        return -1;
    }

    std::vector<Point> m_points;
    std::vector<Face> m_faces;
    std::vector<int> m_startAt;   // by corner (the corner at infinity last): the new face whose rim edge starts there
    std::vector<int> m_cavity;
    std::vector<Rim> m_rim;
    int m_last = 0;
    int m_stamp = 0;
};

// Writes the corners of a triangle round the vertices into the three spare entries, as callers of
// the routine have always found them there.
void enclosingTriangle(int nv, TinVertex* v)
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

} // namespace

bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r)
{
    constexpr double EPSILON = 1e-6;
    const double fabsy1y2 = std::fabs(y1 - y2), fabsy2y3 = std::fabs(y2 - y3);
    if (fabsy1y2 < EPSILON && fabsy2y3 < EPSILON)
        return false;
    if (fabsy1y2 < EPSILON) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
        xc = (x2 + x1) / 2.0;
        yc = m2 * (xc - mx2) + my2;
    } else if (fabsy2y3 < EPSILON) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
        xc = (x3 + x2) / 2.0;
        yc = m1 * (xc - mx1) + my1;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1), m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0, mx2 = (x2 + x3) / 2.0;
        const double my1 = (y1 + y2) / 2.0, my2 = (y2 + y3) / 2.0;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    const double dx = x2 - xc, dy = y2 - yc;
    const double rsqr = dx * dx + dy * dy;
    r = std::sqrt(rsqr);
    const double ex = xp - xc, ey = yp - yc;
    return ex * ex + ey * ey <= rsqr;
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

int triangulate(int nv, TinVertex* vertices, TinTriangle* triangles, int& ntri)
{
    ntri = 0;
    if (nv < 1)
        return 0;
    enclosingTriangle(nv, vertices);
    if (nv < 3)
        return 0;
    const std::vector<std::uint64_t> order = insertionOrder(nv, vertices);
    auto vertexAt = [&](std::size_t k) { return int(order[k] & 0xffffffffu); };
    std::vector<Point> points(static_cast<std::size_t>(nv));
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = {vertices[vertexAt(k)].x, vertices[vertexAt(k)].y};
    // The first triangle: the first point, the next one elsewhere and the next one off their line.
    const int n = nv;
    int second = 1;
    while (second < n && points[std::size_t(second)].x == points[0].x && points[std::size_t(second)].y == points[0].y)
        ++second;
    if (second == n)
        return 0;   // all at one position: no triangle
    if (second > 1)
        return -1;   // two vertices at one position
    int third = second + 1;
    while (third < n
           && triangulation::orient(points[0].x, points[0].y, points[std::size_t(second)].x, points[std::size_t(second)].y,
                                    points[std::size_t(third)].x, points[std::size_t(third)].y)
                  == 0)
        ++third;
    if (third == n)
        return 0;   // all on one line: no triangle
    Delaunay d(n, std::move(points));
    d.start(0, second, third);
    for (int k = 2; k < n; ++k)
        if (k != third && !d.insert(k))
            return -1;
    int count = 0;
    for (const Face& f : d.faces())
        if (f.corner[0] != kInfinite && f.corner[1] != kInfinite && f.corner[2] != kInfinite)
            triangles[count++] = {vertexAt(std::size_t(f.corner[0])), vertexAt(std::size_t(f.corner[1])),
                                  vertexAt(std::size_t(f.corner[2]))};
    ntri = count;
    return 0;
}
