// The sweep triangulation against CGAL's Delaunay triangulation: 10^4, 10^5 and 10^6 uniform random
// points near the origin and near (5·10^6, 6·10^6), a regular grid, rows of collinear points under
// random points, and 10 % of the points repeated at one x, y with another value. Before timing, the
// results are checked: the sweep's triangles against CGAL's (with the super-triangle corners added
// and their faces removed), and the open-slot sweep against the plain one where that one finishes.

#include "contours/TinSurface.h"
#include "contours/Triangulation.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, Tds>;
using Face = std::array<int, 3>;

enum Kind { Random = 0, Far = 1, Grid = 2, Rows = 3, Repeated = 4 };

std::vector<TinVertex> input(Kind kind, int n)
{
    std::mt19937_64 rng(std::uint64_t(n) * 31 + unsigned(kind));
    std::vector<TinVertex> v;
    if (kind == Grid) {
        const int side = int(std::lround(std::sqrt(double(n))));
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                v.push_back({i * 0.8, j * 0.8, double(i + j)});
        return v;
    }
    const double extent = 1000.0 * std::sqrt(n / 1e4);
    const double x0 = kind == Far ? 5e6 : 0, y0 = kind == Far ? 6e6 : 0;
    std::uniform_real_distribution<double> u(0, extent);
    const int randoms = kind == Rows ? n * 8 / 10 : kind == Repeated ? n * 9 / 10 : n;
    for (int i = 0; i < randoms; ++i)
        v.push_back({x0 + u(rng), y0 + u(rng), u(rng)});
    if (kind == Rows) {
        const int perRow = (n - randoms) / 4;
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < perRow; ++i) {
                v.push_back({extent * i / perRow, extent * (0.3 + 0.4 * r), 1});   // horizontal
                v.push_back({extent * (0.3 + 0.4 * r) + 0.5, extent * i / perRow + 0.25, 2});   // vertical
            }
    }
    if (kind == Repeated)
        for (int i = 0; int(v.size()) < n; ++i)
            v.push_back({v[std::size_t(i)].x, v[std::size_t(i)].y, v[std::size_t(i)].z + 1});
    return v;
}

// The surface's own preparation (de-duplication, vertices unique in plan, sort) and the sweep.
std::vector<TinTriangle> sweep(const std::vector<TinVertex>& points, std::vector<TinVertex>& vertices, bool plain = false)
{
    NcGePoint3dArray pts;
    for (const TinVertex& p : points)
        pts.append(NcGePoint3d(p.x, p.y, p.z));
    TinSurface s;
    s.setPoints(pts);
    vertices = s.vertices;
    std::vector<TinTriangle> t(std::size_t(3) * std::size_t(s.vertexCount));
    int ntri = 0;
    if (plain)
        triangulatePlain(s.vertexCount, vertices.data(), t.data(), ntri);
    else
        triangulate(s.vertexCount, vertices.data(), t.data(), ntri);
    t.resize(std::size_t(ntri));
    return t;
}

Face sorted(int a, int b, int c)
{
    Face f{a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}

// CGAL's triangulation of the vertices and the super-triangle corners, faces touching a corner removed.
std::set<Face> cgalFaces(const std::vector<TinVertex>& vertices, int nv)
{
    std::vector<std::pair<K::Point_2, int>> pts;
    for (int i = 0; i < nv + 3; ++i)
        pts.emplace_back(K::Point_2(vertices[std::size_t(i)].x, vertices[std::size_t(i)].y), i);
    Delaunay dt(pts.begin(), pts.end());
    std::set<Face> faces;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
        const int a = f->vertex(0)->info(), b = f->vertex(1)->info(), c = f->vertex(2)->info();
        if (a < nv && b < nv && c < nv)
            faces.insert(sorted(a, b, c));
    }
    return faces;
}

void check(Kind kind, int n)
{
    const std::vector<TinVertex> points = input(kind, n);
    std::vector<TinVertex> vertices;
    const std::vector<TinTriangle> t = sweep(points, vertices);
    const int nv = int(vertices.size()) - 3;
    std::set<Face> ours;
    for (const TinTriangle& tr : t)
        ours.insert(sorted(tr.p1, tr.p2, tr.p3));
    const char* names[] = {"random", "far", "grid", "rows", "repeated"};
    if (kind == Random || kind == Far || kind == Repeated) {
        const std::set<Face> theirs = cgalFaces(vertices, nv);
        std::printf("check %-8s n=%-8d triangles %zu, CGAL %zu: %s\n", names[kind], n, ours.size(), theirs.size(),
                    ours == theirs ? "same set" : "DIFFERENT");
    } else {
        const std::set<Face> theirs = cgalFaces(vertices, nv);
        std::printf("check %-8s n=%-8d triangles %zu, CGAL %zu: counts %s\n", names[kind], n, ours.size(), theirs.size(),
                    ours.size() == theirs.size() ? "agree" : "DIFFER");
    }
    if (n <= 10000) {
        std::vector<TinVertex> plainVertices;
        const std::vector<TinTriangle> p = sweep(points, plainVertices, true);
        bool same = p.size() == t.size();
        for (std::size_t i = 0; same && i < p.size(); ++i)
            same = p[i].p1 == t[i].p1 && p[i].p2 == t[i].p2 && p[i].p3 == t[i].p3;
        std::printf("check %-8s n=%-8d against the plain sweep: %s\n", names[kind], n, same ? "same triangles in the same slots" : "DIFFERENT");
    }
    std::fflush(stdout);
}

