// The inverse-distance grid at 10^3 and 10^4 points (power 2, 15 neighbours): the linear scan for
// the neighbours against a nanoflann k-nearest search with the L1 metric; the values are compared
// node by node first. The surface's grid is also set against a plain one: a nanoflann tree over the
// packed x, y of the points, every node of the square taken, the same weighting; its values must be
// the surface's, and the ratio of the times is printed at the end. Also the boundary samples (1,000
// steps per side, each a nearest search) and the de-duplication of the grid's points.

#include "common/BenchTimes.h"
#include "contours/PlanKdTree.h"
#include "contours/TinSurface.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <cstdio>
#include <random>

namespace {

NcGePoint3dArray randomPoints(int n)
{
    std::mt19937_64 rng{std::uint64_t(n)};
    std::uniform_real_distribution<double> u(0, 1000);
    NcGePoint3dArray pts;
    for (int i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        pts.append(NcGePoint3d(x, y, std::sin(x / 90) * 20 + std::cos(y / 70) * 15));
    }
    return pts;
}

NcGePoint3dArray squareBoundary()
{
    NcGePoint3dArray b;
    for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})
        b.append(NcGePoint3d(x, y, 0));
    return b;
}

// The plain grid: nodes of the square's box with the surface's step, neighbours from a tree over
// packed x, y, the weighting of the surface written out.
std::vector<double> plainGrid(const NcGePoint3dArray& points, double power, std::size_t k)
{
    const PackedPlan cloud = packedPlan(points);
    std::vector<double> z;
    for (const NcGePoint3d& p : points)
        z.push_back(p.z);
    PackedManhattanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const double m = 1000, step = std::min(m / 50, 0.2 * m / std::sqrt(double(points.length())));
    std::vector<unsigned> index(k);
    std::vector<double> distance(k);
    std::vector<double> values;
    for (double x = 0; x <= m; x += step)
        for (double y = 0; y <= m; y += step) {
            const double query[2] = {x, y};
            const std::size_t found = tree.knnSearch(query, k, index.data(), distance.data());
            double value;
            if (distance[0] < TinSurface::kTolerance) {
                value = z[index[0]];
            } else {
                double sum = 0, weighted = 0;
                value = std::nan("");
                for (std::size_t j = 0; j < found && std::isnan(value); ++j) {
                    const double dx = x - cloud.xy[2 * index[j]], dy = y - cloud.xy[2 * index[j] + 1];
                    const double d = std::sqrt(dx * dx + dy * dy);
                    if (d < TinSurface::kTolerance)
                        value = z[index[j]];
                    const double w = power == 2 ? d * d : std::pow(d, power);
                    sum += 1 / w;
                    weighted += z[index[j]] / w;
                }
                if (std::isnan(value))
                    value = sum < TinSurface::kTolerance ? z[index[0]] : weighted / sum;
            }
            values.push_back(value);
        }
    return values;
}

void check(int n)
{
    TinSurface s;
    s.setPoints(randomPoints(n));
    s.boundary = squareBoundary();
    const auto t0 = std::chrono::steady_clock::now();
    const NcGePoint3dArray plain = s.interpolationGridByScan(2, 15);
    const auto t1 = std::chrono::steady_clock::now();
    const NcGePoint3dArray tree = s.interpolationGrid(2, 15);
    const auto t2 = std::chrono::steady_clock::now();
    int differ = 0;
    for (int i = 0; i < plain.length(); ++i)
        differ += plain[i].z != tree[i].z;
    const double scan = std::chrono::duration<double>(t1 - t0).count(), treeTime = std::chrono::duration<double>(t2 - t1).count();
    std::printf("idw n=%d: %d nodes, %d values differ; linear scan %.3f s (less one tree grid for the nodes), k-d tree (L1) %.3f s, "
                "%.0f times faster\n",
                n, plain.length(), differ, scan - treeTime, treeTime, (scan - treeTime) / treeTime);
    const std::vector<double> plain2 = plainGrid(s.points, 2, 15);
    int differFromPlain = plain2.size() == std::size_t(tree.length()) ? 0 : -1;
    for (int i = 0; differFromPlain >= 0 && i < tree.length(); ++i)
        differFromPlain += plain2[std::size_t(i)] != tree[i].z;
    std::printf("idw n=%d: the plain grid has %zu nodes; %d values differ from the surface's (-1: other nodes)\n", n,
                plain2.size(), differFromPlain);
    std::fflush(stdout);
}

void BM_IdwGridPlain(benchmark::State& state)
{
    const NcGePoint3dArray pts = randomPoints(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainGrid(pts, 2, 15).size());
}

void BM_IdwGridByScan(benchmark::State& state)
{
    TinSurface s;
    s.setPoints(randomPoints(int(state.range(0))));
    s.boundary = squareBoundary();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.interpolationGridByScan(2, 15).length());
}

void BM_IdwGrid(benchmark::State& state)
{
    TinSurface s;
    s.setPoints(randomPoints(int(state.range(0))));
    s.boundary = squareBoundary();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.interpolationGrid(2, 15).length());
}

void BM_BoundarySamples(benchmark::State& state)
{
    const NcGePoint3dArray pts = randomPoints(int(state.range(0)));
    for (auto _ : state) {
        TinSurface s;
        s.setPoints(pts);
        s.boundary = squareBoundary();
        benchmark::DoNotOptimize(s.addBoundarySamples());
    }
}

void BM_Deduplicate(benchmark::State& state)
{
    TinSurface s;
    s.setPoints(randomPoints(int(state.range(0))));
    s.boundary = squareBoundary();
    NcGePoint3dArray all = s.points;
    for (const NcGePoint3d& node : s.interpolationGrid(2, 15))
        all.append(node);
    state.counters["points"] = all.length();
    for (auto _ : state) {
        TinSurface d;
        d.points = all;
        benchmark::DoNotOptimize(d.prepareVertices());
    }
}

BENCHMARK(BM_IdwGridByScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IdwGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdwGridPlain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundarySamples)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deduplicate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // VELKA_BENCH_QUICK leaves out the comparison with the linear scan at 10^4 points (half a minute).
    check(1000);
    if (!std::getenv("VELKA_BENCH_QUICK"))
        check(10000);
    benchmark::Initialize(&argc, argv);
    BenchTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (int n : {1000, 10000}) {
        const double ours = times.seconds("BM_IdwGrid/" + std::to_string(n)), plain = times.seconds("BM_IdwGridPlain/" + std::to_string(n));
        if (ours > 0 && plain > 0)
            std::printf("idw n=%d: the surface's grid takes %.2f times the plain grid's time (goal: at most 1.2)\n", n, ours / plain);
    }
    return 0;
}
