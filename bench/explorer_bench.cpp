// Cost of the project explorer's tree over a large project: loading the tree
// with the per-position counts, and one keystroke of the name filter.
// Goals (Release, loopback): the load of 2,000 positions (20 objects x 10
// subobjects x 10 positions) at most 1 s; a keystroke at most 0.2 s.
// Run by hand against a throw-away cluster:
//   scripts/bench explorer_bench
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "palettes/ProjectExplorerWidget.h"
#include "support/ContextConnection.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// objects x 10 subobjects x 10 positions, each position with five marks and
// one benchmark, so the counts are not all zero.
bool fillProject(TestDatabase& db, int objects)
{
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into dm_types (type_id, name) values ('dm', 'ДМ') on conflict do nothing;"
        "insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
        "insert into objects (object_id, project_id, object, appearence) overriding system value "
        " select o, 1, 'Объект ' || o, o from generate_series(1, %1) o;"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
        " select o * 100 + s, o, 'Подобъект ' || o || '.' || s, s from generate_series(1, %1) o, generate_series(1, 10) s;"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
        " select (o * 100 + s) * 100 + p, o * 100 + s, 'Поз.' || o || '.' || s || '.' || p, p "
        " from generate_series(1, %1) o, generate_series(1, 10) s, generate_series(1, 10) p;"
        "insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
        " select 'dm', 'ДМ' || m, 'exist', position_id, m, m from positions, generate_series(1, 5) m;"
        "insert into rp_elements (type_id, element_name, state_id, position_id, x, y) "
        " select 'rpgr', 'Р1', 'exist', position_id, 0, 0 from positions;"
        "analyze;")
                .arg(objects));
    return db.scalar("select count(*) from positions").toInt() == objects * 100;
}

void BM_ExplorerTree(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int objects = int(state.range(0));
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    if (!connectContext(ctx, db, 1, -1) || !fillProject(db, objects)) {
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

} // namespace
