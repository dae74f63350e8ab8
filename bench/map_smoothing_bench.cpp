// The smoothing of a plan map's iso-lines at what the form offers (10 points a span, its default, to
// 1,000, its maximum), on the maps where it used to cost minutes and gigabytes: 1,000 marks along a
// curved road 1.6 km long and 20 m wide, a rectangle of 110 × 80 m with 150 marks, and 2,000 marks
// over 300 × 200 m. Each case reports the whole build (surface, lines, smoothing, bands, hatches)
// and the save of the drawing, with its seconds, its peak resident memory above what the process held
// before it, the vertices of the hatches drawn and the size of the saved drawing. Goal: under 10 s and 200 MB at every value.

#include "common/ProcStatus.h"
#include "context/ContextFixture.h"
#include "contours/LevelMap.h"
#include "support/HostDocument.h"
#include "support/PlanMapBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

struct Site {
    PlanLoop outline;
    NcGePoint3dArray marks;
};

// The road: its centre line turns through a quarter circle of radius 1,020 m (1.6 km), 20 m wide;
// the marks lie along it in five rows, a settlement bowl and a tilt over them.
Site road()
{
    Site s;
    const double radius = 1020, width = 20, sweep = 1600 / radius;
    const int pieces = 200;
    for (int k = 0; k <= pieces; ++k) {
        const double a = sweep * k / pieces;
        s.outline.push_back({2000 + (radius - width / 2) * std::cos(a), 2000 + (radius - width / 2) * std::sin(a)});
    }
    for (int k = pieces; k >= 0; --k) {
        const double a = sweep * k / pieces;
        s.outline.push_back({2000 + (radius + width / 2) * std::cos(a), 2000 + (radius + width / 2) * std::sin(a)});
    }
    for (int i = 0; i < 1000; ++i) {
        const double along = (i / 5 + 0.5) / 200.0, across = (i % 5 - 2) * 4.0;
        const double a = sweep * along, r = radius + across;
        const double z = -6 * std::exp(-std::pow((along - 0.6) / 0.1, 2)) + 3 * along + 0.2 * across;
        s.marks.append(NcGePoint3d(2000 + r * std::cos(a), 2000 + r * std::sin(a), z));
    }
    return s;
}

// A rectangle with marks at pseudo-random places (a fixed sequence) over a bowl and a tilt, with noise.
Site rectangle(double w, double h, int marks)
{
    Site s;
    s.outline = {{100, 100}, {100 + w, 100}, {100 + w, 100 + h}, {100, 100 + h}};
    std::uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < marks; ++i) {
        const double u = next() * w, v = next() * h;
        // Measured settlements scatter: a few millimetres of noise over the field.
        const double z = -15 + 30 * u / w - 12 * std::exp(-(std::pow(u - 0.6 * w, 2) + std::pow(v - 0.4 * h, 2)) / (2 * std::pow(0.15 * w, 2)))
                         + 8 * (next() - 0.5);
        s.marks.append(NcGePoint3d(100 + u, 100 + v, z));
    }
    return s;
}

long resetPeak()
{
    resetPeakResident();
    return procStatusKb("VmRSS");
}

void BM_SmoothedMap(benchmark::State& state, Site (*make)())
{
    ModuleContextGuard guard;
    guard.ctx.Connection = nullptr;
    guard.ctx.Connected = false;
    HostDocument drawing;
    drawing.addLayer(L"MAP");
    const Site site = make();
    const int perSpan = int(state.range(0));
    double seconds = 0, peakMb = 0, vertices = 0, fileMb = 0;
    const QString saved = QDir(QDir::tempPath()).filePath(QStringLiteral("map_smoothing_bench.dxf"));
    for (auto _ : state) {
        const long before = resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        const BuiltMap map = buildPlanMap(site.marks, LevelMap::Deformation, 0, site.outline, QString(), true, saved, perSpan);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peakMb = std::max(peakMb, (procStatusKb("VmHWM") - before) / 1024.0);
        fileMb = QFileInfo(saved).size() / 1048576.0;
        QFile::remove(saved);
        vertices = 0;
        for (const MapHatch& h : map.hatches)
            for (const PlanLoop& loop : h.loops)
                vertices += double(loop.size());
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["peak_MB"] = peakMb;
    state.counters["hatch_vertices"] = vertices;
    state.counters["drawing_MB"] = fileMb;
}

Site roadSite() { return road(); }
Site rectangle150() { return rectangle(110, 80, 150); }
Site rectangle2000() { return rectangle(300, 200, 2000); }

BENCHMARK_CAPTURE(BM_SmoothedMap, road_1000_marks, roadSite)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SmoothedMap, rectangle_150_marks, rectangle150)->Arg(10)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SmoothedMap, rectangle_2000_marks, rectangle2000)->Arg(10)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
