// Cost of the position analytics over a whole project: the summary of
// positions, the statistics save, and their growth with the number of
// positions, of elements per position and of cycles. Reports the time and
// the statements sent per position (one per kind and load, never one per
// mark, well or cell).
// Then VELKA_POSITION_SUMMARY as a user runs it through the real host on 10,000 and 100,000 marks
// (50 positions of 200 and 2,000 marks, 50 wells each, 20 cycles): the project loaded, the summary
// opened with the dialog's cycles (the project's first and last), the statistics saved
// (SaveStatsZ_btn, a row a position, the rows deleted before every run) and the dialog closed;
// beside psql reading what the summary cannot do without, each position's settlements between the
// two cycles and its wells' readings of the last, in the same rounds. The command's time is that of
// a host that loads and summarises less that of one that only loads.
// Run by hand against the test cluster:
//   scripts/bench analytics_bench                  the parts, then the summary at 10^4, 10^5 marks
//   scripts/bench analytics_bench SIZE...          the summary through the host alone
//   scripts/bench analytics_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the summary's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "support/HostProject.h"
#include "analytics/PositionPassport.h"
#include "analytics/PositionsAnalyticStatesForm.h"
#include "core/ProjectContext.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>

namespace {

// P positions with attributes, each with E deformation marks, W wells (10
// depths each) and 2 stored profiles of 20 marks, measured in C cycles.
void seed(TestDatabase& db, int positions, int marks, int wells, int cycles)
{
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'bench');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value"
        " select p, 1, 'Поз.' || p, 1, p from generate_series(1, %1) p;"
        "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, temperature_h,"
        " relativediff, averagediff, norm_id, temperature_bf, base_depth)"
        " select p, 1, 10, -0.5, 0.002, 2, -1, -0.1, 10 from generate_series(1, %1) p;"
        "insert into cycles (cycle_id, number, date_start, date_end) overriding system value"
        " select c, c, date '2020-01-01' + c * 30, date '2020-01-01' + c * 30 + 5 from generate_series(1, %4) c;"
        "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h) overriding system value"
        " select (p - 1) * %2 + m, 'ДМ.' || m, 'dm', 'exist', p, m * 2.0, 0, 0, 0"
        " from generate_series(1, %1) p, generate_series(1, %2) m;"
        "insert into dm_meas (element_id, cycle_id, meas)"
        " select element_id, c, 100 - c * (element_id % 7) * 0.0004 from dm_elements, generate_series(1, %4) c;"
        "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z) overriding system value"
        " select (p - 1) * %3 + w, 'ТС.' || w, 'ts', 'exist', p, w * 3.0, 5, 0"
        " from generate_series(1, %1) p, generate_series(1, %3) w;"
        "insert into ts_meas (element_id, cycle_id, meas)"
        " select element_id, c, (select string_agg(d || ':' || (-1.0 + d * 0.05 + (element_id % 5) * 0.1 + c * 0.01)::text, '|')"
        "  from generate_series(1, 10) d) from ts_elements, generate_series(1, %4) c;"
        "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value"
        " select (p - 1) * 2 + k, p, 'ДП-' || k from generate_series(1, %1) p, generate_series(1, 2) k;"
        "insert into deformation_profiles_points (profile_id, element_id, param, dist)"
        " select (p - 1) * 2 + k, (p - 1) * %2 + (k - 1) * 20 + i, i - 1, (i - 1) * 2.0"
        " from generate_series(1, %1) p, generate_series(1, 2) k, generate_series(1, 20) i;"
        "analyze;")
                .arg(positions)
                .arg(marks)
                .arg(wells)
                .arg(cycles));
}

bool connect(TestDatabase& db, benchmark::State& state)
{
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);
    if (!ctx.reconnect()) {
        state.SkipWithError("cannot connect");
        return false;
    }
    ctx.Connected = true;
    if (!ctx.loadCycles()) {
        state.SkipWithError("cannot read the cycles");
        return false;
    }
    ctx.BaseCycleID = ctx.cycleOrder().isEmpty() ? -1 : ctx.cycleOrder().first();
    ctx.CurrentCycleID = ctx.cycleOrder().isEmpty() ? -1 : ctx.cycleOrder().last();
    return true;
}

