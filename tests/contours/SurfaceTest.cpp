// The triangulated surface: de-duplication, vertices unique in plan, inverse-distance values, the
// grid, trimming, outer edges, level moves and tracing.

#include "contours/SegmentChains.h"
#include "contours/TinSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

NcGePoint3dArray pts(std::initializer_list<NcGePoint3d> list)
{
    NcGePoint3dArray a;
    for (const auto& p : list)
        a.append(p);
    return a;
}

TEST(Surface, DuplicatesGoButPointsAtOneSpotWithOtherValuesStayOutOfTheVertices)
{
    TinSurface s;
    s.setPoints(pts({{0, 0, 1}, {5e-7, 0, 1}, {10, 0, 1}, {0, 10, 1}}));
    EXPECT_EQ(3, s.points.length());
    EXPECT_EQ(3, s.vertexCount);
    s.setPoints(pts({{0, 0, 1}, {5e-7, 0, 2}, {10, 0, 1}, {0, 10, 1}}));
    EXPECT_EQ(4, s.points.length());   // three-dimensional: both stay among the points
    EXPECT_EQ(3, s.vertexCount);       // but only the first becomes a vertex
    EXPECT_EQ(4, s.loadedPoints.length());
    EXPECT_EQ(0, s.triangleCount);
    ASSERT_TRUE(s.buildTriangulation());
    EXPECT_EQ(1, s.triangleCount);
    // A grid node on a corner sampled twice no longer breaks the triangulation.
    NcGePoint3dArray many;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 300; ++i) {
        const double x = u(rng), y = u(rng);
        many.append(NcGePoint3d(x, y, 1));
        many.append(NcGePoint3d(x, y, 2));
    }
    s.setPoints(many);
    EXPECT_TRUE(s.buildTriangulation());
    EXPECT_GT(s.triangleCount, 500);
}

TEST(Surface, InverseDistanceValues)
{
    TinSurface s;
    s.setPoints(pts({{0, 0, 10}, {100, 0, 20}, {0, 100, 30}, {100, 100, 40}}));
    EXPECT_EQ(20, s.idwValue(NcGePoint3d(100, 0, 0), 2, 15));
    EXPECT_DOUBLE_EQ(25, s.idwValue(NcGePoint3d(50, 50, 0), 2, 15));
    // Fifteen neighbours all farther than 3873 units: the weights sum below 1e-6, the nearest wins.
    NcGePoint3dArray far;
    for (int i = 0; i < 15; ++i)
        far.append(NcGePoint3d(3880 + i, 0, i));
    s.setPoints(far);
    EXPECT_EQ(0, s.idwValue(NcGePoint3d(0, 0, 0), 2, 15));
    TinSurface empty;
    EXPECT_EQ(0, empty.idwValue(NcGePoint3d(0, 0, 0), 2, 15));
}

TEST(Surface, LevelsMoveOffSampleValues)
{
    TinSurface s;
    s.setPoints(pts({{0, 0, 5.0}, {1, 0, 0}, {0, 1, -3}, {2, 2, 7}}));
    const std::pair<double, double> cases[] = {{5.0, 4.999}, {0, -0.001}, {-3, -3.001}, {1, 1}};
    for (const auto& [level, moved] : cases)
        EXPECT_NEAR(moved, s.levelOffSamples(level), 1e-12) << level;
    // Samples at 0, 0.001 and 0.002 keep a level moving; it stops after 1,000 moves.
    s.setPoints(pts({{0, 0, 0}, {1, 0, 0.001}, {0, 1, 0.002}, {3, 3, 9}}));
    const double level = s.levelOffSamples(0.001);
    EXPECT_TRUE(std::isfinite(level));
}

