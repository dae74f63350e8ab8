// The inverse-distance grid at 10^3 and 10^4 points (power 2, 15 neighbours): the linear scan for
// the neighbours against a nanoflann k-nearest search with the L1 metric; the values are compared
// node by node first. Also the boundary samples (1,000 steps per side, each a nearest search) and the
// de-duplication of the grid's points.

#include "contours/TinSurface.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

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

struct Cloud {
    const NcGePoint3dArray& pts;
    std::size_t kdtree_get_point_count() const { return std::size_t(pts.length()); }
    double kdtree_get_pt(std::size_t i, std::size_t dim) const { return dim == 0 ? pts[int(i)].x : pts[int(i)].y; }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L1_Adaptor<double, Cloud>, Cloud, 2>;

// The grid with the neighbours from the tree: the same weighting as the surface's.
NcGePoint3dArray treeGrid(TinSurface& s, double power, int k)
{
    Cloud cloud{s.points};
    Tree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const NcGePoint3dArray plain = s.interpolationGrid(power, k);   // only for the node positions
    NcGePoint3dArray out;
    std::vector<unsigned> index(static_cast<std::size_t>(k));
    std::vector<double> dist(static_cast<std::size_t>(k));
    for (const NcGePoint3d& node : plain) {
        const double q[2] = {node.x, node.y};
        const std::size_t found = tree.knnSearch(q, std::size_t(k), index.data(), dist.data());
        double value = 0;
        if (found > 0 && dist[0] < TinSurface::kTolerance) {
            value = s.points[int(index[0])].z;
        } else {
            double sum = 0, weighted = 0;
            bool exact = false;
            for (std::size_t i = 0; i < found && !exact; ++i) {
                const NcGePoint3d& p = s.points[int(index[i])];
                const double d = std::hypot(node.x - p.x, node.y - p.y);
                if (d < TinSurface::kTolerance) {
                    value = p.z;
                    exact = true;
                    break;
                }
                const double w = power == 2 ? d * d : std::pow(d, power);
                sum += 1 / w;
                weighted += p.z / w;
            }
            if (!exact)
                value = sum < TinSurface::kTolerance ? s.points[int(index[0])].z : weighted / sum;
        }
        out.append(NcGePoint3d(node.x, node.y, value));
    }
    return out;
}

void check(int n)
{
    TinSurface s;
    s.setPoints(randomPoints(n));
    s.boundary = squareBoundary();
    const auto t0 = std::chrono::steady_clock::now();
    const NcGePoint3dArray plain = s.interpolationGrid(2, 15);
    const auto t1 = std::chrono::steady_clock::now();
    const NcGePoint3dArray tree = treeGrid(s, 2, 15);
    const auto t2 = std::chrono::steady_clock::now();
    int differ = 0;
    for (int i = 0; i < plain.length(); ++i)
        differ += plain[i].z != tree[i].z;
    std::printf("idw n=%d: %d nodes, %d values differ; linear scan %.3f s, k-d tree (L1) %.3f s (incl. the scan for the nodes)\n", n,
                plain.length(), differ, std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
    std::fflush(stdout);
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

BENCHMARK(BM_IdwGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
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
