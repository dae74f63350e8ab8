// Cost of the DM measurement import on a real database: one position of 500
// marks, each with a measurement in a previous cycle, and a file of 1,000,
// 10,000 or 100,000 lines; and positions of 10,000 and 100,000 marks with a
// file of three cycles, a line a mark each, where the cost per line must not
// grow with the position. Reports the preview (reading the file), the
// performer's "Все" and the writing of every row, timed beside COPY of the
// same rows alike (see common/ImportTiming.h); the cost per line must stay
// flat.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench dm_import_bench
#include "common/BenchRequireDb.h"
#include "common/ImportTiming.h"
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

using namespace importtiming;

double seconds(Clock::time_point a, Clock::time_point b) { return secondsBetween(a, b); }

void BM_ImportDmMeasurements(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int calls = int(state.range(1));
    const int marks = int(state.range(2));
    const int cycles = (lines + marks - 1) / marks;
    const int digits = qMax(3, int(QString::number(marks).size()));
    for (auto _ : state) {
        // Cycle 0 holds the previous measurements; cycles 1.. the file's, ten days each.
        BenchProject bench(
            QStringLiteral(
                "insert into projects (project_id, name) overriding system value values (1, 'bench');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
                "insert into positions_attributes (position_id, averagediff) values (1, 2);"
                "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
                "insert into performers (performer_id, fullname, name) overriding system value values (1, 'Иванов Иван', 'Иванов И.');"
                "insert into dm_elements (element_id, element_name, position_id) overriding system value "
                "select i, 'ДМ.' || lpad(i::text, %3, '0'), 1 from generate_series(1, %1) i;"
                "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
                "select k + 1, k, date '2023-01-01' + 10 * k, date '2023-01-01' + 10 * k + 9, '' from generate_series(0, %2) k;"
                "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
                "select i, 1, 1, '2023-01-02', 100, 1 from generate_series(1, %1) i")
                .arg(marks)
                .arg(cycles)
                .arg(digits),
            1);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        TestDatabase& db = bench.db;
        ProjectContext& ctx = projectContext();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dm.csv"));
        {
            QByteArray text = QStringLiteral("Имя;Дата;Отметка;SN прибора\n").toUtf8();
            for (int i = 0; i < lines; ++i) {
                const QDate date = QDate(2023, 1, 2).addDays(10 * (1 + i / marks));
                text += QStringLiteral("ДМ.%1;%2;100,00%3;1234\n")
                            .arg(i % marks + 1, digits, 10, QLatin1Char('0'))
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
        const auto tAll = std::chrono::steady_clock::now();
        // The import and COPY of its rows, alike; then once more for what it wrote.
        const Medians medians = timeAgainstCopyOf(
            db, ctx.connection(), QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"),
            dialog->records().first()->rowColumns(), rowValuesOf(dialog->records()), calls, [&] {
                HostOutput::instance().clearTranscript();
                dialog->ImportBtn_clicked();
                return true;
            });
        const auto t2 = std::chrono::steady_clock::now();
        HostOutput::instance().clearTranscript();
        dialog->ImportBtn_clicked();
        const auto t3 = std::chrono::steady_clock::now();
        const long written = db.scalar("select count(*) from dm_meas").toLong() - marks;
        if (!medians.ok || dialog->records().size() != lines || written != lines ||
            HostDialogDriver::instance().unanswered() > 0)
            state.SkipWithError(qPrintable(QStringLiteral("not every line was read and written: %1 read, %2 written, dialogs %3")
                                               .arg(dialog->records().size()).arg(written)
                                               .arg(HostDialogDriver::instance().seenTitles().join(QLatin1Char(',')))));
        reportShareOfCopy(state, lines, medians);
        delete dialog;

        state.SetIterationTime(seconds(t0, t1) + seconds(t1, tAll) + medians.import);
        state.counters["preview_s"] = seconds(t0, t1);
        state.counters["all_s"] = seconds(t1, tAll);
        state.counters["write_s"] = medians.import;
        state.counters["last_write_s"] = seconds(t2, t3);
        state.counters["preview_us_per_line"] = seconds(t0, t1) * 1e6 / lines;
        state.counters["all_us_per_line"] = seconds(t1, tAll) * 1e6 / lines;
    }
}
BENCHMARK(BM_ImportDmMeasurements)
    ->Args({1000, 9, 500})
    ->Args({10000, 5, 500})
    ->Args({100000, 3, 500})
    ->Args({30000, 3, 10000})
    ->Args({300000, 1, 100000})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
