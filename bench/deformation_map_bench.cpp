// The deformation map form's reload (marks and both elevations) with 1,000 and 10,000 marks in one
// position and two cycles; the settlement profile's marks with 10,000 marks in its box; and the
// whole map of 1,000 marks inside a position contour of 20 vertices, from the form's points to
// the drawn and grouped hatches, with its stages.
//
// Then the command as a user waits for it: VELKA_DEFORMATION_MAP run by the real host with the
// dialog's defaults on the drawn position of 10,000 and 100,000 marks (a bowl 120 mm deep, see
// common/BowlPosition.h; every mark drawn, so the map backs each mark that lies on a band), beside
// its peer, GDAL's grid and contour of the same marks (gdal_grid of the settlements by linear
// interpolation, a node per mark, then gdal_contour's polygons at the map's levels; Debian:
// gdal-bin). The command's time is that of a host that loads the position and maps it less that of
// one that only loads it; the three runs go in turn, their order turned every round, and each figure
// is the median of the rounds. Printed: the ratio to GDAL at each size (goal: <= 0.7 at 100,000 and
// a million marks) and the growth from each size to the next (goal: <= 12 from 10,000 to 100,000).
//   scripts/bench deformation_map_bench                 the parts, then the command at 10^4 and 10^5
//   scripts/bench deformation_map_bench SIZE...         the command alone at those sizes
//   scripts/bench deformation_map_bench --benchmark_... the parts alone
// VELKA_BENCH_ROUNDS sets the rounds (3). With VELKA_BENCH_MAPS set to a folder, each size's map is
// also saved there as map-SIZE.dxf (one more host run, not timed); with VELKA_BENCH_PROFILE set to a
// folder, one more run of the map is recorded there by perf (Debian: linux-perf) as map-SIZE.data.

#include "common/BenchRequireDb.h"
#include "common/BowlPosition.h"
#include "common/GdalMapPeer.h"
#include "common/HostRuns.h"
#include "contours/ContourOutput.h"
#include "contours/ContourSet.h"
#include "contours/LevelMap.h"
#include "contours/TinSurface.h"
#include "core/ProjectContext.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/BenchPosition.h"
#include "hostui/HostMemorySteps.h"
#include "support/ContextConnection.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// n marks of position 1 on a square grid of 1 m over [0, side]², elevations in cycles 1 and 2.
struct BenchDatabase
{
    TestDatabase db;
    bool ok = false;

    explicit BenchDatabase(int n)
    {
        const int side = int(std::ceil(std::sqrt(double(n))));
        insertBenchPosition(db);
        db.exec(QStringLiteral(
            "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) overriding system value"
            "  select i, 'М' || i, 'dm', 'exist', 1, (i - 1) % %2, (i - 1) / %2 from generate_series(1, %1) i;"
            "insert into dm_meas (element_id, cycle_id, meas) select i, 1, 100 from generate_series(1, %1) i;"
            "insert into dm_meas (element_id, cycle_id, meas)"
            "  select i, 2, 100 - 0.01 * sin(i) from generate_series(1, %1) i;"
            "analyze;").arg(n).arg(side));
        ProjectContext& ctx = projectContext();
        ok = connectContext(ctx, db, 1, 1) && ctx.loadCycles();
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 2;
    }
    ~BenchDatabase() { disconnectContext(projectContext()); }
};

