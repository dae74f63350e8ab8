// The deformation map form's reload (marks and both elevations) with 1,000 and 10,000 marks in one
// position and two cycles; the settlement profile's marks with 10,000 marks in its box; and the
// whole map of 1,000 marks inside a position contour of 20 vertices, from the form's points to
// the drawn and grouped hatches, with its stages.

#include "common/BenchRequireDb.h"
#include "contours/ContourOutput.h"
#include "contours/ContourSet.h"
#include "contours/LevelMap.h"
#include "contours/TinSurface.h"
#include "core/ProjectContext.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/BenchPosition.h"
#include "support/ContextConnection.h"
#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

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
        ok = connectContext(ctx, db, 1, 1);
        ctx.loadCycles();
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

} // namespace