void disconnect()
{
    ProjectContext& ctx = projectContext();
    ctx.SQLHost.clear();
    ctx.reconnect();
    ctx.Connected = false;
    ctx.Cycles.clear();
    ctx.CycleOrder.clear();
    ctx.BaseCycleID = ctx.CurrentCycleID = -1;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Args: positions, marks per position, cycles (50 wells per position).
void BM_SummaryProcessing(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int positions = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabase db;
        seed(db, positions, int(state.range(1)), 50, int(state.range(2)));
        if (!connect(db, state))
            return;
        {
            PositionsAnalyticStatesForm form;  // processes once while it is built
            StatementCounter statements(projectContext().connection());
            state.ResumeTiming();
            const double ms = millisecondsOf([&] { form.processPositions(); });
            state.PauseTiming();
            const long sent = statements.count();
            // The best of three runs, so that a busy machine disturbs the growth figures less.
            double best = ms;
            for (int run = 0; run < 2; ++run)
                best = std::min(best, millisecondsOf([&] { form.processPositions(); }));
            if (form.model()->rowCount() != positions)
                state.SkipWithError("not every position was listed");
            state.counters["ms_total"] = ms;
            state.counters["ms_best_of_3"] = best;
            state.counters["ms_per_position"] = best / positions;
            state.counters["statements_per_position"] = double(sent) / positions;
        }
        disconnect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SummaryProcessing)
    ->Args({50, 150, 20})
    ->Args({25, 150, 20})
    ->Args({100, 150, 20})
    ->Args({50, 100, 20})
    ->Args({50, 200, 20})
    ->Args({50, 400, 20})
    ->Args({50, 150, 10})
    ->Args({50, 150, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The statistics save of every listed position, first written, then updated.
void BM_StatisticsSave(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int positions = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabase db;
        seed(db, positions, int(state.range(1)), 50, int(state.range(2)));
        if (!connect(db, state))
            return;
        {
            PositionsAnalyticStatesForm form;
            StatementCounter statements(projectContext().connection());
            state.ResumeTiming();
            const double inserted = millisecondsOf([&] { form.saveStatistics(); });
            const long firstStatements = statements.count();
            const double updated = millisecondsOf([&] { form.saveStatistics(); });
            state.PauseTiming();
            if (db.scalar("select count(*) from positions_stat").toInt() != positions)
                state.SkipWithError("not one row per position");
            state.counters["ms_insert"] = inserted;
            state.counters["ms_update"] = updated;
            state.counters["statements_per_position"] = double(firstStatements) / positions;
        }
        disconnect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatisticsSave)->Args({50, 150, 20})->Iterations(1)->Unit(benchmark::kMillisecond);

// The passport's reloadAll for one position over every cycle.
void BM_PassportReloadAll(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabase db;
        seed(db, 2, int(state.range(0)), 50, int(state.range(1)));
        if (!connect(db, state))
            return;
        projectContext().PositionID = 1;
        {
            PositionPassport passport;
            StatementCounter statements(projectContext().connection());
            state.ResumeTiming();
            const double ms = millisecondsOf([&] { passport.reloadAll(); });
            state.PauseTiming();
            state.counters["ms"] = ms;
            state.counters["statements"] = double(statements.count());
        }
        projectContext().PositionID = -1;
        disconnect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PassportReloadAll)->Args({150, 20})->Args({300, 20})->Args({150, 40})->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

constexpr int kPositions = 50, kCycles = 20;

hostruns::SizeFigures measureHostSummary(int marks, int rounds)
{
    std::fprintf(stderr, "%d marks: the project...\n", marks);
    TestDatabase db;
    seed(db, kPositions, std::max(40, marks / kPositions), 50, kCycles);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, kCycles);
    if (project.isEmpty()) {
        std::printf("%d marks: cannot write the project\n", marks);
        return {};
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QString settlements = QStringLiteral(
        "SELECT e.position_id, count(*), min(b.meas - a.meas), max(b.meas - a.meas), avg(b.meas - a.meas) "
        "FROM dm_elements e JOIN dm_meas a ON a.element_id = e.element_id AND a.cycle_id = 1 "
        "JOIN dm_meas b ON b.element_id = e.element_id AND b.cycle_id = %1 GROUP BY e.position_id").arg(kCycles);
    const QString readings = QStringLiteral("SELECT e.position_id, e.element_id, m.meas FROM ts_elements e JOIN ts_meas m "
                                            "ON m.element_id = e.element_id AND m.cycle_id = %1").arg(kCycles);
    const hostruns::CommandBesideFloor command{
        dir.path(), load,
        load + QStringList{QStringLiteral("VELKA_POSITION_SUMMARY"), QStringLiteral("@dialog click SaveStatsZ_btn"),
                           QStringLiteral("@dialog click OkBtn")},
        [&] { return hostruns::measurePsql(db, dir.path(), {settlements, readings}); },
        [&](const QString&) {
            const int saved = db.scalar(QStringLiteral("select count(*) from positions_stat")).toInt();
            return saved == kPositions ? QString() : QStringLiteral("%1 positions' statistics of %2 saved").arg(saved).arg(kPositions);
        },
        [&] { db.exec(QStringLiteral("delete from positions_stat")); }};
    return hostruns::measureBesideFloor(marks, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_POSITION_SUMMARY (the statistics saved)",
                                 "psql reading the settlements and readings", "marks", measureHostSummary);
}