void BM_MapReload(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int n = int(state.range(0));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    DeformationMapForm form;
    if (form.samples().size() != n) {
        state.SkipWithError("wrong number of marks");
        return;
    }
    for (auto _ : state)
        form.loadSamples();
    state.counters["us_per_mark"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SettlementMarks(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    BenchDatabase bench(10000);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    SettlementsMapForm form;
    NcDbPolyline line;
    line.addVertexAt(0, NcGePoint2d(0, 0));
    line.addVertexAt(1, NcGePoint2d(99, 99));
    form.setLine(&line);
    for (auto _ : state)
        form.loadMarks();
}
BENCHMARK(BM_SettlementMarks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole map: 1,000 marks inside a 20-vertex contour, triangulated, traced, closed and drawn.
void BM_WholeMap(benchmark::State& state)
{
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

    NcGePoint3dArray boundary;
    for (int k = 0; k < 20; ++k) {
        const double a = 2 * M_PI * k / 20;
        boundary.append(NcGePoint3d(500 + 480 * std::cos(a), 500 + 480 * std::sin(a), 0));
    }
    NcGePoint3dArray points;
    for (int i = 0; points.length() < 1000; ++i) {
        const double x = std::fmod(i * 37.1, 960.0) + 20, y = std::fmod(i * 61.7, 960.0) + 20;
        if (std::hypot(x - 500, y - 500) < 450)
            points.append(NcGePoint3d(x, y, 60 * std::sin(x / 170) * std::cos(y / 130)));
    }
    double tSamples = 0, tTriangulation = 0, tTracing = 0, tClosing = 0, tDrawing = 0;
    int runs = 0;
    // The stages of the iso-contour dialog's build with its defaults (triangulation, no smoothing).
    for (auto _ : state) {
        TinSurface surface;
        auto t0 = std::chrono::steady_clock::now();
        surface.setPoints(points);
        surface.setBoundary(boundary, false);
        auto t1 = std::chrono::steady_clock::now();
        surface.prepareVertices();
        surface.triangulateVertices();
        surface.useTrimmedTriangles();
        auto t2 = std::chrono::steady_clock::now();
        const LevelMap levelMap(LevelMap::Deformation);
        const QList<double> values = levelMap.levelValues();
        std::vector<double> levels(values.begin(), values.end());
        ContourSet set(surface.traceLevelLines(levels), surface.boundary);
        set.setLevels(levels);
        for (double probe : set.probeValues()) {
            const NcGePoint3dArray found = surface.levelCrossingPoints(probe);
            if (!found.isEmpty())
                set.probePoints = found;
        }
        set.surfacePoints = surface.points;
        set.fieldValues = [&surface](const std::vector<NcGePoint2d>& at) { return surface.valuesAt(at); };
        auto t3 = std::chrono::steady_clock::now();
        set.closeContours();
        auto t4 = std::chrono::steady_clock::now();
        if (set.closedReady)
            drawBandHatches(set, set.bandGroups(), QStringLiteral("MAP"), levelMap);
        auto t5 = std::chrono::steady_clock::now();
        tSamples += seconds(t0, t1);
        tTriangulation += seconds(t1, t2);
        tTracing += seconds(t2, t3);
        tClosing += seconds(t3, t4);
        tDrawing += seconds(t4, t5);
        ++runs;
    }
    state.counters["a_samples_ms"] = tSamples * 1000 / runs;
    state.counters["b_triangulation_ms"] = tTriangulation * 1000 / runs;
    state.counters["c_tracing_ms"] = tTracing * 1000 / runs;
    state.counters["d_closing_ms"] = tClosing * 1000 / runs;
    state.counters["e_drawing_ms"] = tDrawing * 1000 / runs;
}
BENCHMARK(BM_WholeMap)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- the command through the host

const int kGoalMarks = 100000;
constexpr double kGoalRatio = 0.7;
constexpr double kGoalGrowth = 12;

struct CommandFigures
{
    int marks = 0;
    bool ok = false;
    double mapSeconds = 0;   // medians
    double gdalSeconds = 0;
    std::vector<double> map, gdal;
    std::vector<double> mapCpu, gdalCpu;   // processor seconds (user and system, every thread)
};

// The marks' settlements in millimetres, as GDAL reads them; the VRT's path.
QString writeMarksForGdal(TestDatabase& db, const QDir& dir)
{
    return gdalpeer::writePoints(db.rows(QStringLiteral(
                                     "select e.x, e.y, (b.meas - a.meas) * 1000 from dm_elements e"
                                     "  join dm_meas a on a.element_id = e.element_id and a.cycle_id = 1"
                                     "  join dm_meas b on b.element_id = e.element_id and b.cycle_id = 2 order by e.element_id")),
                                 dir);
}

CommandFigures measureCommand(int n)
{
    CommandFigures figures;
    figures.marks = n;
    std::fprintf(stderr, "%d marks: drawing the position...\n", n);
    DrawnBowlPosition position(n);
    const QDir dir(position.dir.path());
    const QString vrt = position.ok ? writeMarksForGdal(position.db, dir) : QString();
    if (!position.ok || vrt.isEmpty()) {
        std::printf("%d marks: %s\n", n, position.ok ? "cannot write the marks for GDAL" : qPrintable(position.failure));
        return figures;
    }
    const auto failed = [n](const char* what, const hostruns::Footprint& f) {
        if (f.ok)
            return false;
        std::printf("%d marks: %s failed:\n%s\n", n, what, qPrintable(f.out.right(3000)));
        return true;
    };
    const QStringList& load = position.load;
    // ESC at the boundary prompt takes the position's contour; the dialogs keep their defaults.
    const QStringList map = load + QStringList{QStringLiteral("VELKA_DEFORMATION_MAP"), QStringLiteral("@cancel"),
                                               QStringLiteral("@dialog click OkBtn"), QStringLiteral("@dialog click okButton")};
    const QStringList levels = gdalpeer::levelsOf(LevelMap::Deformation);
    const int rounds = hostruns::roundsAsked();
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, mapped, gdal;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%d marks, round %d: %s...\n", n, round + 1,
                         slot == 0 ? "load" : slot == 1 ? "load and map" : "GDAL");
            if (slot == 0)
                alone = hostruns::measureHost(dir.path(), load);
            else if (slot == 1)
                mapped = hostruns::measureHost(dir.path(), map);
            else
                gdal = gdalpeer::gridAndContour(dir, vrt, n, levels);
        }
        if (failed("the load", alone) || failed("the map", mapped) || failed("GDAL", gdal))
            return figures;
        figures.map.push_back(std::max(0.0, mapped.seconds - alone.seconds));
        figures.gdal.push_back(gdal.seconds);
        figures.mapCpu.push_back(std::max(0.0, mapped.cpuSeconds - alone.cpuSeconds));
        figures.gdalCpu.push_back(gdal.cpuSeconds);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_MAPS")) {
        const QString kept = QDir(qEnvironmentVariable("VELKA_BENCH_MAPS")).filePath(QStringLiteral("map-%1.dxf").arg(n));
        QFile::remove(kept);
        if (failed("the saved map", hostruns::measureHost(dir.path(), map + QStringList{QStringLiteral("SAVEAS"),
                                                                                        QStringLiteral("@file ") + kept})))
            return figures;
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE")) {
        const QString data = QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("map-%1.data").arg(n));
        std::fprintf(stderr, "%d marks: the map under perf into %s...\n", n, qPrintable(data));
        const std::unique_ptr<QProcess> profiled = startHostScript(
            dir.path(), map, {},
            {QStringLiteral("perf"), QStringLiteral("record"), QStringLiteral("-F"), QStringLiteral("499"),
             QStringLiteral("--call-graph"), QStringLiteral("dwarf"), QStringLiteral("-o"), data, QStringLiteral("--")});
        if (!profiled || finishHostRun(*profiled, hostruns::kHostTimeoutMs).exitCode != 0)
            std::printf("%d marks: the map under perf failed\n", n);
    }
    figures.mapSeconds = hostruns::median(figures.map);
    figures.gdalSeconds = hostruns::median(figures.gdal);
    figures.ok = true;
    return figures;
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