TEST(Surface, GridStepAndTrimming)
{
    TinSurface s;
    NcGePoint3dArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.append(NcGePoint3d(5 + (i % 4) * 25, 5 + (i / 4) * 10, i));
    s.setPoints(sixteen);
    s.boundary = pts({{0, 0, 0}, {100, 0, 0}, {100, 40, 0}, {0, 40, 0}});
    const NcGePoint3dArray grid = s.interpolationGrid(2, 15);
    ASSERT_GT(grid.length(), 2);
    // From the outline's area, not its box: min(√4000 / 50, 0.2 × √4000 / 4), the same turned.
    EXPECT_NEAR(std::sqrt(4000.0) / 50, grid[1].y - grid[0].y, 1e-9);
    const double c = std::cos(23 * M_PI / 180), n = std::sin(23 * M_PI / 180);
    EXPECT_NEAR(surfaceSpacing(s.boundary, 16),
                surfaceSpacing(pts({{0, 0, 0}, {100 * c, 100 * n, 0}, {100 * c - 40 * n, 100 * n + 40 * c, 0}, {-40 * n, 40 * c, 0}}), 16),
                1e-9);

    // Trimming: nothing without a boundary; a concave boundary drops the triangle in its notch.
    s.setPoints(pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 1}}));
    ASSERT_TRUE(s.buildTriangulation());
    s.boundary.removeAll();
    EXPECT_TRUE(s.trimmedTriangles().empty());
    s.boundary = pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(std::size_t(s.triangleCount), s.trimmedTriangles().size());
    s.boundary = pts({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(std::size_t(s.triangleCount - 1), s.trimmedTriangles().size());
}

TEST(Surface, OuterEdgesOfASquareAndOfTwoSeparateGroups)
{
    TinSurface s;
    s.setPoints(pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
    ASSERT_TRUE(s.buildTriangulation());
    ASSERT_TRUE(s.boundaryFromOuterEdges());
    ASSERT_EQ(4, s.boundary.length());
    for (int i = 0; i < 4; ++i)   // neighbours along the chain are sides of the square
        EXPECT_NEAR(10, s.boundary[i].distanceTo(s.boundary[(i + 1) % 4]), 1e-9) << i;
    // Two groups far apart: the chain stops at the end of one outline.
    TinSurface two;
    two.setPoints(pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {100, 100, 0}, {101, 100, 0}, {100, 101, 0}, {50, 49.9, 0}}));
    ASSERT_TRUE(two.buildTriangulation());
    EXPECT_TRUE(two.boundaryFromOuterEdges());
    EXPECT_GE(two.boundary.length(), 3);
    EXPECT_FALSE(two.boundaryFromOuterEdges());   // a boundary is there now
}

// The sorted de-duplication keeps the same points, the same vertices, in the same order, as the
// comparison through a hash of cells.
void expectSameAsCellHash(const NcGePoint3dArray& input)
{
    TinSurface sorted, hashed;
    sorted.points = input;
    hashed.points = input;
    ASSERT_TRUE(sorted.prepareVertices());
    ASSERT_TRUE(hashed.prepareVerticesByHash());
    ASSERT_EQ(hashed.points.length(), sorted.points.length());
    for (int i = 0; i < hashed.points.length(); ++i)
        EXPECT_TRUE(hashed.points[i] == sorted.points[i]) << i;
    ASSERT_EQ(hashed.vertexCount, sorted.vertexCount);
    EXPECT_LT(sorted.vertexCount, sorted.points.length());
    for (int i = 0; i < sorted.vertexCount; ++i) {
        const TinVertex &a = hashed.vertices[std::size_t(i)], &b = sorted.vertices[std::size_t(i)];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << i;
    }
}

