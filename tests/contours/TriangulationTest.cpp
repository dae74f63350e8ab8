// The sweep triangulation: the cases of its definition, and the open-slot sweep against the plain
// transcription on random points, regular grids and lattices, and rows of collinear points.

#include "contours/Triangulation.h"
#include "contours/TriangulationParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

struct Result {
    std::vector<TinTriangle> triangles;
    std::vector<TinVertex> vertices;
};

Result run(std::vector<TinVertex> points, bool plain = false)
{
    const int nv = int(points.size());
    std::qsort(points.data(), points.size(), sizeof(TinVertex), compareVertexX);
    points.resize(points.size() + 3);
    std::vector<TinTriangle> t(std::size_t(3 * nv) + 1);
    int ntri = -1;
    EXPECT_EQ(0, plain ? triangulatePlain(nv, points.data(), t.data(), ntri) : triangulate(nv, points.data(), t.data(), ntri));
    t.resize(std::size_t(std::max(ntri, 0)));
    return {t, points};
}

bool sameSlots(const std::vector<TinTriangle>& a, const std::vector<TinTriangle>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].p1 != b[i].p1 || a[i].p2 != b[i].p2 || a[i].p3 != b[i].p3)
            return false;
    return true;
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

TEST(Triangulation, OpenSlotSweepLeavesThePlainSweepsTrianglesInTheirSlots)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<std::pair<const char*, std::vector<TinVertex>>> inputs;
    std::vector<TinVertex> random, grid, rows, far;
    for (int i = 0; i < 3000; ++i)
        random.push_back({u(rng), u(rng), u(rng)});
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            grid.push_back({x * 2.5, y * 2.5, double(x * y)});
    for (int i = 0; i < 600; ++i)
        rows.push_back({u(rng), u(rng), 1});
    for (int i = 0; i < 100; ++i) {
        rows.push_back({i * 10.0, 500, 2});
        rows.push_back({250, i * 10.0, 3});
    }
    for (int i = 0; i < 2000; ++i)
        far.push_back({5e6 + u(rng), 6e6 + u(rng), 0});
    inputs = {{"random", random}, {"grid", grid}, {"rows", rows}, {"far", far}};
    for (const auto& [name, points] : inputs) {
        const Result fast = run(points), plain = run(points, true);
        EXPECT_GT(fast.triangles.size(), points.size()) << name;
        EXPECT_TRUE(sameSlots(fast.triangles, plain.triangles)) << name;
    }
}

TEST(Triangulation, LatticesKeepThePlainSweepsTrianglesInTheirSlots)
{
    // Column after column, each from its lowest row up: the order in which the sweep makes fans of thin
    // triangles. Spacings uneven, far from the origin, a few rows or columns only; rows given from
    // the top down and a lattice with a point missing are taken as scattered points.
    auto lattice = [](int columns, int rows, auto x, auto y) {
        std::vector<TinVertex> v;
        for (int c = 0; c < columns; ++c)
            for (int k = 0; k < rows; ++k)
                v.push_back({x(c), y(k), double(c * k)});
        return v;
    };
    struct Case {
        const char* name;
        std::vector<TinVertex> points;
        int rows;   // as the lattice test finds them; 0 for scattered points
    };
    std::vector<TinVertex> holed = lattice(20, 20, [](int c) { return c * 0.8; }, [](int k) { return k * 0.8; });
    holed.erase(holed.begin() + 210);
    const Case cases[] = {
        {"square", lattice(30, 30, [](int c) { return c * 0.8; }, [](int k) { return k * 0.8; }), 30},
        {"uneven", lattice(25, 35, [](int c) { return c * 1.3 + (c % 3) * 0.2; }, [](int k) { return k + (k % 4) * 0.2; }), 35},
        {"far", lattice(30, 30, [](int c) { return 5e6 + c * 0.8; }, [](int k) { return 6e6 + k * 0.8; }), 30},
        {"three rows", lattice(40, 3, [](int c) { return c * 2.0; }, [](int k) { return k * 1.5; }), 3},
        {"three columns", lattice(3, 40, [](int c) { return c * 2.0; }, [](int k) { return k * 1.5; }), 40},
        {"top down", lattice(25, 25, [](int c) { return c * 0.8; }, [](int k) { return 20 - k * 0.8; }), 0},
        {"point missing", holed, 0},
        {"flat cells", lattice(20, 20, [](int c) { return c * 0.01; }, [](int k) { return k * 5.0; }), 0},
    };
    for (const Case& c : cases) {
        std::vector<TinVertex> sorted = c.points;
        std::qsort(sorted.data(), sorted.size(), sizeof(TinVertex), compareVertexX);
        EXPECT_EQ(c.rows, triangulation::latticeRows(int(sorted.size()), sorted.data())) << c.name;
        const Result fast = run(c.points), plain = run(c.points, true);
        EXPECT_GT(fast.triangles.size(), c.points.size()) << c.name;
        EXPECT_TRUE(sameSlots(fast.triangles, plain.triangles)) << c.name;
        // The search of cavities vouches for its result itself (no recourse to the index of circles).
        sorted.resize(sorted.size() + 3);
        std::vector<TinTriangle> t(3 * c.points.size());
        int ntri = 0;
        EXPECT_TRUE(triangulation::triangulateByCavitySearch(int(c.points.size()), sorted.data(), t.data(), ntri)) << c.name;
        t.resize(std::size_t(ntri));
        EXPECT_TRUE(sameSlots(t, plain.triangles)) << c.name;
    }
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
