// Cost of the measurement and inspection managers over a whole database:
// the measurement table for the scope "Все", the copy of measurements from
// one cycle to another, the CSV export of deformation marks and the
// kind-wide state recompute. Reports the time and the statements sent.
// Run by hand against the test cluster: scripts/bench managers_bench
#include "core/ProjectContext.h"
#include "palettes/ElementMeasuresForm.h"
#include "palettes/ElementStates.h"
#include "palettes/KindManagers.h"
#include "palettes/ManagerKinds.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// One project with one position holding `marks` deformation marks, `cycles`
// cycles (the first the base, the last the current one) and a measurement of
// every mark in each of the first `measuredCycles` cycles.
bool seed(TestDatabase& db, int marks, int cycles, int measuredCycles)
{
    // Ids are given explicitly so that later code can refer to them: position 1, cycle ids equal
    // to cycle numbers, element ids 1 to %1. Cycles do not overlap: cycle 1 runs from 2020-01-31
    // to 2020-02-20 and its measurements are dated 2020-02-01, while cycle 2 starts on 2020-03-01.
    // With measuredCycles 0, generate_series(1, 0) yields no rows and dm_meas stays empty. The
    // closing analyze gives the planner statistics for the freshly filled tables.
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'bench');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'Поз', 1);"
        "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Н', 'SN-1', '');"
        "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'И', 'И', '');"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
        " select c, c, date '2020-01-01' + c * 30, date '2020-01-01' + c * 30 + 20, '' from generate_series(1, %2) c;"
        "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) overriding system value "
        " select e, 'dm', 'ДМ' || e, 'exist', 1, e, 0 from generate_series(1, %1) e;"
        "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
        " select e, c, 1, date '2020-01-01' + c * 30 + 1, 100 + e / 1000.0, 1 "
        " from generate_series(1, %1) e, generate_series(1, %3) c;"
        "analyze;")
                .arg(marks)
                .arg(cycles)
                .arg(measuredCycles));
    ProjectContext& ctx = projectContext();
    // The context must point at the test database before reconnect opens the connection that the
    // forms and counters then use.
    db.pointAt(ctx);
    if (!ctx.reconnect())
        return false;
    ctx.Connected = true;
    ctx.PositionID = 1;
    ctx.PositionName = QStringLiteral("Поз");
    ctx.BaseCycleID = 1;
    // Cycle ids equal their numbers, so the count is also the last cycle's id. With a single
    // cycle, as in the export benchmark, base and current cycle coincide.
    ctx.CurrentCycleID = cycles;
    // The lists are read last because they come from the new connection; if either load fails, the
    // caller skips the benchmark just as it does for a failed connection.
    return ctx.loadCycles() && ctx.loadStates();
}

// Counterpart of seed, called at the end of an iteration while its TestDatabase still exists, so
// that the context moves off that database before it is destroyed. The cycle ids and the position
// name keep their values until the next seed overwrites them.
void release()
{
    ProjectContext& ctx = projectContext();
    ctx.SQLHost.clear();
    ctx.reconnect();
    ctx.PositionID = -1;
}

// Keeps fractions of a millisecond; the steady clock is not disturbed by changes of the system
// time.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Has to be called before the action that opens the box, because the click is made by a callback
// while that action is still running. The next dialog must be a QMessageBox that has this button,
// since the cast and button() give null otherwise. The button is captured by value, as the
// callback outlives this call.
void answerBox(QMessageBox::StandardButton button)
{
    HostDialogDriver::instance().answerNext(
        [button](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(button)->click(); });
}

