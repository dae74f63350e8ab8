// The inverse-distance grid at 10^3 and 10^4 points (power 2, 15 neighbours): the linear scan for
// the neighbours against a nanoflann k-nearest search with the L1 metric; the values are compared
// node by node first. Also the boundary samples (1,000 steps per side, each a nearest search) and the
// de-duplication of the grid's points.

#include "contours/TinSurface.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    std::fflush(stdout);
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
BENCHMARK(BM_BoundarySamples)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deduplicate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    check(1000);
    check(10000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
