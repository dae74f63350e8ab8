// The surface's triangulation against CGAL's Delaunay triangulation: 10^4, 10^5 and 10^6 uniform random
// points near the origin and near (5·10^6, 6·10^6), a regular grid, rows of collinear points under
// random points, 10 % of the points repeated at one x, y with another value, two rows of marks along a
// road 5 km long and 6 m wide, points on an arc of a circle, and 99 % of the points within 1 mm of one
// spot at real projected coordinates with the rest 50 km away; at 10^4 also points on one line but
// one (CGAL's own insertion takes minutes for those at 10^6); at 10^5 and 10^6 points within 1 mm of one
// spot, clusters of 0.5 m and three sites of 30 m 20 km apart; and the same 1 mm spot with 1 % of
// the points on a ring 50 km around it, or with 5 % on a ring 5 km around it. Before timing, the triangles of every input are checked
// against CGAL's triangulation of the same vertices: the same set.
//
// The ratio compares the whole surface build (sort, removal of repeated points, triangulation) with
// CGAL's whole insertion of the same points (its own spatial sort included), several calls of each
// taken in turn: the least, the median and the largest time of each. VELKA_BENCH_INPUTS=dense,sites
// (say) checks and times only the inputs named.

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, Tds>;
// What a caller of CGAL would time: the plain triangulation, no number kept with each vertex.
using PlainDelaunay = CGAL::Delaunay_triangulation_2<K>;

enum Kind { Random, Far, Grid, Rows, Repeated, Road, Arc, Line, Dense, Clustered, Sites, SpotFar, SpotRing, SpotNearRing, Kinds };
const char* const kNames[Kinds] = {"random", "far", "grid", "rows", "repeated", "road", "arc", "line+1", "dense", "clustered", "sites", "spot+far", "spot+ring", "spot+5km"};

