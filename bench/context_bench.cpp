// Cost of the connection probe that every database command runs first.
// Run by hand on a throw-away cluster, which scripts/bench starts.
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

static void BM_CheckConnectionLive(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    if (!ctx.checkConnection()) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ctx.checkConnection());
}
BENCHMARK(BM_CheckConnectionLive);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