void BM_Triangulate(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int n = int(state.range(1));
    NcGePoint3dArray pts;
    for (const TinVertex& p : input(kind, n))
        pts.append(NcGePoint3d(p.x, p.y, p.z));
    TinSurface s;
    s.setPoints(pts);
    // The arrays are the caller's (the surface's): made once, the sweep only writes into them.
    std::vector<TinVertex> v = s.vertices;
    std::vector<TinTriangle> t(std::size_t(3) * std::size_t(s.vertexCount));
    for (auto _ : state) {
        int ntri = 0;
        triangulate(s.vertexCount, v.data(), t.data(), ntri);
        benchmark::DoNotOptimize(ntri);
    }
}

void BM_BuildTriangulation(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int n = int(state.range(1));
    NcGePoint3dArray pts;
    for (const TinVertex& p : input(kind, n))
        pts.append(NcGePoint3d(p.x, p.y, p.z));
    for (auto _ : state) {
        TinSurface s;
        s.points = pts;
        benchmark::DoNotOptimize(s.buildTriangulation());
    }
}

void BM_Cgal(benchmark::State& state)
{
    const std::vector<TinVertex> v = input(Kind(state.range(0)), int(state.range(1)));
    std::vector<K::Point_2> pts;
    for (const TinVertex& p : v)
        pts.emplace_back(p.x, p.y);
    for (auto _ : state) {
        Delaunay dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int kind : {Random, Far, Grid, Rows, Repeated})
        for (int n : {10000, 100000, 1000000})
            b->Args({kind, n});
    b->Unit(benchmark::kMillisecond);
}

// The fastest of several calls of the sweep, CGAL and the surface's build, taken in turn, so that a
// change in the machine's load while they run weighs on the three alike.
struct Fastest {
    double sweep = 1e300, cgal = 1e300, build = 1e300;
};

template <class Call>
double seconds(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Fastest inTurn(Kind kind, int n)
{
    const std::vector<TinVertex> points = input(kind, n);
    NcGePoint3dArray pts;
    for (const TinVertex& p : points)
        pts.append(NcGePoint3d(p.x, p.y, p.z));
    TinSurface prepared;
    prepared.setPoints(pts);
    std::vector<TinVertex> v = prepared.vertices;
    std::vector<TinTriangle> t(std::size_t(3) * std::size_t(prepared.vertexCount));
    std::vector<K::Point_2> plane;
    for (const TinVertex& p : points)
        plane.emplace_back(p.x, p.y);
    auto sweepCall = [&] {
        int ntri = 0;
        triangulate(prepared.vertexCount, v.data(), t.data(), ntri);
        benchmark::DoNotOptimize(ntri);
    };
    auto cgalCall = [&] {
        Delaunay dt(plane.begin(), plane.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    };
    auto buildCall = [&] {
        TinSurface s;
        s.points = pts;
        benchmark::DoNotOptimize(s.buildTriangulation());
    };
    sweepCall();
    cgalCall();
    buildCall();
    Fastest f;
    const int rounds = n >= 1000000 ? 5 : n >= 100000 ? 20 : 100;
    for (int r = 0; r < rounds; ++r) {
        f.sweep = std::min(f.sweep, seconds(sweepCall));
        f.cgal = std::min(f.cgal, seconds(cgalCall));
        f.build = std::min(f.build, seconds(buildCall));
    }
    return f;
}

BENCHMARK(BM_Triangulate)->Apply(sizes);
BENCHMARK(BM_BuildTriangulation)->Apply(sizes);
BENCHMARK(BM_Cgal)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    const bool quick = std::getenv("VELKA_BENCH_QUICK") != nullptr;
    for (int kind : {Random, Far, Grid, Rows, Repeated})
        for (int n : {10000, 100000, 1000000})
            if (!quick || n <= 10000)
                check(Kind(kind), n);
    // Both sides are timed on memory the process already holds: every block comes from the heap and
    // freed memory stays there, and each side is timed after a run of its own. Otherwise the figure at
    // 10^6 depends on which runs came before (the C library gives back or keeps freed memory by the
    // sizes it saw, and fresh pages cost the first toucher): CGAL's time swung from 0.55 to 0.8 s.
    // A warm-up given on the command line comes later and wins.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    std::vector<char*> args(argv, argv + argc);
    static char warmUp[] = "--benchmark_min_warmup_time=0.5";
    args.insert(args.begin() + 1, warmUp);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();

    // The ratios of one run: the sweep against CGAL, the surface's build against the sweep alone, and
    // the sweep's cost per point at 10^6 against that at 10^5. The runs above show each side on its own;
    // the ratios come from the three taken in turn.
    std::printf("\n%-9s %9s %10s %10s %8s %10s %8s %13s\n", "input", "points", "sweep ms", "CGAL ms", "/CGAL", "build ms",
                "/sweep", "per point 1e6");
    const char* names[] = {"random", "far", "grid", "rows", "repeated"};
    for (int kind : {Random, Far, Grid, Rows, Repeated}) {
        double tenth = 0;
        for (int n : {10000, 100000, 1000000}) {
            if (quick && n > 10000)
                continue;
            const Fastest f = inTurn(Kind(kind), n);
            std::printf("%-9s %9d %10.1f %10.1f %8.2f %10.1f %8.2f", names[kind], n, f.sweep * 1e3, f.cgal * 1e3,
                        f.sweep / f.cgal, f.build * 1e3, f.build / f.sweep);
            if (n == 100000)
                tenth = f.sweep;
            if (n == 1000000 && tenth > 0)
                std::printf(" %12.2fx", (f.sweep / 1e6) / (tenth / 1e5));
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("goals: sweep at most 1.5 x CGAL (random), at most 2 x (grid); build at most 1.5 x the sweep; "
                "cost per point at 1e6 within 1.3 x that at 1e5\n");
    return 0;
}
