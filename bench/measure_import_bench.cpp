// The measurement imports on a real database, per kind: (a) reading a file
// into the preview, (b) "Все" with a performer, (c) writing every row as a new
// measurement, (d) writing them again answering "Да для всех". Each figure is
// reported as microseconds and statements per line, for files of 1,000,
// 10,000 and 100,000 lines (some names in Latin look-alikes).
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench measure_import_bench
#include "common/BenchRequireDb.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "measures/KindMeasure.h"
#include "core/ProjectContext.h"
#include "kinds/ggs/GGSImportCmdDialog.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tss/TSSImportCmdDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace {

// 1,000 wells, 1,000 stabilisers and 1,000 snow-survey points on the current position and as many on another, 100 cycles,
// 10 devices, 5 performers.
using namespace importtiming;

struct BenchDatabase : BenchProject
{
    BenchDatabase()
        : BenchProject(QStringLiteral(
                           "insert into projects (project_id, name) overriding system value values (1, 'bench');"
                           "insert into objects (object_id, project_id) overriding system value values (1, 1);"
                           "insert into subobjects (subobject_id, object_id) overriding system value values (1, 1);"
                           "insert into positions (position_id, subobject_id, position) overriding system value values"
                           " (1, 1, 'П1'), (2, 1, 'П2');"
                           "insert into ggs_elements (element_name, type_id, state_id, position_id)"
                           "  select 'ГГС.' || lpad(i::text, 4, '0'), 'ggs', 'exist', 1 from generate_series(1, 1000) i;"
                           "insert into ggs_elements (element_name, type_id, state_id, position_id)"
                           "  select 'ГГС.' || lpad(i::text, 4, '0'), 'ggs', 'exist', 2 from generate_series(1, 1000) i;"
                           "insert into tsg_elements (element_name, type_id, state_id, position_id)"
                           "  select 'ТСГ.' || lpad(i::text, 4, '0'), 'tsg', 'exist', p from generate_series(1, 1000) i,"
                           "  generate_series(1, 2) p;"
                           "insert into tss_elements (element_name, type_id, state_id, position_id)"
                           "  select 'Т.' || lpad(i::text, 4, '0'), 'tss_p', 'exist', p from generate_series(1, 1000) i,"
                           "  generate_series(1, 2) p;"
                           "insert into cycles (number, date_start, date_end) select i, date '2023-01-01' + (i - 1) * interval '1 month',"
                           "  date '2023-01-01' + i * interval '1 month' - interval '1 day' from generate_series(1, 100) i;"
                           "insert into devices (name, serial) select 'уровнемер', 'SN' || i from generate_series(1, 10) i;"
                           "insert into performers (fullname, name) select 'И' || i, 'И' || i from generate_series(1, 5) i;"),
                       1)
    {
    }
};