std::vector<TinVertex> input(Kind kind, int n)
{
    std::mt19937_64 rng(std::uint64_t(n) * 31 + unsigned(kind));
    std::vector<TinVertex> v;
    std::uniform_real_distribution<double> unit(0, 1);
    switch (kind) {
    case Grid: {
        const int side = int(std::lround(std::sqrt(double(n))));
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                v.push_back({i * 0.8, j * 0.8, double(i + j)});
        return v;
    }
    case Road:
        // Marks every few metres on both sides of a road, kilometres from the origin.
        for (int i = 0; i < n / 2; ++i) {
            const double x = 2.4e6 + 5000.0 * i / (n / 2);
            v.push_back({x, 7.1e6 + 0.3 * unit(rng), 1});
            v.push_back({x + unit(rng), 7.1e6 + 6 + 0.3 * unit(rng), 2});
        }
        return v;
    case Arc:
        for (int i = 0; i < n; ++i) {
            const double a = 3.0 * i / n;
            v.push_back({1000 * std::cos(a), 1000 * std::sin(a), a});
        }
        return v;
    case Dense: {
        // A scanner's or a repeated survey's points within 1 mm of one spot: many closer than the
        // tolerance.
        std::uniform_real_distribution<double> spot(0, 1e-3);
        for (int i = 0; i < n; ++i)
            v.push_back({512.3 + spot(rng), 734.1 + spot(rng), 20 + 100 * spot(rng)});
        return v;
    }
    case Clustered: {
        // Clusters of about 100 points, each a normal spread of 0.5 m around a centre.
        const double extent = 1000.0 * std::sqrt(n / 1e4);
        std::uniform_real_distribution<double> centre(0, extent);
        std::normal_distribution<double> spread(0, 0.5);
        for (int c = 0; int(v.size()) < n; ++c) {
            const double cx = centre(rng), cy = centre(rng);
            for (int i = 0; i < 100 && int(v.size()) < n; ++i)
                v.push_back({cx + spread(rng), cy + spread(rng), unit(rng)});
        }
        return v;
    }
    case Sites: {
        // Three sites of 30 m by 30 m, 20 km apart.
        const double cx[3] = {3.1e5, 3.3e5, 3.2e5}, cy[3] = {6.2e6, 6.2e6, 6.2e6 + 17320.5};
        std::uniform_real_distribution<double> site(0, 30);
        for (int i = 0; i < n; ++i)
            v.push_back({cx[i % 3] + site(rng), cy[i % 3] + site(rng), unit(rng)});
        return v;
    }
    case SpotFar: {
        // A survey at real projected coordinates: 99 % of the points within 1 mm by 1 mm, the rest
        // on a square kilometre 50 km away.
        std::uniform_real_distribution<double> spot(0, 1e-3), far(0, 1000);
        for (int i = 0; i < n; ++i)
            if (i % 100 == 99)
                v.push_back({6.55e6 + far(rng), 4e5 + far(rng), unit(rng)});
            else
                v.push_back({6.5e6 + spot(rng), 4e5 + spot(rng), 20 + 100 * spot(rng)});
        return v;
    }
    case SpotRing:
    case SpotNearRing: {
        // The same survey with its outliers all around it instead: 1 % of the points on a ring
        // 50 km from the spot, or 5 % on a ring 5 km from it.
        const int every = kind == SpotRing ? 100 : 20;
        const double radius = kind == SpotRing ? 5e4 : 5e3;
        std::uniform_real_distribution<double> spot(0, 1e-3), angle(0, 2 * M_PI);
        for (int i = 0; i < n; ++i)
            if (i % every == every - 1) {
                const double a = angle(rng);
                v.push_back({6.5e6 + radius * std::cos(a), 4e5 + radius * std::sin(a), unit(rng)});
            } else {
                v.push_back({6.5e6 + spot(rng), 4e5 + spot(rng), 20 + 100 * spot(rng)});
            }
        return v;
    }
    case Line:
        for (int i = 0; i < n - 1; ++i)
            v.push_back({i * 1.0, 2.0 * i, 0});
        v.push_back({n * 0.5, n * 0.5, 1});
        return v;
    default:
        break;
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

// The inputs named in VELKA_BENCH_INPUTS (names apart by commas), all without it.
bool chosen(Kind kind)
{
    const char* names = std::getenv("VELKA_BENCH_INPUTS");
    if (!names)
        return true;
    const std::string list = std::string(",") + names + ",";
    return list.find(std::string(",") + kNames[kind] + ",") != std::string::npos;
}

std::vector<int> sizesOf(Kind kind, bool quick)
{
    if (!chosen(kind))
        return {};
    if (quick || kind == Line)
        return {10000};
    if (kind == Dense || kind == Clustered || kind == Sites)
        return {100000, 1000000};
    return {10000, 100000, 1000000};
}

NcGePoint3dArray asPoints(const std::vector<TinVertex>& v)
{
    NcGePoint3dArray pts;
    for (const TinVertex& p : v)
        pts.append(NcGePoint3d(p.x, p.y, p.z));
    return pts;
}

using Face = std::array<int, 3>;

Face sorted(int a, int b, int c)
{
    Face f{a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}

// The surface's triangles and CGAL's triangulation of the surface's vertices: the same set.
bool check(Kind kind, int n)
{
    TinSurface s;
    s.points = asPoints(input(kind, n));
    s.buildTriangulation();
    std::set<Face> ours, theirs;
    for (int k = 0; k < s.triangleCount; ++k) {
        const TinTriangle& t = s.triangles[std::size_t(k)];
        ours.insert(sorted(t.p1, t.p2, t.p3));
    }
    std::vector<std::pair<K::Point_2, int>> pts;
    for (int i = 0; i < s.vertexCount; ++i)
        pts.emplace_back(K::Point_2(s.vertices[std::size_t(i)].x, s.vertices[std::size_t(i)].y), i);
    const Delaunay dt(pts.begin(), pts.end());
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
        theirs.insert(sorted(f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()));
    const bool same = ours == theirs && int(ours.size()) == s.triangleCount;
    std::printf("check %-9s n=%-8d triangles %zu, CGAL %zu: %s\n", kNames[kind], n, ours.size(), theirs.size(),
                same ? "same set" : "DIFFERENT");
    std::fflush(stdout);
    return same;
}

void BM_BuildTriangulation(benchmark::State& state)
{
    const NcGePoint3dArray pts = asPoints(input(Kind(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        TinSurface s;
        s.points = pts;
        benchmark::DoNotOptimize(s.buildTriangulation());
    }
}

void BM_Cgal(benchmark::State& state)
{
    std::vector<K::Point_2> pts;
    for (const TinVertex& p : input(Kind(state.range(0)), int(state.range(1))))
        pts.emplace_back(p.x, p.y);
    for (auto _ : state) {
        PlainDelaunay dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < Kinds; ++kind)
        for (int n : sizesOf(Kind(kind), false))
            b->Args({kind, n});
    b->Unit(benchmark::kMillisecond);
}

template <class Call>
double seconds(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least, the median and the largest of several figures.
struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const double middle = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return {v.front(), middle, v.back()};
}

// The times of several calls of the surface's whole build, of its triangulation of the prepared
// vertices alone, and of CGAL's whole insertion, taken in turn so that a change in the machine's load
// while they run weighs on them alike; and the build's time over CGAL's of each round.
struct Rounds {
    Spread build, triangulation, cgal, ratio;
};

Rounds inTurn(Kind kind, int n)
{
    const std::vector<TinVertex> points = input(kind, n);
    const NcGePoint3dArray pts = asPoints(points);
    TinSurface prepared;
    prepared.setPoints(pts);
    std::vector<TinVertex> v = prepared.vertices;
    std::vector<TinTriangle> t(std::size_t(3) * std::size_t(prepared.vertexCount));
    std::vector<K::Point_2> plane;
    for (const TinVertex& p : points)
        plane.emplace_back(p.x, p.y);
    auto buildCall = [&] {
        TinSurface s;
        s.points = pts;
        benchmark::DoNotOptimize(s.buildTriangulation());
    };
    auto triangulationCall = [&] {
        int ntri = 0;
        triangulate(prepared.vertexCount, v.data(), t.data(), ntri);
        benchmark::DoNotOptimize(ntri);
    };
    auto cgalCall = [&] {
        PlainDelaunay dt(plane.begin(), plane.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    };
    buildCall();
    triangulationCall();
    cgalCall();
    std::vector<double> build, triangulation, cgal, ratio;
    const int rounds = n >= 1000000 ? 5 : n >= 100000 ? 11 : 41;
    for (int r = 0; r < rounds; ++r) {
        build.push_back(seconds(buildCall));
        triangulation.push_back(seconds(triangulationCall));
        cgal.push_back(seconds(cgalCall));
        ratio.push_back(build.back() / cgal.back());
    }
    return {spreadOf(build), spreadOf(triangulation), spreadOf(cgal), spreadOf(ratio)};
}

BENCHMARK(BM_BuildTriangulation)->Apply(sizes);
BENCHMARK(BM_Cgal)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    const bool quick = std::getenv("VELKA_BENCH_QUICK") != nullptr;
    bool allSame = true;
    for (int kind = 0; kind < Kinds; ++kind)
        for (int n : sizesOf(Kind(kind), quick))
            allSame &= check(Kind(kind), n);
    std::printf("every input: %s\n\n", allSame ? "the same triangle set as CGAL" : "SOME TRIANGLES DIFFER FROM CGAL");
    // Both sides are timed on memory the process already holds: every block comes from the heap and
    // freed memory stays there. Otherwise the figure at 10^6 depends on which runs came before (the
    // C library gives back or keeps freed memory by the sizes it saw, and fresh pages cost the first
    // toucher). A warm-up given on the command line comes later and wins.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    std::vector<char*> args(argv, argv + argc);
    static char warmUp[] = "--benchmark_min_warmup_time=0.5";
    args.insert(args.begin() + 1, warmUp);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (!std::getenv("VELKA_BENCH_RATIOS_ONLY"))
        benchmark::RunSpecifiedBenchmarks();

    // The ratios of one run: the whole build against CGAL's whole insertion, the medians (goal at most
    // 1.2) and the least, median and largest of the rounds' ratios; and the cost per point at 10^6
    // against that at 10^5 (goal at most 1.2), for the build and for CGAL. Times in ms as least /
    // median / largest.
    std::printf("\n%-9s %8s %22s %10s %22s %7s %17s %5s %11s %10s\n", "input", "points", "build ms", "(triang.)",
                "CGAL ms", "/CGAL", "rounds' /CGAL", "goal", "build 1e6/5", "CGAL 1e6/5");
    auto three = [](const Spread& s, double scale) {
        static char text[4][64];
        static int next = 0;
        char* out = text[next++ % 4];
        std::snprintf(out, 64, "%.1f/%.1f/%.1f", s.min * scale, s.median * scale, s.max * scale);
        return out;
    };
    double worst = 0, worstGrowth = 0;
    for (int kind = 0; kind < Kinds; ++kind) {
        Rounds tenth;
        for (int n : sizesOf(Kind(kind), quick)) {
            const Rounds m = inTurn(Kind(kind), n);
            const double ratio = m.build.median / m.cgal.median;
            worst = std::max(worst, ratio);
            char rounds[32];
            std::snprintf(rounds, sizeof rounds, "%.2f/%.2f/%.2f", m.ratio.min, m.ratio.median, m.ratio.max);
            std::printf("%-9s %8d %22s %10.1f %22s %7.2f %17s %5s", kNames[kind], n, three(m.build, 1e3),
                        m.triangulation.median * 1e3, three(m.cgal, 1e3), ratio, rounds, "1.2");
            if (n == 100000)
                tenth = m;
            if (n == 1000000 && tenth.build.median > 0) {
                const double growth = (m.build.median / 1e6) / (tenth.build.median / 1e5);
                worstGrowth = std::max(worstGrowth, growth);
                std::printf(" %10.2fx %9.2fx", growth, (m.cgal.median / 1e6) / (tenth.cgal.median / 1e5));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("worst build / CGAL %.2f (goal at most 1.2); worst growth per point from 1e5 to 1e6 %.2f (goal at most 1.2)\n",
                worst, worstGrowth);
    return allSame ? 0 : 1;
}
