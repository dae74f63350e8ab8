// The triangulation: its small cases, its triangles against CGAL's on random points, grids and
// lattices, rows of collinear points, a long thin road, an arc and a line but one point, and its
// exact tests against the rounded ones.

#include "contours/Triangulation.h"
#include "contours/TriangulationPredicates.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K, CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_with_info_2<int, K>>>;
using Face = std::array<int, 3>;

Face sorted(int a, int b, int c)
{
    Face f{a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}

struct Result {
    std::vector<TinTriangle> triangles;
    std::vector<TinVertex> vertices;
};

Result run(std::vector<TinVertex> points)
{
    const int nv = int(points.size());
    std::qsort(points.data(), points.size(), sizeof(TinVertex), compareVertexX);
    points.resize(points.size() + 3);
    std::vector<TinTriangle> t(std::size_t(3 * nv) + 1);
    int ntri = -1;
    EXPECT_EQ(0, triangulate(nv, points.data(), t.data(), ntri));
    t.resize(std::size_t(std::max(ntri, 0)));
    return {t, points};
}

TEST(Triangulation, SmallCasesOfTheSweep)
{
    struct Case {
        const char* name;
        std::vector<TinVertex> points;
        std::size_t triangles;
    };
    const Case cases[] = {
        {"three points", {{0, 0, 1}, {10, 0, 2}, {5, 8, 3}}, 1},
        {"square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 2},
        {"four on a horizontal line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0},
        {"one position", {{5, 5, 1}, {5, 5, 2}, {5, 5, 3}}, 0},
    };
    for (const Case& c : cases) {
        const Result r = run(c.points);
        EXPECT_EQ(c.triangles, r.triangles.size()) << c.name;
        const int nv = int(c.points.size());
        for (const TinTriangle& t : r.triangles)
            EXPECT_TRUE(t.p1 < nv && t.p2 < nv && t.p3 < nv) << c.name;
    }
    const Result three = run({{0, 0, 1}, {10, 0, 2}, {5, 8, 3}});
    std::set<int> used{three.triangles[0].p1, three.triangles[0].p2, three.triangles[0].p3};
    EXPECT_EQ((std::set<int>{0, 1, 2}), used);
    // The spare slots hold the super-triangle: 20 × dmax around the middle.
    EXPECT_DOUBLE_EQ(5 - 200, three.vertices[3].x);
    EXPECT_DOUBLE_EQ(4 - 10, three.vertices[3].y);
    EXPECT_DOUBLE_EQ(4 + 200, three.vertices[4].y);
    EXPECT_DOUBLE_EQ(5 + 200, three.vertices[5].x);
}

TEST(Triangulation, CircumcircleCountsThePointOnTheCircleAsInside)
{
    double xc = 7, yc = 7, r = 7;
    EXPECT_TRUE(circumCircle(10, 10, 0, 0, 10, 0, 0, 10, xc, yc, r));   // the fourth corner of the square
    EXPECT_DOUBLE_EQ(5, xc);
    EXPECT_DOUBLE_EQ(5, yc);
    EXPECT_FALSE(circumCircle(20, 20, 0, 0, 10, 0, 0, 10, xc, yc, r));
    xc = yc = r = 7;
    EXPECT_FALSE(circumCircle(1, 0, 0, 0, 5, 0, 9, 0, xc, yc, r));   // three on a horizontal line
    EXPECT_EQ(7, xc);
    EXPECT_EQ(7, r);
    // A vertex on the circumcircle of the triangle before it splits it: four cocircular points give two.
    const Result square = run({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}});
    EXPECT_EQ(2u, square.triangles.size());
}

// CGAL's Delaunay triangulation of the same vertices, as sorted corner triples.
std::set<Face> cgalFaces(const std::vector<TinVertex>& v, int nv)
{
    std::vector<std::pair<K::Point_2, int>> pts;
    for (int i = 0; i < nv; ++i)
        pts.emplace_back(K::Point_2(v[std::size_t(i)].x, v[std::size_t(i)].y), i);
    const Delaunay dt(pts.begin(), pts.end());
    std::set<Face> faces;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
        faces.insert(sorted(f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()));
    return faces;
}

TEST(Triangulation, CoversTheHullWithCgalsTrianglesWhateverTheSpread)
{
    // The enclosing triangle of the former sweep lay too near for long, thin or curved spreads: the
    // triangles at the hull went with it. Grids and lattices put four points on one circle, where
    // the diagonal follows the rule CGAL follows.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000), unit(0, 1);
    auto lattice = [](int columns, int rows, auto x, auto y) {
        std::vector<TinVertex> v;
        for (int c = 0; c < columns; ++c)
            for (int k = 0; k < rows; ++k)
                v.push_back({x(c), y(k), double(c * k)});
        return v;
    };
    std::vector<TinVertex> random, far, rows, road, arc, line, holed;
    for (int i = 0; i < 3000; ++i)
        random.push_back({u(rng), u(rng), u(rng)});
    for (int i = 0; i < 2000; ++i)
        far.push_back({5e6 + u(rng), 6e6 + u(rng), 0});
    for (int i = 0; i < 600; ++i)
        rows.push_back({u(rng), u(rng), 1});
    for (int i = 0; i < 100; ++i) {
        rows.push_back({i * 10.0, 500, 2});
        rows.push_back({250.5, i * 10.0 + 0.25, 3});
    }
    for (int i = 0; i < 1000; ++i) {   // two rows of marks along a road 5 km long, 6 m wide
        road.push_back({2.4e6 + 5.0 * i, 7.1e6 + 0.3 * unit(rng), 1});
        road.push_back({2.4e6 + 5.0 * i + unit(rng), 7.1e6 + 6 + 0.3 * unit(rng), 2});
    }
    for (int i = 0; i < 500; ++i)
        arc.push_back({1000 * std::cos(3.0 * i / 500), 1000 * std::sin(3.0 * i / 500), 0});
    for (int i = 0; i < 500; ++i)
        line.push_back({i * 1.0, 2.0 * i, 0});
    line.push_back({250, 250, 1});
    holed = lattice(20, 20, [](int c) { return c * 0.8; }, [](int k) { return k * 0.8; });
    holed.erase(holed.begin() + 210);
    struct Case {
        const char* name;
        std::vector<TinVertex> points;
    };
    const Case cases[] = {
        {"random", random},
        {"far", far},
        {"rows", rows},
        {"road", road},
        {"arc", arc},
        {"line but one", line},
        {"grid", lattice(40, 40, [](int c) { return c * 2.5; }, [](int k) { return k * 2.5; })},
        {"uneven lattice", lattice(25, 35, [](int c) { return c * 1.3 + (c % 3) * 0.2; }, [](int k) { return k + (k % 4) * 0.2; })},
        {"far lattice", lattice(30, 30, [](int c) { return 5e6 + c * 0.8; }, [](int k) { return 6e6 + k * 0.8; })},
        {"three rows", lattice(40, 3, [](int c) { return c * 2.0; }, [](int k) { return k * 1.5; })},
        {"lattice with a point missing", holed},
        {"flat cells", lattice(20, 20, [](int c) { return c * 0.01; }, [](int k) { return k * 5.0; })},
    };
    for (const Case& c : cases) {
        const Result r = run(c.points);
        const int nv = int(c.points.size());
        std::set<Face> ours;
        for (const TinTriangle& t : r.triangles) {
            ours.insert(sorted(t.p1, t.p2, t.p3));
            const TinVertex &a = r.vertices[std::size_t(t.p1)], &b = r.vertices[std::size_t(t.p2)], &d = r.vertices[std::size_t(t.p3)];
            EXPECT_GT(triangulation::orient(a.x, a.y, b.x, b.y, d.x, d.y), 0) << c.name;
        }
        EXPECT_EQ(r.triangles.size(), ours.size()) << c.name;
        EXPECT_TRUE(ours == cgalFaces(r.vertices, nv)) << c.name << ": " << ours.size() << " triangles";
    }
}

TEST(Triangulation, ExactTestsAgreeWithTheRoundedOnesWhereThoseAreSureAndDecideTies)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1000, 1000);
    int compared = 0;
    for (int k = 0; k < 20000; ++k) {
        const double p[8] = {u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
        const double o = triangulation::orient(p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_EQ(o > 0, triangulation::orientExact(p[0], p[1], p[2], p[3], p[4], p[5]) > 0);
        const double c = triangulation::inCircle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        const double e = triangulation::inCircleExact(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        EXPECT_EQ(c > 0, e > 0);
        EXPECT_EQ(c < 0, e < 0);
        // The same points moved far from the origin: the differences are no longer exact.
        const double f = triangulation::inCircleExact(p[0] + 5e6, p[1] + 6e6, p[2] + 5e6, p[3] + 6e6, p[4] + 5e6,
                                                      p[5] + 6e6, p[6] + 5e6, p[7] + 6e6);
        if (std::fabs(c) > 1e-3 * std::fabs(e) + 1) {
            EXPECT_EQ(c > 0, f > 0);
            ++compared;
        }
    }
    EXPECT_GT(compared, 10000);
    // Ties: the four corners of a cell of a grid, near and far from the origin, fine and coarse.
    struct Tie {
        double x0, y0, step;
    };
    for (const Tie& t : {Tie{0, 0, 0.8}, Tie{5e6, 6e6, 0.8}, Tie{0.1, 0.7, 1e-7}, Tie{2.4e6 + 0.1, 7.1e6 + 0.3, 2.5}}) {
        const double x0 = t.x0, y0 = t.y0, x1 = t.x0 + t.step, y1 = t.y0 + t.step;
        EXPECT_EQ(0, triangulation::inCircle(x0, y0, x1, y0, x1, y1, x0, y1)) << t.x0;
    }
    // Three points on a diagonal far from the origin, and a point off a circle by its last bit.
    const double x0 = 5e6 + 0.1, y0 = 6e6 + 0.3;
    EXPECT_EQ(0, triangulation::orient(x0, y0, x0 + 1, y0 + 1, x0 + 2, y0 + 2));
    EXPECT_LT(triangulation::inCircle(x0, y0, x0 + 4, y0, x0 + 4, y0 + 4, x0, std::nextafter(y0 + 4, 1e300)), 0);
    EXPECT_GT(triangulation::inCircle(x0, y0, x0 + 4, y0, x0 + 4, y0 + 4, x0, std::nextafter(y0 + 4, 0.0)), 0);
}

TEST(Triangulation, PointsRepeatedInPlanNeverRunPastTheTriangleArray)
{
    // Pairs at one x, y with different values make overlapping triangles; the sweep stops (-1, no
    // triangles) rather than writing beyond 3 × nv triangles.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<TinVertex> v;
    for (int i = 0; i < 400; ++i) {
        const double x = u(rng), y = u(rng);
        v.push_back({x, y, 1});
        v.push_back({x, y, 2});
    }
    const int nv = int(v.size());
    std::qsort(v.data(), v.size(), sizeof(TinVertex), compareVertexX);
    v.resize(v.size() + 3);
    std::vector<TinTriangle> t(std::size_t(3 * nv));
    int ntri = -1;
    const int rc = triangulate(nv, v.data(), t.data(), ntri);
    EXPECT_EQ(-1, rc);
    EXPECT_EQ(0, ntri);
}

} // namespace
