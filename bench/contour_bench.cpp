// A part, not a command: the level lines' tracing alone, which no command runs by itself; the maps
// that trace them are timed as a user waits for them in deformation_map_bench and temperature_map_bench.
// Tracing level lines on regular grids of 100², 200², 500² and 1000² cells (two triangles per cell,
// made directly) with the 17 levels of the deformation preset: the chaining through the index of
// segment ends against the plain rescanning chaining (compared where it finishes), the cost per
// crossing segment, and the closing step and band groups at each size.

#include "contours/ContourSet.h"
#include "contours/LevelMap.h"
#include "contours/SegmentChains.h"
#include "contours/TinSurface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// A surface of n × n cells over 1000 × 1000 units with a smooth synthetic field.
void makeGrid(TinSurface& s, int n)
{
    const double step = 1000.0 / n;
    s.vertices.clear();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double x = i * step, y = j * step;
            s.vertices.push_back({x, y, 60 * std::sin(x / 170) * std::cos(y / 130) + 0.03 * (x - y) + 0.123});
        }
    s.vertexCount = int(s.vertices.size());
    s.vertices.resize(s.vertices.size() + 3);
    s.triangles.clear();
    auto at = [n](int i, int j) { return i * (n + 1) + j; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    s.triangleCount = int(s.triangles.size());
    s.triangulated = true;
    s.points.removeAll();
    for (int k = 0; k < s.vertexCount; ++k)
        s.points.append(NcGePoint3d(s.vertices[std::size_t(k)].x, s.vertices[std::size_t(k)].y, s.vertices[std::size_t(k)].z));
    s.boundary.removeAll();
    for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})
        s.boundary.append(NcGePoint3d(x, y, 0));
}

std::vector<double> levels()
{
    const QList<double> v = LevelMap(LevelMap::Deformation).levelValues();
    return std::vector<double>(v.begin(), v.end());
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void report(int n)
{
    TinSurface s;
    makeGrid(s, n);
    std::vector<double> lv = levels();
    const auto t0 = std::chrono::steady_clock::now();
    const auto segments = s.levelSegments(lv);
    const auto t1 = std::chrono::steady_clock::now();
    const auto lines = chainSegments(segments);
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("grid %4d²: %zu segments, %zu polylines; levels %.3f s, chaining %.3f s, %.1f ns per segment", n, segments.size(),
                lines.size(), seconds(t0, t1), seconds(t1, t2), 1e9 * seconds(t0, t2) / double(std::max<std::size_t>(segments.size(), 1)));
    if (n <= 200) {
        // The segments against the visit of every triangle at every level.
        std::vector<std::pair<NcGePoint3d, NcGePoint3d>> every;
        for (double level : lv)
            for (int i = 0; i < s.triangleCount; ++i) {
                NcGePoint3d a, b;
                if (s.triangleCrossing(s.triangles[std::size_t(i)], a, b, level))
                    every.emplace_back(a, b);
            }
        bool sameSegments = every.size() == segments.size();
        for (std::size_t i = 0; sameSegments && i < every.size(); ++i)
            sameSegments = every[i].first.distanceTo(segments[i].first) == 0 && every[i].second.distanceTo(segments[i].second) == 0;
        std::printf("; %s", sameSegments ? "segments as the visit of every triangle" : "DIFFERENT segments");
        const auto p0 = std::chrono::steady_clock::now();
        const auto plain = chainSegmentsPlain(segments);
        const auto p1 = std::chrono::steady_clock::now();
        bool same = plain.size() == lines.size();
        for (std::size_t i = 0; same && i < plain.size(); ++i) {
            same = plain[i].length() == lines[i].length();
            for (int k = 0; same && k < plain[i].length(); ++k)
                same = plain[i][k].distanceTo(lines[i][k]) == 0;
        }
        std::printf("; plain chaining %.3f s, %s", seconds(p0, p1), same ? "identical polylines" : "DIFFERENT polylines");
    }
    ContourSet set(lines, s.boundary);
    set.setLevels(lv);
    set.surfacePoints = s.points;
    set.fieldValues = [&s](const std::vector<NcGePoint2d>& at) { return s.valuesAt(at); };
    const auto c0 = std::chrono::steady_clock::now();
    set.closeContours();
    const auto c1 = std::chrono::steady_clock::now();
    const auto groups = set.bandGroups();
    const auto c2 = std::chrono::steady_clock::now();
    std::printf("; closing %.3f s (%zu outlines), band groups %.3f s\n", seconds(c0, c1), set.closedContours.size(), seconds(c1, c2));
    std::fflush(stdout);
}

void BM_TraceLevelLines(benchmark::State& state)
{
    TinSurface s;
    makeGrid(s, int(state.range(0)));
    for (auto _ : state) {
        std::vector<double> lv = levels();
        benchmark::DoNotOptimize(s.traceLevelLines(lv).size());
    }
}

BENCHMARK(BM_TraceLevelLines)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int n : {100, 200, 500, 1000})
        report(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
