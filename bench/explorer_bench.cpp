// Cost of the project explorer's tree over a large project: loading the tree
// with the per-position counts, and one keystroke of the name filter.
// Goals (Release, loopback): the load of 2,000 positions (20 objects x 10
// subobjects x 10 positions) at most 1 s; a keystroke at most 0.2 s.
// Then the position switch as a user makes it through the real host, in projects of 10,000 and
// 100,000 positions (common/ManyPositions.h): the project loaded, VELKA_PROJECT_EXPLORER opened with
// its counts, filtered by one position's name, that position chosen and "Установить текущей", beside
// psql reading the project's tree with the same counts in the same rounds; the command's time is that
// of a host that loads and switches less that of one that only loads.
// Run by hand against a throw-away cluster:
//   scripts/bench explorer_bench                  the parts in this process, then the switch at 10^4, 10^5
//   scripts/bench explorer_bench SIZE...          the switch through the host alone (SIZE positions)
//   scripts/bench explorer_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "common/ManyPositions.h"
#include "core/ProjectContext.h"
#include "palettes/ProjectExplorerWidget.h"
#include "support/ContextConnection.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_ExplorerTree(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int objects = int(state.range(0));
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    if (!connectContext(ctx, db, 1, -1) || !fillManyPositions(db, objects)) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    ProjectExplorerWidget widget;
    widget.findChild<QCheckBox*>(QStringLiteral("ShowStatCB"))->setChecked(true);
    auto* filter = widget.findChild<QLineEdit*>(QStringLiteral("filter"));
    const QStringList keystrokes{"П", "По", "Поз", "Поз.", "Поз.1", "Поз.1.", "Поз.1.1", "Поз.1.1.", "Поз.1.1.1",
                                 "Поз.1.1.", "", "x"};
    for (auto _ : state) {
        StatementCounter statements(ctx.connection());
        const auto start = std::chrono::steady_clock::now();
        widget.loadTree();
        const auto loaded = std::chrono::steady_clock::now();
        const long sent = statements.count();
        double slowest = 0;
        for (const QString& text : keystrokes) {
            const auto before = std::chrono::steady_clock::now();
            filter->setText(text);
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        }
        filter->clear();
        const int positions = objects * 100;
        state.counters["load_ms"] = std::chrono::duration<double, std::milli>(loaded - start).count();
        state.counters["us_per_position"] = std::chrono::duration<double, std::micro>(loaded - start).count() / positions;
        state.counters["statements"] = double(sent);
        state.counters["slowest_keystroke_ms"] = slowest;
        state.counters["count_columns"] = widget.treeModel()->columnCount();
    }
    disconnectContext(ctx);
}
BENCHMARK(BM_ExplorerTree)->Arg(5)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostSwitch(int positions, int rounds)
{
    TestDatabase db;
    QTemporaryDir dir;
    const QString project = writeManyPositionsProject(db, dir.path(), positions);
    if (project.isEmpty())
        return {};
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList switched =
        load + QStringList{QStringLiteral("VELKA_PROJECT_EXPLORER"), QStringLiteral("@window check Состав/ShowStatCB on"),
                           QStringLiteral("@window set Состав/filter Поз.1.1.2"),
                           QStringLiteral("@window choose Состав/ProjectTreeView Поз.1.1.2"),
                           QStringLiteral("@window menu Состав/ProjectTreeView Установить текущей")};
    const hostruns::CommandBesideFloor command{
        dir.path(), load, switched, [&] { return hostruns::measurePsql(db, dir.path(), {manyPositionsTree()}); },
        hostruns::saying(QStringLiteral("Установлена текущая позиция ID: 10102 'Поз.1.1.2'")), {}};
    return hostruns::measureBesideFloor(positions, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_PROJECT_EXPLORER (counts, filter, \"Установить текущей\")",
                                 "psql reading the tree with its counts", "positions", measureHostSwitch);
}
