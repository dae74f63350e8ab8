// The RP measurement import on a real database: files of 1,000, 10,000 and
// 100,000 lines naming 1,000 reference points of one position in 50 cycles.
// Reports the read (parse, resolve, both tables) per line, the statements per
// read, the memory the read keeps per line, and the write of the file's
// measurements (first into an empty table, timed beside COPY of the same rows
// alike, see common/ImportTiming.h; then again with "Да для всех") in rows
// per second with the statements sent.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench rp_import_bench
#include "common/BenchRequireDb.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "core/ProjectContext.h"
#include "kinds/rp/RPImportCmdDialog.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureImport.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace importtiming;

const QString kSetup = QStringLiteral(
    "insert into projects (project_id, name) overriding system value values (1, 'bench');"
    "insert into objects (object_id, project_id) overriding system value values (1, 1);"
    "insert into subobjects (subobject_id, object_id) overriding system value values (1, 1);"
    "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'P');"
    "insert into rp_elements (element_name, type_id, state_id, position_id) "
    "  select 'RP' || lpad(i::text, 4, '0'), 'rp_gl', 'exist', 1 from generate_series(1, 1000) i;"
    "insert into cycles (number, date_start, date_end, description) select i, date '2020-01-01' + (i - 1) * interval '1 month',"
    "  date '2020-01-01' + i * interval '1 month' - interval '1 day', 'C' || i from generate_series(1, 50) i;"
    "insert into devices (name, serial) values ('Нивелир', 'SN1');"
    "insert into performers (performer_id, fullname, name) overriding system value values (1, 'Иванов', 'И');");

// Line i: point i % 1000 in cycle (i / 1000) % 50, on the 10th of that month.
QString writeFile(const QTemporaryDir& dir, int lines)
{
    QByteArray text = "Ведомость\nИмя;Дата;Отметка;Точность;SN прибора\n";
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        const QDate day = QDate(2020, 1, 10).addMonths((i / 1000) % 50);
        text += QStringLiteral("RP%1;%2;%3,%4 м;0.002;SN1\n")
                    .arg(i % 1000 + 1, 4, 10, QLatin1Char('0'))
                    .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
                    .arg(100 + i % 7)
                    .arg(i % 10000, 4, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    const QString path = dir.filePath(QStringLiteral("rp_%1.csv").arg(lines));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

double secondsSince(Clock::time_point start) { return secondsBetween(start, Clock::now()); }

void BM_RpImport(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int calls = int(state.range(1));
    BenchProject bench(kSetup, 1);
    if (!bench.ok) {
        state.SkipWithError("no connection");
        return;
    }
    QTemporaryDir dir;
    const QString path = writeFile(dir, lines);
    for (auto _ : state) {
        RPImportCmdDialog dialog;
        resetPeakResident();
        const long rssBefore = procStatusKb("VmRSS");
        long readStatements = 0;
        auto start = std::chrono::steady_clock::now();
        {
            StatementCounter statements(projectContext().connection());
            dialog.openFile(path);
            readStatements = statements.count();
        }
        const double read = secondsSince(start);
        const long kept = procStatusKb("VmHWM") - rssBefore;
        if (dialog.records().size() != lines) {
            state.SkipWithError("not every line was read");
            return;
        }
        auto* performers = dialog.findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
        performers->setCurrentIndex(performers->findData(1));
        dialog.findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click();

        QList<RPMeasure*> records;
        for (RPMeasure* r : dialog.records())
            if (r->isValid())
                records << r;
        auto answerYesToAll = [](const QStringList&) { return RPMeasureImport::YesToAll; };
        // The first write and COPY of its rows, alike; then once more for
        // what it sent, and again over the rows it wrote.
        const Medians medians = timeAgainstCopyOf(
            bench.db, projectContext().connection(), QStringLiteral("rp_meas"), QStringLiteral("meas_rp_id"),
            records.first()->rowColumns(), rowValuesOf(records), calls, [&] {
                RPMeasureImport run(projectContext().connection(), answerYesToAll);
                run.run(records);
                return run.written() == lines;
            });
        RPMeasureImport first(projectContext().connection(), answerYesToAll);
        first.run(records);
        RPMeasureImport again(projectContext().connection(), answerYesToAll);
        start = std::chrono::steady_clock::now();
        again.run(records);
        const double rewritten = secondsSince(start);
        if (!medians.ok)
            state.SkipWithError("the timed writes failed");
        reportShareOfCopy(state, lines, medians);
        // The preview (the read) and the write apart, and per line.
        state.counters["read_s"] = read;
        state.counters["read_us_per_line"] = read * 1e6 / lines;
        state.counters["write_s"] = medians.import;
        state.counters["write_us_per_line"] = medians.import * 1e6 / lines;
        state.counters["read_statements"] = double(readStatements);
        state.counters["read_kb_per_line"] = double(kept) / lines;
        state.counters["write_statements"] = first.statements();
        state.counters["rewrite_rows_per_s"] = lines / rewritten;
        state.counters["rewrite_statements"] = again.statements();
    }
}
BENCHMARK(BM_RpImport)->Args({1000, 9})->Args({10000, 5})->Args({100000, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

// What the server itself takes for the same rows: one INSERT … SELECT and one
// UPDATE over 100,000 rows with the table's foreign keys, no client in between.
void BM_ServerBaseline(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    BenchProject bench(kSetup, 1);
    const int rows = int(state.range(0));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench.db.exec(QStringLiteral("insert into rp_meas (element_id, cycle_id, device_id, date, meas, precis, performer_id) "
                                     "select i %% 1000 + 1, (i / 1000) %% 50 + 1, 1, date '2020-01-10', 100.1234, 0.002, 1 "
                                     "from generate_series(0, %1) i").arg(rows - 1).replace("%%", "%"));
        const double inserted = secondsSince(start);
        start = std::chrono::steady_clock::now();
        bench.db.exec(QStringLiteral("update rp_meas set meas = meas + 1, device_id = 1, performer_id = 1"));
        const double updated = secondsSince(start);
        state.counters["insert_rows_per_s"] = rows / inserted;
        state.counters["update_rows_per_s"] = rows / updated;
    }
}
BENCHMARK(BM_ServerBaseline)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