// The table for the scope "Все": marks x 20 cycles, every cell measured.
void BM_MeasureTableAll(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int marks = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        if (!seed(db, marks, 20, 20)) {
            state.SkipWithError("cannot connect");
            return;
        }
        // Built after seed, which sets the context, and before the counter and the clock start, so
        // opening the form is not part of the result.
        ElementMeasuresForm form;
        auto* scope = form.findChild<QComboBox*>(QStringLiteral("PositionCombo"));
        StatementCounter statements(projectContext().connection());
        const auto start = std::chrono::steady_clock::now();
        // Qt signals a change only when the index differs, so the combo must stand on another
        // entry before this line for the table to be reloaded.
        scope->setCurrentIndex(0);  // "Все"
        const double ms = millisecondsSince(start);
        // Google Benchmark expects seconds here, and UseManualTime makes this the reported time,
        // leaving seeding and checks out.
        state.SetIterationTime(ms / 1000);
        // 21 columns are the 20 seeded cycles and one more.
        if (form.tableModel()->rowCount() != marks || form.tableModel()->columnCount() != 21)
            state.SkipWithError("the table is incomplete");
        state.counters["ms"] = ms;
        state.counters["us_per_element"] = ms * 1000 / marks;
        state.counters["statements"] = double(statements.count());
        release();
    }
}
// One iteration per size, since each one seeds a whole database and the counters are assigned, not
// summed.
BENCHMARK(BM_MeasureTableAll)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Перенести измерения" of every mark from cycle 1 to cycle 2 (none there yet).
void BM_CopyMeasurements(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int marks = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        // Two cycles with only the first measured: the current cycle 2 starts empty, so the rows
        // counted in it afterwards can only come from the copy.
        if (!seed(db, marks, 2, 1)) {
            state.SkipWithError("cannot connect");
            return;
        }
        ElementMeasuresForm form;
        answerBox(QMessageBox::Yes);
        StatementCounter statements(projectContext().connection());
        const auto start = std::chrono::steady_clock::now();
        form.copyMeasurements();
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000);
        const int copied = db.scalar("select count(*) from dm_meas where cycle_id = 2").toInt();
        if (copied != marks)
            state.SkipWithError("not every measurement was copied");
        state.counters["ms"] = ms;
        // A ratio near 0 means the statements do not depend on the number of marks; 2000
        // statements for 1000 marks would show as 2.
        state.counters["statements_per_copy"] = double(statements.count()) / marks;
        release();
    }
}
BENCHMARK(BM_CopyMeasurements)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Экспорт измерений" of every mark's one measurement.
void BM_ExportDm(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int marks = int(state.range(0));
    QTemporaryDir dir;
    for (auto _ : state) {
        TestDatabase db;
        if (!seed(db, marks, 1, 1)) {
            state.SkipWithError("cannot connect");
            return;
        }
        ElementMeasuresForm form;
        const QString path = dir.filePath(QStringLiteral("dm.csv"));
        // Both answers are queued before the export starts: the path for the file dialog, then Ok
        // for the message box.
        HostFileAnswers::instance().push(path);
        answerBox(QMessageBox::Ok);
        StatementCounter statements(projectContext().connection());
        const auto start = std::chrono::steady_clock::now();
        form.exportMeasurements();
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000);
        QFile file(path);
        // One line per mark plus one more, each ended by a newline: 1000 marks give 1001. A file
        // that was never written fails at open.
        if (!file.open(QIODevice::ReadOnly) || file.readAll().count('\n') != marks + 1)
            state.SkipWithError("the file is incomplete");
        state.counters["ms"] = ms;
        state.counters["us_per_row"] = ms * 1000 / marks;
        state.counters["statements_per_row"] = double(statements.count()) / marks;
        release();
    }
}
BENCHMARK(BM_ExportDm)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// recomputeKindStates over marks with 5 sheets each.
void BM_RecomputeKindStates(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int marks = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        if (!seed(db, marks, 5, 0)) {
            state.SkipWithError("cannot connect");
            return;
        }
        // Marks are seeded as 'exist' and only the inspection in cycle 5 says 'lost', so a mark
        // ends up 'lost' only if the recompute picks the latest cycle. 50000 marks give 250000
        // inspections, hence a second analyze.
        db.exec(QStringLiteral("insert into states (state_id, note) values ('lost', 'Утрачен') on conflict do nothing;"
                               "insert into dm_inspection (element_id, cycle_id, state_id) select e, c, "
                               " case when c = 5 then 'lost' else 'exist' end "
                               " from generate_series(1, %1) e, generate_series(1, 5) c; analyze;")
                    .arg(marks));
        // Fetched after seed, whose reconnect sets up the connection used here.
        PGconn* conn = projectContext().connection();
        StatementCounter statements(conn);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = recomputeKindStates(conn, *managerKind(QStringLiteral("dm")));
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000);
        if (!ok || db.scalar("select count(*) from dm_elements where state_id = 'lost'").toInt() != marks)
            state.SkipWithError("the states were not recomputed");
        state.counters["ms"] = ms;
        state.counters["statements"] = double(statements.count());
        release();
    }
}
BENCHMARK(BM_RecomputeKindStates)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen lets
    // the forms run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerKindManagers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
