// Opening the thermal-stabiliser catalogue dialog on a real database with 200
// entries: it reads the ids, then every entry by its own query. Reports the
// time to open and the statements sent; the goal is under 0.5 s on loopback.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench tsg_catalog_bench
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_OpenTsgCatalog(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int entries = int(state.range(0));
    TestDatabase db;
    db.exec(QStringLiteral("insert into tsg_catalog (name, note, condensator_area, condensator_radius, condensatot_eff,"
                           " vaporizer_area, vaporizer_length, vaporizer_radius, vaporizer_eff, exchanger_area,"
                           " exchanger_length, exchanger_radius, exchanger_switch, heat_exchange_params)"
                           " select 'Тип ' || i, 'примечание ' || i, 0.5, 0.05, 0.9, 1.25, 3, 0.012, 1, 2, 4, 0.02, 1,"
                           " '0.00:12.50|5.00:20.00|10.00:25.00' from generate_series(1, %1) i")
                .arg(entries));
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);
    if (!ctx.reconnect()) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        StatementCounter statements(ctx.connection());
        const auto start = std::chrono::steady_clock::now();
        TSGCatalogForm form;
        const auto end = std::chrono::steady_clock::now();
        state.counters["open_ms"] = std::chrono::duration<double, std::milli>(end - start).count();
        state.counters["statements"] = double(statements.count());
    }
    ctx.SQLHost.clear();
    ctx.reconnect();
}
BENCHMARK(BM_OpenTsgCatalog)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