int runCommands(const std::vector<int>& sizes)
{
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    for (const char* program : {hostruns::timeProgram(), "gdal_grid", "gdal_contour"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty() && !QFile::exists(QString::fromLatin1(program))) {
            std::printf("%s is missing (Debian: time, gdal-bin)\n", program);
            return 1;
        }
    const std::vector<CommandFigures> all = hostruns::measureSizes(sizes, measureCommand);
    if (all.empty())
        return 1;
    std::printf("\nVELKA_DEFORMATION_MAP through the host beside GDAL's grid and contour (wall seconds, median of %zu rounds)\n",
                all.front().map.size());
    bool met = true;
    for (const CommandFigures& f : all) {
        const double ratio = f.mapSeconds / f.gdalSeconds;
        const bool judged = f.marks >= kGoalMarks;
        met = met && (!judged || ratio <= kGoalRatio);
        std::printf("%8d marks: map %8.2f s (%.2f..%.2f), GDAL %8.2f s (%.2f..%.2f): map / GDAL %.2f x (goal <= %.1f%s)\n",
                    f.marks, f.mapSeconds, *std::min_element(f.map.begin(), f.map.end()),
                    *std::max_element(f.map.begin(), f.map.end()), f.gdalSeconds,
                    *std::min_element(f.gdal.begin(), f.gdal.end()), *std::max_element(f.gdal.begin(), f.gdal.end()),
                    ratio, kGoalRatio, judged ? (ratio <= kGoalRatio ? ": met" : ": NOT MET") : ", judged from 100,000 marks");
    }
    // What a loaded machine stretches less: the processor seconds each program spent.
    for (const CommandFigures& f : all)
        std::printf("%8d marks: processor seconds: map %8.2f, GDAL %8.2f: map / GDAL %.2f x\n", f.marks,
                    hostruns::median(f.mapCpu), hostruns::median(f.gdalCpu),
                    hostruns::median(f.mapCpu) / hostruns::median(f.gdalCpu));
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double growth = all[i].mapSeconds / all[i - 1].mapSeconds;
        const double items = double(all[i].marks) / all[i - 1].marks;
        // The goal of ten times the marks is 12 times the time: 1.2 a mark.
        const double goal = kGoalGrowth / 10 * items;
        met = met && growth <= goal;
        std::printf("growth %d -> %d marks: map %.2f x, GDAL %.2f x (goal <= %.1f x: %s); processor seconds: map %.2f x\n",
                    all[i - 1].marks, all[i].marks, growth, all[i].gdalSeconds / all[i - 1].gdalSeconds, goal,
                    verdict(growth <= goal), hostruns::median(all[i].mapCpu) / hostruns::median(all[i - 1].mapCpu));
    }
    std::printf("map goals: %s\n", verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    bool parts = argc == 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark", 11) == 0)
            parts = true;
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    }
    if (parts) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    if (argc == 1)
        sizes = {10000, kGoalMarks};
    return sizes.empty() ? 0 : runCommands(sizes);
}
