// A map's cost against its outline's vertices: 5,000 marks in a 1,000 m square, the map built as
// the map commands build it (the iso-contour dialog's build, with its defaults: hatches, smoothing)
// by triangulation and by the inverse-distance grid, inside the square drawn with 4 vertices and
// with each edge split into 100 and 1,000 (400 and 4,000 vertices, the same area). The ratios to the
// 4-vertex time are printed at the end with their goals: 400 vertices at most 1.2×, 4,000 at most 2×.
// Before the map, the map forms select the marks inside the outline: that selection of 5,000 marks
// is timed too, with the outline indexed once and with the plain test per mark, at 4 to 20,000
// vertices; its goal is at most 0.01 s at 20,000 vertices (the plain test took seconds), the rest
// of the growth being the index's one pass over the vertices.

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "core/PointInPolygon.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

NcGePoint3dArray squareOutline(int perEdge)
{
    const double corners[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    NcGePoint3dArray outline;
    for (int c = 0; c < 4; ++c) {
        const double* a = corners[c];
        const double* b = corners[(c + 1) % 4];
        for (int k = 0; k < perEdge; ++k) {
            const double t = double(k) / perEdge;
            outline.append(NcGePoint3d(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, 0));
        }
    }
    return outline;
}

NcGePoint3dArray marks()
{
    std::uint32_t state = 2024;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    NcGePoint3dArray points;
    for (int i = 0; i < 5000; ++i) {
        const double x = 5 + 990 * next(), y = 5 + 990 * next();
        points.append(NcGePoint3d(x, y, 30 * std::sin(x / 170) * std::cos(y / 130) - 4 + 0.01 * (x - y)));
    }
    return points;
}

void prepareDrawing()
{
    static bool drawing = false;
    if (drawing)
        return;
    ncDocManagerPtr()->executeInApplicationContext(
        [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, NcDb::kForWrite);
    auto* layer = new NcDbLayerTableRecord;
    layer->setName(L"MAP");
    layers->add(layer);
    layer->close();
    layers->close();
    drawing = true;
}

// One map as the dialog builds it after its OK.
int buildMap(const NcGePoint3dArray& points, const NcGePoint3dArray& outline, int method)
{
    IsoContoursCmdDialog dialog;
    dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
    dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
    dialog.SetPoints(points);
    dialog.SetBounds(outline, false);
    dialog.SetLevelMapID(LevelMap::Deformation);
    dialog.PreviewBTN_Clicked();
    return dialog.hatchIds.length();
}

void BM_MapInOutline(benchmark::State& state)
{
    const int method = int(state.range(0)), vertices = int(state.range(1));
    prepareDrawing();
    const NcGePoint3dArray points = marks();
    const NcGePoint3dArray outline = squareOutline(vertices / 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildMap(points, outline, method));
}
BENCHMARK(BM_MapInOutline)
    ->Args({0, 4})->Args({0, 400})->Args({0, 4000})
    ->Args({1, 4})->Args({1, 400})->Args({1, 4000})
    ->ArgNames({"method", "vertices"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The marks a map form keeps inside the outline: the outline indexed once (1) or the plain test per
// mark (0).
void BM_MarkSelection(benchmark::State& state)
{
    const bool indexed = state.range(0) == 1;
    const int vertices = int(state.range(1));
    const NcGePoint3dArray points = marks();
    const NcGePoint3dArray outline = squareOutline(vertices / 4);
    for (auto _ : state) {
        int kept = 0;
        if (indexed) {
            const PolygonSelection inside(outline);
            for (const NcGePoint3d& p : points)
                kept += inside.contains(p.x, p.y);
        } else {
            for (const NcGePoint3d& p : points)
                kept += isPointInPolygon(NcGePoint3d(p.x, p.y, 0), outline);
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_MarkSelection)
    ->Args({1, 4})->Args({1, 400})->Args({1, 4000})->Args({1, 20000})
    ->Args({0, 4})->Args({0, 4000})->Args({0, 20000})
    ->ArgNames({"indexed", "vertices"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The console report, keeping each run's wall time per iteration by the run's name.
class WallTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // One map first, untimed: the first build in a process pays for what later ones find ready.
    prepareDrawing();
    buildMap(marks(), squareOutline(1), 0);
    WallTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (int method : {0, 1}) {
        const std::string base = "BM_MapInOutline/method:" + std::to_string(method) + "/vertices:";
        auto at = [&](int vertices) {
            const auto it = times.seconds.find(base + std::to_string(vertices) + "/iterations:3/real_time");
            return it == times.seconds.end() ? 0.0 : it->second;
        };
        const double four = at(4);
        if (four <= 0)
            continue;
        for (const auto& [vertices, goal] : {std::pair<int, double>{400, 1.2}, {4000, 2.0}}) {
            const double t = at(vertices);
            if (t <= 0)
                continue;
            const double ratio = t / four;
            std::printf("%s, %d vertices: %.2f× the 4-vertex time (goal ≤ %.1f×) %s\n", method == 0 ? "triangulation" : "inverse distance",
                        vertices, ratio, goal, ratio <= goal ? "met" : "NOT MET");
        }
    }
    auto selection = [&](int indexed, int vertices) {
        for (const auto& [name, t] : times.seconds)
            if (name.rfind("BM_MarkSelection/indexed:" + std::to_string(indexed) + "/vertices:" + std::to_string(vertices) + "/", 0) == 0)
                return t;
        return 0.0;
    };
    const double four = selection(1, 4);
    for (int vertices : {4000, 20000}) {
        const double t = selection(1, vertices);
        if (four <= 0 || t <= 0)
            continue;
        std::printf("selecting 5,000 marks, %d vertices: %.4f s, %.2f× the 4-vertex time (goal ≤ 0.01 s) %s; the plain test %.3f s\n",
                    vertices, t, t / four, t <= 0.01 ? "met" : "NOT MET", selection(0, vertices));
    }
    return 0;
}
