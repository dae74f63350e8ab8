// The reload of the two temperature profile forms over the whole database: 1,000 and
// 10,000 thermometric wells on a 10 m grid, each with its own z and h and 20 readings
// between 0.5 m and 10 m in two cycles, along a line of 100 vertices across the grid
// with a corridor of 5 m. Reports the time per well of the database; it must stay
// flat as the count grows.
// Run by hand against a throw-away cluster: scripts/bench temperature_profile_bench
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "maps/temperature/TemperatureDiffProfileForm.h"
#include "maps/temperature/TemperatureProfileForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/BenchPosition.h"
#include "support/ContextConnection.h"
#include "support/TestDatabase.h"

#include <QDoubleSpinBox>
#include <QRadioButton>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct BenchDatabase
{
    TestDatabase db;
    bool ok = false;
    int side = 0;
    explicit BenchDatabase(int n)
    {
        side = int(std::ceil(std::sqrt(double(n))));
        insertBenchPosition(db);
        db.exec(QStringLiteral(
            "insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) overriding system value"
            "  select i, 'ТС' || i, 'ts', 1, 10 * ((i - 1) % %2), 10 * ((i - 1) / %2), 100 + 0.001 * i, 0.5 + 0.0001 * i"
            "  from generate_series(1, %1) i;"
            "insert into ts_meas (element_id, cycle_id, meas) select i, c,"
            "  (select string_agg(to_char(0.5 * k, 'FM990.00') || ':' || to_char(-5 + 0.1 * k + c + 0.01 * sin(i), 'FM990.00'), '|')"
            "   from generate_series(1, 20) k)"
            "  from generate_series(1, %1) i, generate_series(1, 2) c;"
            "analyze;").arg(n).arg(side));
        ProjectContext& ctx = projectContext();
        ok = connectContext(ctx, db, 1, 1) && ctx.loadCycles();
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 2;
    }
    ~BenchDatabase() { disconnectContext(projectContext()); }
};

// 100 vertices across the grid, wandering by ±7 m about its diagonal.
NcDbPolyline* crossingLine(int side)
{
    auto* line = new NcDbPolyline;
    const double extent = 10.0 * (side - 1);
    for (int k = 0; k < 100; ++k) {
        const double t = extent * k / 99.0;
        line->addVertexAt(unsigned(k), NcGePoint2d(t, t + 7 * std::sin(k)));
    }
    return line;
}

template <class Form>
void BM_ProfileReload(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int n = int(state.range(0));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    Form form;
    const std::unique_ptr<NcDbPolyline> line(crossingLine(bench.side));
    form.setProfileLine(line.get());
    form.MatcTolerance->setChecked(true);
    form.tolerance = 5;
    for (auto _ : state)
        form.reloadWells();
    state.counters["wells_taken"] = double(form.wells.size());
    state.counters["us_per_well"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_ProfileReload, TemperatureProfileForm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ProfileReload, TemperatureDiffProfileForm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
