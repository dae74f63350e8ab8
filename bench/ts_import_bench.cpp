// The logger import of thermometric wells on a real database: 50 wells x 365
// one-day cycles x 30 depths (18,250 data rows, format "Velka CSV"), criterion
// depths 0.5-10 m and one earlier measurement per well, so every row is
// validated in full. Reports (a) reading the file into the preview, (b) "Все"
// with the performer, (c) writing every row, (d) writing them again with both
// questions answered "Да для всех", as seconds and rows per second, for
// 5 wells (1,825 rows) and 50 wells, and the growth of the peak resident
// memory while the file is read. BM_TsOpenWell opens the passport and the
// inspector page of a well with 365 measurements and reports the seconds and
// the statements each opening sends. Pass --audit=off to run with the audit
// trigger switched off on the benchmark's connection.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench ts_import_bench
#include "common/BenchRequireDb.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "kinds/ts/TSMeasure.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlStatementCount.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSImportCmdDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>

namespace {

bool auditOff = false;

using namespace importtiming;

struct BenchDatabase : BenchProject
{
    explicit BenchDatabase(int wells)
        : BenchProject(QStringLiteral(
                           "insert into projects (project_id, name) overriding system value values (1, 'bench');"
                           "insert into objects (object_id, project_id) overriding system value values (1, 1);"
                           "insert into subobjects (subobject_id, object_id) overriding system value values (1, 1);"
                           "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'П1');"
                           "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max) values (1, 0.5, 10);"
                           "insert into ts_elements (element_name, type_id, state_id, position_id)"
                           "  select 'TS-' || lpad(i::text, 3, '0'), 'ts', 'exist', 1 from generate_series(1, %1) i;"
                           "insert into cycles (number, date_start, date_end) select 0, date '2022-12-31', date '2022-12-31';"
                           "insert into cycles (number, date_start, date_end) select i, date '2023-01-01' + (i - 1), date '2023-01-01' + (i - 1)"
                           "  from generate_series(1, 365) i;"
                           "insert into devices (name, serial) values ('логгер', 'SN-1');"
                           "insert into performers (fullname, name) values ('Иванов Иван', 'Иванов И.');"
                           "insert into ts_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
                           "  select e.element_id, (select cycle_id from cycles where number = 0), 1, date '2022-12-31',"
                           "  (select string_agg(to_char(d * 0.5, 'FM990.00') || ':-1.00', '|') from generate_series(1, 30) d), 1"
                           "  from ts_elements e;")
                           .arg(wells),
                       1)
    {
        if (ok && auditOff)
            ok = sql::exec(conn(), QStringLiteral("UPDATE audit_settings SET enabled = false")).commandOk();
    }
};

QString writeFile(const QString& dir, int wells)
{
    QString text = QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд");
    for (int d = 1; d <= 30; ++d)
        text += QStringLiteral(";%1").arg(d * 0.5);
    text += QLatin1Char('\n');
    for (int day = 0; day < 365; ++day) {
        const QString date = QDate(2023, 1, 1).addDays(day).toString(QStringLiteral("dd.MM.yyyy"));
        for (int w = 1; w <= wells; ++w) {
            text += QStringLiteral("TS-%1;SN-1;%2;07:05;-12,5").arg(w, 3, 10, QLatin1Char('0')).arg(date);
            for (int d = 1; d <= 30; ++d)
                text += QStringLiteral(";-%1").arg(1.0 + 0.001 * ((day + d + w) % 50), 0, 'f', 3);
            text += QLatin1Char('\n');
        }
    }
    const QString path = dir + QStringLiteral("/ts.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

double seconds(const std::function<void()>& step) { return secondsOf(step); }

// Answers each of the next questions with its "yes to all" button.
void answerYesToAll(int times)
{
    for (int i = 0; i < times; ++i)
        HostDialogDriver::instance().answerNext([](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->button(QMessageBox::YesToAll)->click();
        });
}

// Opens the file in the dialog as the user does: what that cost the process,
// and its seconds in `read`.
StepFootprint openFile(TSImportCmdDialog& dialog, const QString& file, double* read)
{
    return footprintOf([&] {
        *read = seconds([&] {
            HostFileAnswers::instance().push(file);
            dialog.findChild<QPushButton*>(QStringLiteral("OpenFileBtn"))->click();
        });
    });
}

void BM_TsImport(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int wells = int(state.range(0));
    const int calls = int(state.range(1));
    const int rows = wells * 365;
    for (auto _ : state) {
        BenchDatabase bench(wells);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        QTemporaryDir dir;
        const QString file = writeFile(dir.path(), wells);
        TSImportCmdDialog dialog;
        double read = 0;
        const StepFootprint opened = openFile(dialog, file, &read);
        auto* performers = dialog.findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
        performers->setCurrentIndex(1);
        const double all = seconds([&] { dialog.findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click(); });
        if (dialog.records().size() != rows) {
            state.SkipWithError("not every row was read");
            return;
        }
        // The first write and COPY of its rows, alike; then once more for
        // the client's time, and again over the rows it wrote.
        const Medians medians = timeAgainstCopyOf(
            bench.db, projectContext().connection(), QStringLiteral("ts_meas"), QStringLiteral("meas_ts_id"),
            dialog.records().first()->rowColumns(), rowValuesOf(dialog.records()), calls, [&] {
                answerYesToAll(1);
                dialog.ImportBtn_clicked();
                HostDialogDriver::instance().clearAnswers();
                return true;
            });
        answerYesToAll(1);
        const double cpu0 = processCpuSeconds();
        const double write = seconds([&] { dialog.ImportBtn_clicked(); });
        const double cpu1 = processCpuSeconds();
        answerYesToAll(2);
        const double again = seconds([&] { dialog.ImportBtn_clicked(); });
        const double cpu2 = processCpuSeconds();
        HostDialogDriver::instance().clearAnswers();
        if (!medians.ok || bench.db.scalar("select count(*) from ts_meas").toInt() != rows + wells)
            state.SkipWithError("the timed writes failed");
        reportShareOfCopy(state, rows, medians);
        state.counters["rows"] = rows;
        state.counters["a_read_s"] = read;
        state.counters["a_read_us_per_row"] = read * 1e6 / rows;
        state.counters["a_read_peak_growth_MB"] = opened.peakKb / 1024.0;
        state.counters["b_all_s"] = all;
        state.counters["c_insert_rows_per_s"] = rows / medians.import;
        state.counters["c_last_insert_rows_per_s"] = rows / write;
        state.counters["d_overwrite_rows_per_s"] = rows / again;
        // The program's own processor time in the two writes; the rest is the server's.
        state.counters["e_insert_client_cpu_s"] = cpu1 - cpu0;
        state.counters["e_overwrite_client_cpu_s"] = cpu2 - cpu1;
    }
}
BENCHMARK(BM_TsImport)->Args({5, 5})->Args({50, 3})->Iterations(1)->Unit(benchmark::kSecond);

// Reading a file into the preview alone, for 28 wells (10,220 lines) and 274
// wells (100,010 lines): microseconds per line, and per preview row the
// resident memory the dialog keeps and the peak growth while it reads.
void BM_TsPreview(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int wells = int(state.range(0));
    const int rows = wells * 365;
    for (auto _ : state) {
        BenchDatabase bench(wells);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        QTemporaryDir dir;
        const QString file = writeFile(dir.path(), wells);
        TSImportCmdDialog dialog;
        double read = 0;
        const StepFootprint footprint = openFile(dialog, file, &read);
        if (dialog.records().size() != rows) {
            state.SkipWithError("not every row was read");
            return;
        }
        state.counters["lines"] = rows;
        state.counters["read_us_per_line"] = read * 1e6 / rows;
        reportReadFootprint(state, footprint, rows);
    }
}
BENCHMARK(BM_TsPreview)->Arg(28)->Arg(274)->Iterations(1)->Unit(benchmark::kSecond);

// Opening: building the window, loading the well and showing it once.
template <class Window> void open(int elementId, double* secs, long long* statements)
{
    const long long sent = sql::statementsSent();
    *secs = seconds([&] {
        Window window;
        window.loadElement(elementId);
        window.show();
        QApplication::processEvents();
    });
    *statements = sql::statementsSent() - sent;
}

void BM_TsOpenWell(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    for (auto _ : state) {
        BenchDatabase bench(1);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        // The earlier measurement of the setup and 364 more: 365 in all.
        PGconn* conn = projectContext().connection();
        const sql::Result added = sql::exec(conn, QStringLiteral(
            "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas, performer_id)"
            " select e.element_id, c.cycle_id, 1, c.date_start, -5,"
            " (select string_agg(to_char(d * 0.5, 'FM990.00') || ':' || to_char(-1 - 0.01 * ((c.number + d) % 50), 'FM990.00'), '|')"
            "  from generate_series(1, 30) d), 1"
            " from ts_elements e, cycles c where c.number between 1 and 364"));
        const sql::Result well = sql::exec(conn, QStringLiteral(
            "select min(e.element_id), count(*) from ts_elements e join ts_meas m using (element_id)"));
        if (!added.commandOk() || well.toInt(0, 1) != 365 || !projectContext().loadStates() ||
            !projectContext().loadCycles()) {
            state.SkipWithError("cannot set up the well");
            return;
        }
        const int id = well.toInt(0, 0);
        double passportSecs = 0, inspectorSecs = 0;
        long long passportStatements = 0, inspectorStatements = 0;
        open<TSElementPassport>(id, &passportSecs, &passportStatements);
        open<TSElementInspector>(id, &inspectorSecs, &inspectorStatements);
        state.counters["measurements"] = 365;
        state.counters["passport_s"] = passportSecs;
        state.counters["passport_statements"] = double(passportStatements);
        state.counters["inspector_s"] = inspectorSecs;
        state.counters["inspector_statements"] = double(inspectorStatements);
    }
}
BENCHMARK(BM_TsOpenWell)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--audit=off") == 0) {
            auditOff = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