TEST(Surface, SortedDeduplicationKeepsWhatTheCellHashKept)
{
    // Repeats, other values at one spot, chains of points each within the tolerance of the next,
    // columns of equal x and positions on cell borders.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 50);
    NcGePoint3dArray input;
    for (int i = 0; i < 400; ++i) {
        const double x = std::floor(u(rng)) * 0.5, y = u(rng), z = std::floor(u(rng) / 10);
        input.append(NcGePoint3d(x, y, z));
        if (i % 3 == 0)
            input.append(NcGePoint3d(x, y, z));   // repeated
        if (i % 5 == 0)
            input.append(NcGePoint3d(x, y, z + 1));   // another value at the same spot
        if (i % 7 == 0)
            for (int k = 1; k <= 3; ++k)
                input.append(NcGePoint3d(x + k * 6e-7, y - k * 4e-7, z));   // a chain
        if (i % 11 == 0)
            input.append(NcGePoint3d(1e-5 * std::round(x / 1e-5) + 1e-5, y + 3e-7, z));
    }
    {
        SCOPED_TRACE("scattered");
        expectSameAsCellHash(input);
    }
    // Thousands of points within a few tolerances of each other, some repeated with another value.
    const double t = TinSurface::kTolerance;
    std::uniform_real_distribution<double> near(0, 30 * t);
    NcGePoint3dArray dense;
    for (int i = 0; i < 6000; ++i) {
        const NcGePoint3d p(100 + near(rng), 200 + near(rng), std::floor(near(rng) / (3 * t)) * 0.4 * t);
        dense.append(p);
        if (i % 4 == 0)
            dense.append(NcGePoint3d(p.x, p.y, p.z + 1));
    }
    {
        SCOPED_TRACE("dense");
        expectSameAsCellHash(dense);
    }
    // Many values stacked at each of a few spots (a cell's list grows past what points kept apart in
    // plan fill), a long diagonal chain (its box would hold too many cells), a cloud a million
    // kilometres out (beyond the narrow cells' reach), one of a spread near the tolerance, and tens of
    // thousands of points a tolerance or so apart, some repeated, some with values near each other
    // (merged along the cells rather than in the points' order).
    NcGePoint3dArray stacked, chain, far, cloud, spread, zeros;
    for (int i = 0; i < 6000; ++i) {
        // x of both signs of zero sorts as one x, in the points' order.
        zeros.append(NcGePoint3d(i % 3 == 0 ? -0.0 : i % 3 == 1 ? 0.0 : i * 1e-3, i * 0.01, i % 7));
        if (i % 100 == 0)
            zeros.append(NcGePoint3d(i % 2 ? -0.0 : 0.0, i * 0.01 + 0.2 * t, 9));
    }
    std::uniform_real_distribution<double> wide(0, 160 * t);
    for (int i = 0; i < 24000; ++i) {
        const NcGePoint3d p(300 + wide(rng), 400 + wide(rng), std::floor(wide(rng) / (20 * t)) * 0.5 * t);
        spread.append(p);
        if (i % 10 == 0)
            spread.append(p);
        if (i % 7 == 0)
            spread.append(NcGePoint3d(p.x + 0.3 * t, p.y, p.z + 0.6 * t));
    }
    for (int i = 0; i < 3000; ++i) {
        const NcGePoint3d spot(7 + (i % 3) * 0.4 * t, 9 + (i % 5) * 0.3 * t, 0);
        stacked.append(NcGePoint3d(spot.x, spot.y, (i % 400) * 0.7 * t));
        chain.append(NcGePoint3d(3 + i * 0.45 * t, 4 + i * 0.45 * t, (i % 3) * 0.5 * t));
        far.append(NcGePoint3d(1e9 + near(rng), -1e9 + near(rng), std::floor(near(rng) / (3 * t)) * 0.4 * t));
        cloud.append(NcGePoint3d(50 + near(rng) / 10, 60 + near(rng) / 10, std::floor(near(rng) / (3 * t)) * t));
    }
    for (const auto& [name, input] : {std::pair{"stacked", stacked}, {"chain", chain}, {"far", far}, {"cloud", cloud}, {"spread", spread}, {"zeros", zeros}}) {
        SCOPED_TRACE(name);
        expectSameAsCellHash(input);
    }
}