// lines rows: every well once per 1,000 lines, each 1,000-line block in its
// own monthly cycle, every seventh name in Latin look-alikes ("TTC" is not a
// look-alike of "ГГС", so the Latin names keep the Cyrillic "ГГС" and differ
// in the separator: a hyphen for the point).
QString writeGgsFile(const QString& dir, int lines)
{
    QString text = QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\n");
    for (int i = 0; i < lines; ++i) {
        const int well = i % 1000 + 1;
        const QDate day = QDate(2023, 1, 1).addMonths(i / 1000 % 100).addDays(well % 27);
        const QString number = QStringLiteral("%1").arg(well, 4, 10, QLatin1Char('0'));
        const QString name = (i % 7 == 0 ? QStringLiteral("ГГC-") : QStringLiteral("ГГС.")) + number;
        text += QStringLiteral("%1;%2;-%3,%4 м;SN%5\n")
                    .arg(name, day.toString(QStringLiteral("dd.MM.yy")))
                    .arg(well % 10)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(i % 10 + 1);
    }
    const QString path = dir + QStringLiteral("/levels.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

// The same lines for stabilisers: air and exchanger temperatures, every
// seventh name in Latin look-alikes as for the wells ("ТCГ-0001", a Latin C).
QString writeTsgFile(const QString& dir, int lines)
{
    QString text = QStringLiteral("Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n");
    for (int i = 0; i < lines; ++i) {
        const int element = i % 1000 + 1;
        const QDate day = QDate(2023, 1, 1).addMonths(i / 1000 % 100).addDays(element % 27);
        const QString number = QStringLiteral("%1").arg(element, 4, 10, QLatin1Char('0'));
        const QString name = (i % 7 == 0 ? QStringLiteral("ТCГ-") : QStringLiteral("ТСГ.")) + number;
        text += QStringLiteral("%1;%2;-%3,%4;-%5.5;SN%6\n")
                    .arg(name, day.toString(QStringLiteral("dd.MM.yy")))
                    .arg(element % 30)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(element % 20)
                    .arg(i % 10 + 1);
    }
    const QString path = dir + QStringLiteral("/temperatures.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

// The same lines for snow-survey points: density and height, every seventh
// name in a Latin look-alike ("T-0001", a Latin T).
QString writeTssFile(const QString& dir, int lines)
{
    QString text = QStringLiteral("Имя;Дата;Плотность;Высота;SN прибора\n");
    for (int i = 0; i < lines; ++i) {
        const int element = i % 1000 + 1;
        const QDate day = QDate(2023, 1, 1).addMonths(i / 1000 % 100).addDays(element % 27);
        const QString number = QStringLiteral("%1").arg(element, 4, 10, QLatin1Char('0'));
        const QString name = (i % 7 == 0 ? QStringLiteral("T-") : QStringLiteral("Т.")) + number;
        text += QStringLiteral("%1;%2;0,%3;0.%4;SN%5\n")
                    .arg(name, day.toString(QStringLiteral("dd.MM.yy")))
                    .arg(element % 40 + 10)
                    .arg(i % 90 + 10)
                    .arg(i % 10 + 1);
    }
    const QString path = dir + QStringLiteral("/snow.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

struct Step
{
    double seconds = 0;
    long statements = 0;
};

Step measure(const std::function<void()>& step)
{
    StatementCounter statements(projectContext().connection());
    const auto start = std::chrono::steady_clock::now();
    step();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), statements.count()};
}

// A write is timed without the protocol trace (it would slow the client, and
// COPY runs without it); its statements are those the import counts.
template <class Dialog>
Step measureWrite(Dialog& dialog)
{
    const auto start = std::chrono::steady_clock::now();
    dialog.importMeasures();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), dialog.lastStatements()};
}

void report(benchmark::State& state, const char* name, const Step& step, int lines)
{
    state.counters[std::string(name) + "_us_per_line"] = step.seconds * 1e6 / lines;
    state.counters[std::string(name) + "_stmts_per_line"] = double(step.statements) / lines;
}

template <class Dialog>
void runImport(benchmark::State& state, const std::function<QString(const QString&, int)>& writeFile, const char* measTable)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int calls = int(state.range(1));
    for (auto _ : state) {
        BenchDatabase bench;
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        QTemporaryDir dir;
        const QString file = writeFile(dir.path(), lines);
        Dialog dialog;
        const Step read = measure([&] { dialog.openFile(file); });
        auto* performers = dialog.template findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
        performers->setCurrentIndex(1);
        const Step all = measure([&] { dialog.template findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click(); });
        int checked = 0;
        for (int r = 0; r < dialog.previewModel()->rowCount(); ++r)
            checked += dialog.previewModel()->isChecked(r);
        if (checked != lines) {
            state.SkipWithError("not every line was resolved");
            return;
        }
        const auto& records = dialog.records();
        // The first write and COPY of its rows, alike; then once more for the
        // statements it sends. Lines beyond the first thousand meet their
        // well in their own cycle only once.
        const Medians medians = timeAgainstCopyOf(
            bench.db, projectContext().connection(), QLatin1String(measTable), records.first()->idColumn(),
            records.first()->rowColumns(), rowValuesOf(records), calls, [&] {
                dialog.importMeasures();
                return true;
            });
        const Step write = measureWrite(dialog);
        HostDialogDriver::instance().answerNext([](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->button(QMessageBox::YesToAll)->click();
        });
        const Step again = measureWrite(dialog);
        const QString stored = bench.db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(measTable)));
        if (!medians.ok || stored.toInt() != lines) {
            state.SkipWithError("wrong number of stored measurements");
            return;
        }
        reportShareOfCopy(state, lines, medians);
        report(state, "a_read", read, lines);
        report(state, "b_all", all, lines);
        report(state, "c_write", write, lines);
        report(state, "d_rewrite", again, lines);
        state.counters["c_rows_per_s"] = lines / medians.import;
        state.counters["d_rows_per_s"] = lines / again.seconds;
    }
}
// Reading a file into the preview alone: microseconds per line, and per
// preview row the resident memory the dialog keeps and the peak growth while
// it reads.
template <class Dialog>
void runPreview(benchmark::State& state, const std::function<QString(const QString&, int)>& writeFile)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    for (auto _ : state) {
        BenchDatabase bench;
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        QTemporaryDir dir;
        const QString file = writeFile(dir.path(), lines);
        Dialog dialog;
        Step read;
        const StepFootprint footprint = footprintOf([&] { read = measure([&] { dialog.openFile(file); }); });
        if (dialog.previewModel()->rowCount() != lines) {
            state.SkipWithError("not every line was read");
            return;
        }
        report(state, "read", read, lines);
        reportReadFootprint(state, footprint, lines);
    }
}

void BM_GgsPreview(benchmark::State& state)
{
    runPreview<GGSImportCmdDialog>(state, writeGgsFile);
}
BENCHMARK(BM_GgsPreview)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GgsImport(benchmark::State& state)
{
    runImport<GGSImportCmdDialog>(state, writeGgsFile, "ggs_meas");
}
BENCHMARK(BM_GgsImport)->Args({1000, 9})->Args({10000, 5})->Args({100000, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TsgImport(benchmark::State& state)
{
    runImport<TSGImportCmdDialog>(state, writeTsgFile, "tsg_meas");
}
BENCHMARK(BM_TsgImport)->Args({1000, 9})->Args({10000, 5})->Args({100000, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TssImport(benchmark::State& state)
{
    runImport<TSSImportCmdDialog>(state, writeTssFile, "tss_meas");
}
BENCHMARK(BM_TssImport)->Args({1000, 9})->Args({10000, 5})->Args({100000, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
