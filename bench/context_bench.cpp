// Cost of the connection probe that every database command runs first, in this process; then the
// project's load as a user waits for it through the real host: VELKA_LOADPROJECT of a project of 10,000
// and 100,000 positions (common/ManyPositions.h), beside psql reading the project's tree in the same
// rounds; the load's time is that of a host that loads less that of one that only starts.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench context_bench                  the probe, then the load at 10^4, 10^5
//   scripts/bench context_bench SIZE...          the load through the host alone (SIZE positions)
//   scripts/bench context_bench --benchmark_...  the probe alone
// VELKA_BENCH_ROUNDS sets the load's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "common/ManyPositions.h"
#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

void BM_CheckConnectionLive(benchmark::State& state)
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

hostruns::SizeFigures measureHostLoad(int positions, int rounds)
{
    TestDatabase db;
    QTemporaryDir dir;
    const QString project = writeManyPositionsProject(db, dir.path(), positions);
    if (project.isEmpty())
        return {};
    const hostruns::CommandBesideFloor command{
        dir.path(), {QStringLiteral("@rem nothing")},
        {QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project},
        [&] { return hostruns::measurePsql(db, dir.path(), {manyPositionsTree()}); },
        hostruns::saying(QStringLiteral("Успешная загрузка проекта")), {}};
    return hostruns::measureBesideFloor(positions, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_LOADPROJECT",
                                 "psql reading the tree with its counts", "positions", measureHostLoad);
}
