// The two temperature map forms on a real database: 1,000 and 10,000 wells of
// one position, each with 20 readings between 0.5 m and 10 m in two cycles and
// its own z and h (so every reading has its own elevation), and a boundary of
// 1,000 vertices around all of them. Reports, per form and mode (depth,
// elevation, weighted), the time of one selection of the wells (query,
// reading, point-in-polygon, values, result table) by position and by the
// whole database inside the boundary; the time of a DeepSpin change; and the
// peak resident memory of the process.
// Run by hand against the test cluster: scripts/bench temperature_map_bench

#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/BenchPosition.h"
#include "support/ContextConnection.h"
#include "support/ProcessMemory.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct BenchDatabase
{
    TestDatabase db;
    bool ok = false;

    explicit BenchDatabase(int n)
    {
        const int side = int(std::ceil(std::sqrt(double(n))));
        insertBenchPosition(db);
        db.exec(QStringLiteral(
            "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h)"
            "  overriding system value select i, 'ТС' || i, 'ts', 'exist', 1, (i - 1) % %2, (i - 1) / %2,"
            "  100 + i * 0.0001, 0.5 + (i % 7) * 0.1 from generate_series(1, %1) i;"
            "insert into ts_meas (element_id, cycle_id, meas) select i, c,"
            "  (select string_agg(to_char(d * 0.5, 'FM990.00') || ':' || to_char(-5 + c + sin(i + d), 'FM990.000'), '|')"
            "   from generate_series(1, 20) d)"
            "  from generate_series(1, %1) i, generate_series(1, 2) c;"
            "analyze;").arg(n).arg(side));
        ProjectContext& ctx = projectContext();
        ok = connectContext(ctx, db, 1, 1) && ctx.loadCycles() && ctx.loadStates();
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 2;
        ctx.StateFilter.clear();
    }
    ~BenchDatabase() { disconnectContext(projectContext()); }
};

// 1,000 vertices on a circle around the grid of n wells.
std::unique_ptr<NcDbPolyline> boundaryAround(int n)
{
    const double side = std::ceil(std::sqrt(double(n)));
    const double c = (side - 1) / 2, r = side;
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    for (int k = 0; k < 1000; ++k) {
        const double a = 2 * M_PI * k / 1000;
        line->addVertexAt(k, NcGePoint2d(c + r * std::cos(a), c + r * std::sin(a)));
    }
    line->setClosed(true);
    return line;
}

double peakMegabytes()
{
    return processStatusKb("VmHWM") / 1024.0;
}

std::unique_ptr<TemperatureMapFormBase> makeForm(int kind)
{
    if (kind == 0)
        return std::make_unique<TemperatureMapForm>();
    return std::make_unique<TemperatureDiffMapForm>();
}

// Mode 0 depth (at 5 m), 1 elevation, 2 weighted to the bottom; scope 0 the
// position, 1 the whole database inside the boundary.
void prepare(TemperatureMapFormBase& form, int mode, int scope, int n)
{
    if (scope == 1) {
        const auto boundary = boundaryAround(n);
        form.setBoundary(boundary.get());
        form.findChild<QRadioButton*>("ByDataBase")->click();
    }
    if (mode == 1) {
        form.findChild<QRadioButton*>("HSampling")->click();
        form.findChild<QDoubleSpinBox*>("DeepSpin")->setValue(95);
    } else if (mode == 2) {
        form.findChild<QRadioButton*>("AverageSampling")->click();
        form.findChild<QCheckBox*>("ToEndSamplihg")->click();
    } else {
        form.findChild<QDoubleSpinBox*>("DeepSpin")->setValue(5);
    }
}

void BM_Selection(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int kind = int(state.range(0)), n = int(state.range(1)), mode = int(state.range(2)),
              scope = int(state.range(3));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(kind);
    prepare(*form, mode, scope, n);
    if (form->points().length() != n) {
        state.SkipWithError("not every well has a value");
        return;
    }
    for (auto _ : state)
        form->selectWells();
    state.SetLabel(QStringLiteral("%1 %2 %3")
                       .arg(kind == 0 ? "map" : "diff", mode == 0 ? "depth" : mode == 1 ? "elevation" : "weighted",
                            scope == 0 ? "position" : "database")
                       .toStdString());
    state.counters["us_per_well"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Selection)
    ->ArgsProduct({{0, 1}, {1000, 10000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DeepSpinChange(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int kind = int(state.range(0)), n = int(state.range(1));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(kind);
    auto* spin = form->findChild<QDoubleSpinBox*>("DeepSpin");
    double depth = 5;
    for (auto _ : state) {
        depth = depth == 5 ? 5.25 : 5;
        spin->setValue(depth);
    }
    if (form->points().length() != n)
        state.SkipWithError("not every well has a value");
    state.SetLabel(kind == 0 ? "map" : "diff");
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_DeepSpinChange)->ArgsProduct({{0, 1}, {1000, 10000}})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
