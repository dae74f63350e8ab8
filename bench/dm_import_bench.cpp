// Cost of the DM measurement import on a real database: one position of 500
// marks, each with a measurement in a previous cycle, and a file of 1,000,
// 10,000 or 100,000 lines. Reports the preview (reading the file), the
// performer's "Все" and the writing of every row; the cost per line must stay
// flat.
// Run by hand against a test cluster (see scripts/test for the variables):
//   build/bench/dm_import_bench
#include "common/BenchRequireDb.h"
#include "common/CopyBaseline.h"
#include "core/ProjectContext.h"
#include "kinds/dm/DMImportCmdDialog.h"
#include "kinds/dm/DMMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostoutput.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kMarks = 500;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ImportDmMeasurements(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int cycles = (lines + kMarks - 1) / kMarks;
    for (auto _ : state) {
        TestDatabase db;
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        if (!ctx.reconnect()) {
            state.SkipWithError("cannot connect");
            return;
        }
        ctx.Connected = true;
        db.exec("insert into projects (project_id, name) overriding system value values (1, 'bench');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
                "insert into positions_attributes (position_id, averagediff) values (1, 2);"
                "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
                "insert into performers (performer_id, fullname, name) overriding system value values (1, 'Иванов Иван', 'Иванов И.');");
        db.exec(QStringLiteral("insert into dm_elements (element_id, element_name, position_id) overriding system value "
                               "select i, 'ДМ.' || lpad(i::text, 3, '0'), 1 from generate_series(1, %1) i").arg(kMarks));
        // Cycle 0 holds the previous measurements; cycles 1.. the file's, ten days each.
        db.exec(QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
                               "select k + 1, k, date '2023-01-01' + 10 * k, date '2023-01-01' + 10 * k + 9, '' "
                               "from generate_series(0, %1) k").arg(cycles));
        db.exec(QStringLiteral("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
                               "select i, 1, 1, '2023-01-02', 100, 1 from generate_series(1, %1) i").arg(kMarks));
        ctx.PositionID = 1;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dm.csv"));
        {
            QByteArray text = QStringLiteral("Имя;Дата;Отметка;SN прибора\n").toUtf8();
            for (int i = 0; i < lines; ++i) {
                const QDate date = QDate(2023, 1, 2).addDays(10 * (1 + i / kMarks));
                text += QStringLiteral("ДМ.%1;%2;100,00%3;1234\n")
                            .arg(i % kMarks + 1, 3, 10, QLatin1Char('0'))
                            .arg(date.toString(QStringLiteral("dd.MM.yy")))
                            .arg(i % 10)
                            .toUtf8();
            }
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }

        // A question nobody answers would stop the run: it is rejected and reported.
        HostDialogDriver::instance().watch();
        HostDialogDriver::instance().setUnansweredTimeoutMs(2000);
        auto* dialog = new DMImportCmdDialog;
        const auto t0 = std::chrono::steady_clock::now();
        dialog->openFile(path);
        const auto t1 = std::chrono::steady_clock::now();
        auto* performers = dialog->findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
        performers->setCurrentIndex(performers->findData(1));
        dialog->findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click();
        const int stored = storedRowsUpTo(ctx.connection(), QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"));
        const auto t2 = std::chrono::steady_clock::now();
        HostOutput::instance().clearTranscript();
        dialog->ImportBtn_clicked();
        const auto t3 = std::chrono::steady_clock::now();
        const long written = db.scalar("select count(*) from dm_meas").toLong() - kMarks;
        if (dialog->records().size() != lines || written != lines || HostDialogDriver::instance().unanswered() > 0)
            state.SkipWithError(qPrintable(QStringLiteral("not every line was read and written: %1 read, %2 written, dialogs %3")
                                               .arg(dialog->records().size()).arg(written)
                                               .arg(HostDialogDriver::instance().seenTitles().join(QLatin1Char(',')))));
        // COPY of the same rows on the table the import met.
        const double copyRate = copyRowsPerSecond(ctx.connection(), QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"),
                                                  dialog->records().first()->rowColumns(), rowValuesOf(dialog->records()),
                                                  stored);
        reportAgainstCopy(state, lines, seconds(t0, t1), seconds(t2, t3), copyRate);
        delete dialog;

        state.SetIterationTime(seconds(t0, t3));
        state.counters["preview_s"] = seconds(t0, t1);
        state.counters["all_s"] = seconds(t1, t2);
        state.counters["write_s"] = seconds(t2, t3);
        state.counters["preview_us_per_line"] = seconds(t0, t1) * 1e6 / lines;
        state.counters["all_us_per_line"] = seconds(t1, t2) * 1e6 / lines;
        state.counters["rows_per_s"] = lines / seconds(t2, t3);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
        ctx.PositionID = -1;
    }
}
BENCHMARK(BM_ImportDmMeasurements)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