TEST(Surface, NearPointsMergeByTheFirstKeptPoint)
{
    // Which points stay (an earlier kept point within the tolerance in space removes a point) and
    // which of them become vertices (an earlier vertex within the tolerance in plan keeps a point out).
    const double t = TinSurface::kTolerance;
    struct Case {
        const char* name;
        std::vector<NcGePoint3d> points;
        std::vector<int> kept, vertices;
    };
    const std::vector<Case> cases = {
        {"exact duplicates", {{1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {1, 1, 1}}, {0, 2}, {0, 2}},
        {"another value at one spot", {{1, 1, 1}, {1, 1, 2}, {1, 1, 1}}, {0, 1}, {0}},
        {"across a cell border in x", {{4 * t - 0.3 * t, 0, 0}, {4 * t + 0.3 * t, 0, 0}}, {0}, {0}},
        {"across a cell border in y", {{0, -0.4 * t, 0}, {0, 0.4 * t, 0}}, {0}, {0}},
        {"across a corner of cells", {{2 * t + 0.3 * t, 2 * t + 0.3 * t, 0}, {2 * t - 0.3 * t, 2 * t - 0.3 * t, 0}},
         {0}, {0}},
        {"just beyond the tolerance", {{0, 0, 0}, {1.01 * t, 0, 0}, {0, 1.01 * t, 0}}, {0, 1, 2}, {0, 2, 1}},
        {"within the tolerance in plan, not in value", {{0, 0, 0}, {0.6 * t, 0, 0.9 * t}, {0.6 * t, 0, 5}},
         {0, 1, 2}, {0}},
        {"a chain longer than the tolerance",
         {{0, 0, 0}, {0.6 * t, 0, 0}, {1.2 * t, 0, 0}, {1.8 * t, 0, 0}, {2.4 * t, 0, 0}},
         {0, 2, 4}, {0, 2, 4}},
        {"a chain taken from its far end", {{2.4 * t, 7, 0}, {1.8 * t, 7, 0}, {1.2 * t, 7, 0}, {0.6 * t, 7, 0}, {0, 7, 0}},
         {0, 2, 4}, {4, 2, 0}},
        {"a diagonal chain", {{5, 5, 0}, {5 + 0.5 * t, 5 + 0.5 * t, 0}, {5 + t, 5 + t, 0}}, {0, 2}, {0, 2}},
        {"far from the origin", {{2.4e6, 7.1e6, 3}, {2.4e6 + 0.5 * t, 7.1e6, 3}, {-2.4e6, -7.1e6, 3}}, {0, 2}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NcGePoint3dArray input;
        for (const NcGePoint3d& p : c.points)
            input.append(p);
        TinSurface s;
        s.points = input;
        ASSERT_TRUE(s.prepareVertices());
        ASSERT_EQ(int(c.kept.size()), s.points.length());
        for (std::size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_TRUE(s.points[int(k)] == input[c.kept[k]]) << k;
        ASSERT_EQ(int(c.vertices.size()), s.vertexCount);
        for (std::size_t k = 0; k < c.vertices.size(); ++k) {
            const TinVertex& v = s.vertices[k];
            const NcGePoint3d& p = input[c.vertices[k]];
            EXPECT_TRUE(v.x == p.x && v.y == p.y && v.z == p.z) << k;
        }
    }
}

TEST(Surface, PointInPolygon)
{
    const NcGePoint3dArray square = pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_TRUE(isInsideBoundary(NcGePoint3d(4, 5, 0), square));
    EXPECT_TRUE(isInsideBoundary(NcGePoint3d(10, 5, 0), square));   // on an edge
    EXPECT_TRUE(isInsideBoundary(NcGePoint3d(0, 0, 0), square));    // at a corner
    EXPECT_FALSE(isInsideBoundary(NcGePoint3d(15, 5, 0), square));
    EXPECT_FALSE(isInsideBoundary(NcGePoint3d(5, 5, 0), NcGePoint3dArray()));
    // Positions whose diagonal passes through a corner: the corner's two edges count as one crossing
    // where the outline passes the diagonal, as none where it only touches it.
    const NcGePoint3dArray notched = pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 5, 0}, {0, 10, 0}});
    const struct {
        NcGePoint3d at;
        const NcGePoint3dArray& polygon;
        bool inside;
    } diagonal[] = {
        {{5, 5, 0}, square, true},    {{1, 1, 0}, square, true},     {{-2, -2, 0}, square, false},
        {{-3, 7, 0}, square, false},  {{2, 2, 0}, notched, true},    {{7, 3, 0}, notched, true},
        {{-2, 8, 0}, notched, false}, {{5, 6, 0}, notched, false},
    };
    for (const auto& c : diagonal)
        EXPECT_EQ(c.inside, isInsideBoundary(c.at, c.polygon)) << c.at.x << ", " << c.at.y;
}

TEST(Surface, TracingChainsSegmentsLikeThePlainScan)
{
    // A cone sampled on a grid: every level gives closed rings; the chaining with its index of ends
    // gives the same polylines as the plain scan.
    TinSurface s;
    NcGePoint3dArray grid;
    for (int x = 0; x <= 30; ++x)
        for (int y = 0; y <= 30; ++y)
            grid.append(NcGePoint3d(x, y, 20 - std::hypot(x - 15.2, y - 14.7) + 0.3 * std::sin(x * 0.7)));
    s.setPoints(grid);
    ASSERT_TRUE(s.buildTriangulation());
    std::vector<double> levels{0, 5, 10, 15};
    const auto segments = s.levelSegments(levels);
    const auto fast = chainSegments(segments), plain = chainSegmentsPlain(segments);
    ASSERT_EQ(plain.size(), fast.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i].length(), fast[i].length()) << i;
        for (int k = 0; k < plain[i].length(); ++k)
            EXPECT_TRUE(plain[i][k].distanceTo(fast[i][k]) == 0) << i << " " << k;
    }
    std::vector<double> again{0, 5, 10, 15};
    EXPECT_EQ(fast.size(), s.traceLevelLines(again).size());
    EXPECT_GT(s.levelCrossingPoints(10).length(), 10);
}

} // namespace
