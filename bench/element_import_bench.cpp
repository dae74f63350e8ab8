// Cost of the element import on a real database (audit on): a file of N
// lines (1,000, 10,000, 100,000) "name;y;x;z;h;position" over 10 positions,
// read into rows as the preview does and written by the run in one
// transaction, beside COPY of the same element rows and props rows into the
// same tables (their triggers and indexes on), both timed alike (see
// common/ImportTiming.h); then the run again over the same file (every row
// matching, "Да (все)"; as many times as the import), and the preview of the
// attribute update over the N stored elements, their names looked up and
// their records read together, then its write (as many times as the import;
// the file's values are those stored, so that each call meets the same rows),
// and its write with every mark moved (each row written), each timed apart
// and per line (a preview's time per line stays flat from 10,000 to 100,000
// lines); the cells the dialog shows of the update's preview lines are made
// as it fills its table, timed apart; the bytes each preview keeps a line;
// and the import and the update's moved write again in turn, call by call,
// each from its own tables' state, for their ratio under one load, and the
// program's own processor time in each (the rest is the server's and the
// wait for it).
// The rows each figure meets: each call of the import beside COPY and of the
// turns starts from its tables given back as they were (TableState), then
// vacuumed and analysed and a checkpoint taken, so that the rows a write meets
// have their hint bits set and their pages all-visible, as a user's rows are
// once autovacuum has been by (and the position's loading read them): none of
// them pays a first visit's hint bits or pruning, and each pays the full image
// of a page it is the first to change after the checkpoint, as a user's write
// after the server's own checkpoint does. The turns' moved write
// (turn_update_moved_write) is the first update of the rows as the import
// stored them. The tables are given back once more after the turns:
// update_write's calls meet those rows, update_moved_write's first call the
// same rows (held by update_write's calls, not vacuumed since) and its later
// calls the rows the call before wrote, each call after a checkpoint.
// Goals: the import at 0.8 of COPY or more; the update's write at most the
// import's time, flat per line from 10,000 to 100,000 lines; its preview at
// most twice the import's preview; the run again flat per line as well.
// BM_ImportAfterAQuestion: the same file into a table whose statistics are
// those of a page (as after the server's own VACUUM ANALYZE of a new
// project), a question ("Нет") at line 101 ending the first statement there,
// each call in a new session: the time a line over the last quarter of the
// statements after it against the first quarter (goal: flat, at most 1.5),
// and the whole against the same import without the question (its anchor).
// Then the import as a user runs it, through the real host in script mode: the project loaded,
// VELKA_IMPORT_ELEMENTS, its dialog with its defaults (the element type "Деформационная марка"
// chosen, the file opened, its columns taken from its header line, "Импорт"), each line's position
// looked up by name and every element written with its properties; its time that of a host that
// loads the project and imports less that of one that only loads it, beside COPY of the same element
// and props rows with the audit (BM_ImportElements' floor) in the same round, every run from the
// tables as they were, the three in turn and their order turned every round. Printed at each size:
// the medians and their ratio (goal 1.1), what the import adds to the host's peak resident memory
// against the file's size and the host's whole peak, the machine's load; then the growth from each
// size to the next beside COPY's.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench element_import_bench                    the parts, then the command at 10^4 and 10^5 lines
//   scripts/bench element_import_bench SIZE...            the command through the host alone
//   scripts/bench element_import_bench --benchmark_filter=AfterAQuestion   the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3); with VELKA_BENCH_PROFILE set to a folder, one
// more run of the command is recorded there as elements-SIZE.data by perf (see
// common/HostRuns.h for VELKA_BENCH_PROFILE_EVENT).
#include "common/BenchRequireDb.h"
#include "common/HostRuns.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "core/SqlStatementCount.h"
#include "elements/ElementRecord.h"
#include "exchange/AttributeUpdate.h"
#include "exchange/ElementImportPreview.h"
#include "exchange/ElementImportRun.h"
#include "exchange/PositionNames.h"
#include "hostui/HostMemorySteps.h"
#include "nrxhostgate/hostoutput.h"
#include "support/HostProject.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace importtiming;

// The file's rows as the import's preview reads them; with `header`, its first line names the columns.
QVector<ImportRow> preview(const QString& path, PGconn* conn, bool header = false)
{
    ImportPreviewSettings s;
    s.columns = {0, 2, 1, 3, -1, -1, 4, 5, -1};
    s.separator = QStringLiteral(";");
    PositionNames positions(conn);
    QVector<ImportRow> rows;
    QVector<ImportLine> lines = readImportLines(path, false);
    if (header && !lines.isEmpty())
        lines.removeFirst();
    for (const ImportLine& line : lines) {
        const ImportPreviewLine parsed = parseImportLine(line, s, positions);
        if (parsed.listed)
            rows.append(parsed.row);
    }
    return rows;
}

QString csvText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString real(double v) { return QString::number(v, 'f', 9); }

// The bytes the process's allocations hold now, as the C library counts them.
size_t heldBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The bytes what `make` returns holds while it is kept.
template <class Make>
size_t bytesHeldBy(Make make)
{
    const size_t before = heldBytes();
    const auto held = make();
    const size_t after = heldBytes();
    return after > before ? after - before : 0;
}

// The rows the import writes for new elements, as COPY takes them: element
// rows with the ids the next elements get, and their props rows.
struct CopyRows
{
    QStringList elements, props;
};

CopyRows copyRowsOf(const QVector<ImportRow>& rows, int firstId)
{
    const ElementRecord record(kindIndexOfCode(QStringLiteral("dm")));
    const QString props = csvText(record.dynPropsText());
    CopyRows out;
    for (int i = 0; i < rows.size(); ++i) {
        const ImportRow& r = rows[i];
        const QString id = QString::number(firstId + i);
        out.elements << QStringList{id, QStringLiteral("'dm'"), csvText(r.name), QStringLiteral("'exist'"),
                                    QString::number(r.positionId), real(r.x), real(r.y), real(r.z), real(r.height),
                                    real(record.blockRotation), real(record.markerRotation()), real(record.scale)}
                                .join(QLatin1Char(','));
        out.props << id + QLatin1Char(',') + props;
    }
    return out;
}

bool copyElements(PGconn* conn, const CopyRows& rows)
{
    if (!run(conn, QStringLiteral("BEGIN")))
        return false;
    const bool ok =
        copybaseline::copyIn(conn, QStringLiteral("dm_elements"),
                             QStringLiteral("element_id, type_id, element_name, state_id, position_id, x, y, z, h, "
                                            "block_rotation, marker_rotation, scale"),
                             rows.elements) &&
        copybaseline::copyIn(conn, QStringLiteral("dm_dynprops"), QStringLiteral("element_id, props"), rows.props);
    return run(conn, ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

// The line naming the file's columns, which the dialog takes them from.
const QByteArray kHeaderLine = QByteArrayLiteral("Имя;Y;X;Отметка;Высота;Позиция\n");

// "ДМ.1;6000000.000;500000.000;100;0,5;Позиция 1" and so on: line i in position i % 10 + 1; the
// header line first when given.
void writeFile(const QString& path, int lines, const QByteArray& header = QByteArray())
{
    QByteArray text = header;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("ДМ.%1;%2;%3;%4;0,5;Позиция %5\n")
                    .arg(i + 1).arg(6000000 + i * 0.5, 0, 'f', 3).arg(500000 + i * 0.25, 0, 'f', 3)
                    .arg(100 + i % 7).arg(i % 10 + 1).toUtf8();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

const QString kBenchProject = QStringLiteral(
    "insert into projects (project_id, name) overriding system value values (1, 'bench');"
    "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
    "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
    "select i, 1, 'Позиция ' || i, i from generate_series(1, 10) i;");

void BM_ImportElements(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int calls = int(state.range(1));
    for (auto _ : state) {
        BenchProject bench(kBenchProject);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        TestDatabase& db = bench.db;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("elements.csv"));
        writeFile(path, lines);
        PGconn* conn = bench.conn();
        const ElementImportRun::Settings settings{QStringLiteral("dm"), QStringLiteral("dm_elements"), false, 0, 1};
        auto yesToAll = [](MatchState, const QString&) { return ElementImportRun::YesToAll; };

        const auto t0 = Clock::now();
        const QVector<ImportRow> rows = preview(path, conn);
        const double previewSeconds = secondsBetween(t0, Clock::now());

        TableState tables(db.conn(), {QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops")});
        const CopyRows copyRows = copyRowsOf(rows, db.scalar("select coalesce(max(element_id), 0) + 1 from dm_elements").toInt());
        auto import = [&] {
            QVector<ImportRow> written = rows;
            HostOutput::instance().clearTranscript();
            ElementImportRun run(conn, settings, yesToAll);
            return run.run(written);
        };
        const Medians medians = timeAlike(tables, calls, import, [&] { return copyElements(conn, copyRows); });

        // Once more for what it wrote and sent, then over the stored rows.
        const long long before = sql::statementsSent();
        const double cpu0 = processCpuSeconds();
        const bool ok1 = import();
        const double clientCpu = processCpuSeconds() - cpu0;
        const long long statements = sql::statementsSent() - before;
        const long written = db.scalar("select count(*) from dm_elements").toLong();
        const long props = db.scalar("select count(*) from dm_dynprops").toLong();
        // The run again over the stored rows, as many times as the import:
        // every row matches and stays as stored, so each call meets the same rows.
        long long secondStatements = 0;
        std::vector<double> seconds;
        for (int call = 0; call < calls; ++call) {
            const long long beforeSecond = sql::statementsSent();
            seconds.push_back(secondsOf([&] { import(); }));
            secondStatements = sql::statementsSent() - beforeSecond;
        }
        const Spread second = spreadOf(seconds);

        AttributePreviewSettings update;
        update.columns = {0, 2, 1, -1, -1, -1, -1, -1, -1};
        update.separator = QStringLiteral(";");
        PositionNames positions(conn);
        QVector<AttributePreviewLine> updatePreview;
        // Both previews in alternating rounds, as many as the import's calls,
        // the update's over the stored elements: a single shot of each on a
        // loaded machine differs from the next by more than their ratio.
        // The program's own processor time of each apart: the rest of the
        // update's is the server's and the wait for it.
        std::vector<double> importPreviews, updatePreviews;
        double importPreviewCpu = 0, updatePreviewCpu = 0;
        for (int call = 0; call < calls; ++call) {
            double cpu = processCpuSeconds();
            importPreviews.push_back(secondsOf([&] { preview(path, conn); }));
            importPreviewCpu += processCpuSeconds() - cpu;
            cpu = processCpuSeconds();
            updatePreviews.push_back(
                secondsOf([&] { updatePreview = *attributePreview(conn, readImportLines(path, false), update, positions); }));
            updatePreviewCpu += processCpuSeconds() - cpu;
        }
        // The cells the dialog makes of the lines as it fills its table, apart.
        const double cellsSeconds = secondsOf([&] {
            AttributePreviewCells cellsOf(update);
            for (const AttributePreviewLine& line : updatePreview)
                benchmark::DoNotOptimize(cellsOf.of(line));
        });
        // What each preview keeps for the run: the import's rows, the update's lines.
        const size_t importPreviewBytes = bytesHeldBy([&] { return preview(path, conn); });
        const size_t updatePreviewBytes =
            bytesHeldBy([&] { return *attributePreview(conn, readImportLines(path, false), update, positions); });
        const Spread importPreview = spreadOf(importPreviews);
        const Spread updatePreviewSpread = spreadOf(updatePreviews);
        const double updatePreviewSeconds = updatePreviewSpread.median;
        int found = 0;
        QVector<ImportRow> updateRows;
        QVector<ElementRecord> updateRecords;
        for (const AttributePreviewLine& line : updatePreview) {
            found += line.listed ? 1 : 0;
            updateRows.append(line.row);
            updateRecords.append(line.record);
        }
        // The import and the update's write with every mark moved in turn,
        // each call from its tables given back as they were (the import's
        // empty, the update's holding the rows the import stored), so that
        // both meet the same load: the medians of the import above and of
        // the writes below are taken many seconds apart, and a load that
        // changed meanwhile moved their ratio by a third either way.
        TableState stored(db.conn(), {QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops")},
                          QStringLiteral("bench_stored_"));
        // The program's own processor time of each call apart: the rest is
        // the server's and the wait for it.
        std::vector<double> importTurns, movedTurns, importTurnsCpu, movedTurnsCpu;
        bool turnsOk = stored.ok();
        for (int call = 0; call < calls && turnsOk; ++call) {
            turnsOk = tables.restore();
            double cpu = processCpuSeconds();
            importTurns.push_back(secondsOf([&] { turnsOk = import() && turnsOk; }));
            importTurnsCpu.push_back(processCpuSeconds() - cpu);
            QVector<ImportRow> moved = updateRows;
            for (ImportRow& row : moved)
                row.x += 0.0001;
            QVector<ElementRecord> records = updateRecords;
            turnsOk = turnsOk && stored.restore();
            HostOutput::instance().clearTranscript();
            cpu = processCpuSeconds();
            movedTurns.push_back(
                secondsOf([&] { turnsOk = runAttributeUpdate(conn, moved, records, false, -1) && turnsOk; }));
            movedTurnsCpu.push_back(processCpuSeconds() - cpu);
        }
        // The rows as the import stored them again, for the writes below.
        turnsOk = stored.restore() && turnsOk;
        HostOutput::instance().clearTranscript();
        const Spread importTurn = spreadOf(importTurns);
        const Spread movedTurn = spreadOf(movedTurns);

        // The write as many times as the import, each after a checkpoint;
        // the stored values stay those of the file, so each call meets the
        // same rows.
        bool updated = true;
        std::vector<double> updateWrites;
        for (int call = 0; call < calls && updated; ++call) {
            QVector<ElementRecord> records = updateRecords;
            run(db.conn(), QStringLiteral("CHECKPOINT"));
            HostOutput::instance().clearTranscript();
            updateWrites.push_back(
                secondsOf([&] { updated = runAttributeUpdate(conn, updateRows, records, false, -1); }));
        }
        // The same write with every line moving its mark (a tenth of a
        // millimetre more each call), so that every row is written.
        std::vector<double> movedWrites;
        // The records take the row versions each call writes.
        QVector<ElementRecord> records = updateRecords;
        for (int call = 0; call < calls && updated; ++call) {
            QVector<ImportRow> moved = updateRows;
            for (ImportRow& row : moved)
                row.x += 0.0001 * (call + 1);
            run(db.conn(), QStringLiteral("CHECKPOINT"));
            HostOutput::instance().clearTranscript();
            movedWrites.push_back(secondsOf([&] { updated = runAttributeUpdate(conn, moved, records, false, -1); }));
        }
        HostOutput::instance().clearTranscript();
        const Spread updateWrite = spreadOf(updateWrites);
        const Spread movedWrite = spreadOf(movedWrites);
        const double updateWriteSeconds = updateWrite.median;

        // Every row moved by the last call.
        const long moved = db.scalar(QStringLiteral("select count(*) from dm_elements where "
                                                    "abs(x - round(x::numeric, 2)::double precision - %1) < 1e-7")
                                         .arg(0.0001 * calls, 0, 'f', 4))
                               .toLong();
        if (!medians.ok || !ok1 || !updated || !turnsOk || moved != lines || rows.size() != lines || written != lines || props != lines || found != lines ||
            db.scalar("select count(*) from dm_elements").toLong() != lines)
            state.SkipWithError(qPrintable(QStringLiteral("run failed: %1 rows, %2 written, %3 props, %4 found, %5 moved")
                                               .arg(rows.size()).arg(written).arg(props).arg(found).arg(moved)));
        state.SetIterationTime(medians.import);
        reportShareOfCopy(state, lines, medians);
        state.counters["preview_s"] = previewSeconds;
        state.counters["import_us_per_row"] = medians.import * 1e6 / lines;
        state.counters["statements_per_row"] = double(statements) / lines;
        // The program's own processor time in the import; the rest is the server's.
        state.counters["import_client_cpu_us_per_row"] = clientCpu * 1e6 / lines;
        reportSpread(state, "second_run", second);
        state.counters["second_run_us_per_line"] = second.median * 1e6 / lines;
        state.counters["second_to_first"] = second.median / medians.import;
        state.counters["second_statements_per_row"] = double(secondStatements) / lines;
        // The attribute update's preview and its write apart, and per line.
        state.counters["preview_us_per_line"] = previewSeconds * 1e6 / lines;
        state.counters["update_preview_us_per_line"] = updatePreviewSeconds * 1e6 / lines;
        reportSpread(state, "update_preview", updatePreviewSpread);
        reportSpread(state, "import_preview", importPreview);
        state.counters["import_preview_us_per_line"] = importPreview.median * 1e6 / lines;
        state.counters["import_preview_client_cpu_us_per_line"] = importPreviewCpu * 1e6 / calls / lines;
        state.counters["update_preview_client_cpu_us_per_line"] = updatePreviewCpu * 1e6 / calls / lines;
        // Goal: the update's preview at most twice the import's, the medians of the alternating rounds.
        state.counters["update_preview_to_import_preview"] =
            importPreview.median > 0 ? updatePreviewSeconds / importPreview.median : 0;
        state.counters["update_preview_cells_us_per_line"] = cellsSeconds * 1e6 / lines;
        state.counters["import_preview_kept_bytes_per_line"] = double(importPreviewBytes) / lines;
        state.counters["update_preview_kept_bytes_per_line"] = double(updatePreviewBytes) / lines;
        reportSpread(state, "update_write", updateWrite);
        state.counters["update_write_us_per_line"] = updateWriteSeconds * 1e6 / lines;
        // Goal: a line of the update costs at most what a line of the import does.
        state.counters["update_write_to_import"] = medians.import > 0 ? updateWriteSeconds / medians.import : 0;
        reportSpread(state, "update_moved_write", movedWrite);
        state.counters["update_moved_write_us_per_line"] = movedWrite.median * 1e6 / lines;
        state.counters["update_moved_write_to_import"] = medians.import > 0 ? movedWrite.median / medians.import : 0;
        // Goal: at most 1, the two taken in turn, each from the same tables every call.
        reportSpread(state, "turn_import", importTurn);
        reportSpread(state, "turn_update_moved_write", movedTurn);
        state.counters["turn_update_moved_write_to_import"] = importTurn.median > 0 ? movedTurn.median / importTurn.median : 0;
        state.counters["turn_import_client_cpu_s"] = median(importTurnsCpu);
        state.counters["turn_update_moved_write_client_cpu_s"] = median(movedTurnsCpu);
    }
}
// When each element's line was printed. The lines of a statement come
// together once the server has written its rows, while it writes the next:
// the pause before a group of lines is the time of a statement.
struct PrintedLines
{
    PrintedLines()
    {
        m_timer.start();
        // An element's line, apart from the line ends printed after it.
        m_id = HostOutput::instance().addListener([this](const QString& text) {
            if (text.contains(QStringLiteral("элемент")))
                times.push_back(m_timer.nsecsElapsed() * 1e-9);
        });
    }
    ~PrintedLines() { HostOutput::instance().removeListener(m_id); }

    // Seconds a line, over the first and over the last quarter of the
    // statements after the first `skip` lines: the pauses over the lines.
    std::pair<double, double> firstAndLastQuarter(int skip) const
    {
        std::vector<std::pair<double, int>> groups;  // pause before, lines
        for (size_t k = size_t(skip) + 1; k < times.size(); ++k) {
            const double pause = times[k] - times[k - 1];
            if (pause > 0.001 || groups.empty())
                groups.push_back({pause, 0});
            ++groups.back().second;
        }
        const size_t quarter = std::max<size_t>(1, groups.size() / 4);
        if (groups.size() < 2 * quarter + 1)
            return {0, 0};
        auto perLine = [&](size_t from, size_t to) {
            double seconds = 0;
            int lines = 0;
            for (size_t g = from; g < to; ++g) {
                seconds += groups[g].first;
                lines += groups[g].second;
            }
            return lines > 0 ? seconds / lines : 0;
        };
        // The group right after the question waits for nothing before it: left out.
        return {perLine(1, 1 + quarter), perLine(groups.size() - quarter, groups.size())};
    }
    std::vector<double> times;

private:
    int m_id = -1;
    QElapsedTimer m_timer;
};

void BM_ImportAfterAQuestion(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int lines = int(state.range(0));
    const int calls = int(state.range(1));
    constexpr int kAsked = 100;  // lines before the one asked about
    for (auto _ : state) {
        // Line 101 names an element stored elsewhere in its position: asked, "Нет".
        BenchProject bench(kBenchProject +
                           QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id, x, y, z, h)"
                                          " values ('dm', 'ДМ.%1', 'exist', %2, 0, 0, 0, 0);")
                               .arg(kAsked + 1)
                               .arg(kAsked % 10 + 1));
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        TestDatabase& db = bench.db;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("elements.csv"));
        writeFile(path, lines);
        const QVector<ImportRow> rows = preview(path, bench.conn());
        const ElementImportRun::Settings settings{QStringLiteral("dm"), QStringLiteral("dm_elements"), false, 0, 1};
        TableState tables(db.conn(), {QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops")});
        std::vector<double> asked, plain, first, last;
        bool ok = tables.ok();
        long written = 0;
        for (int call = 0; call < calls && ok; ++call) {
            for (const bool question : {true, false}) {
                // The table in one page again (the rows taken back leave it
                // long), its statistics those of the page; a new session: no plan kept.
                ok = ok && tables.restore() && run(db.conn(), QStringLiteral("VACUUM (FULL, ANALYZE) dm_elements, dm_dynprops")) &&
                     projectContext().reconnect();
                QVector<ImportRow> file = rows;
                if (!question)
                    file[kAsked].name += QStringLiteral("а");  // a new name: no question
                HostOutput::instance().clearTranscript();
                PrintedLines printed;
                ElementImportRun run(projectContext().connection(), settings,
                                     [](MatchState, const QString&) { return ElementImportRun::No; });
                const double s = secondsOf([&] { ok = ok && run.run(file); });
                (question ? asked : plain).push_back(s);
                const auto [firstQuarter, lastQuarter] = printed.firstAndLastQuarter(kAsked + 1);
                if (question && firstQuarter > 0) {
                    first.push_back(firstQuarter);
                    last.push_back(lastQuarter);
                }
                if (question)
                    written = db.scalar("select count(*) from dm_elements").toLong();
            }
        }
        HostOutput::instance().clearTranscript();
        if (!ok || written != lines || first.empty())
            state.SkipWithError(qPrintable(QStringLiteral("run failed: %1 rows stored of %2").arg(written).arg(lines)));
        const Spread a = spreadOf(asked), p = spreadOf(plain), f = spreadOf(first), l = spreadOf(last);
        state.SetIterationTime(a.median);
        reportSpread(state, "import", a);
        reportSpread(state, "anchor_import_without_question", p);
        state.counters["import_to_anchor"] = p.median > 0 ? a.median / p.median : 0;
        state.counters["import_us_per_line"] = a.median * 1e6 / lines;
        reportSpread(state, "first_quarter_s_per_line", f);
        reportSpread(state, "last_quarter_s_per_line", l);
        // Goal: flat, a line of the last statements costing what one of the first did (at most 1.5 of it).
        state.counters["last_to_first"] = f.median > 0 ? l.median / f.median : 0;
        state.counters["last_to_first_goal"] = 1.5;
    }
}
BENCHMARK(BM_ImportAfterAQuestion)
    ->Args({10000, 3})
    ->Args({100000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ImportElements)
    ->Args({1000, 5})
    ->Args({10000, 5})
    ->Args({100000, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

constexpr double kGoalToCopy = 1.1;

// The floor is COPY.
struct HostImportFigures : hostruns::BesideFloor
{
    int lines = 0;
    double fileMb = 0;
    bool ok = false;
};

HostImportFigures measureHostImport(int lines, int rounds)
{
    HostImportFigures f;
    f.lines = lines;
    std::fprintf(stderr, "%d lines: the project...\n", lines);
    BenchProject bench(kBenchProject, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("elements.csv"));
    writeFile(path, lines, kHeaderLine);
    f.fileMb = QFileInfo(path).size() / 1048576.0;
    const QString project = bench.ok ? writeHostProject(bench.db, dir.path(), 1) : QString();
    if (project.isEmpty()) {
        std::printf("%d lines: cannot connect or write the project\n", lines);
        return f;
    }
    TestDatabase& db = bench.db;
    PGconn* conn = bench.conn();
    // COPY's rows: the file's lines as the preview reads them.
    QVector<ImportRow> rows = preview(path, conn, true);
    if (rows.size() != lines) {
        std::printf("%d lines: %d read\n", lines, int(rows.size()));
        return f;
    }
    const CopyRows copyRows = copyRowsOf(rows, db.scalar("select coalesce(max(element_id), 0) + 1 from dm_elements").toInt());
    rows.clear();
    TableState tables(db.conn(), {QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops")});
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList import = load + QStringList{QStringLiteral("VELKA_IMPORT_ELEMENTS"),
                                                  QStringLiteral("@dialog choose ElTypeCombo Деформационная марка"),
                                                  QStringLiteral("@dialog click OpenFileBtn"), QStringLiteral("@file ") + path,
                                                  QStringLiteral("@dialog click ImportBtn")};
    const QString written = QStringLiteral("select count(*) from dm_elements e join dm_dynprops using (element_id)"
                                           " where e.position_id between 1 and 10");
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, imported;
        double copy = 0;
        bool copied = false;
        long rowsWritten = -1;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%d lines, round %d: %s...\n", lines, round + 1,
                         slot == 0 ? "load" : slot == 1 ? "load and import" : "COPY");
            if (!tables.restore()) {
                std::printf("%d lines: the tables cannot be given back\n", lines);
                return f;
            }
            if (slot == 0) {
                alone = hostruns::measureHost(dir.path(), load);
            } else if (slot == 1) {
                imported = hostruns::measureHost(dir.path(), import);
                rowsWritten = db.scalar(written).toLong();
            } else {
                copy = secondsOf([&] { copied = copyElements(conn, copyRows); });
            }
        }
        if (!alone.ok || !imported.ok || !copied || rowsWritten != lines) {
            std::printf("%d lines: a run failed (%ld elements written, COPY %s):\n%s\n", lines, rowsWritten,
                        copied ? "done" : "failed", qPrintable((alone.ok ? imported.out : alone.out).right(3000)));
            return f;
        }
        f.add(alone, imported, copy);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE") && tables.restore())
        hostruns::recordHost(dir.path(), import,
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("elements-%1.data").arg(lines)));
    tables.restore();
    f.ok = true;
    return f;
}

int runHostImports(const std::vector<int>& sizes)
{
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    const int rounds = hostruns::roundsAsked();
    const std::vector<HostImportFigures> all = hostruns::measureSizes(sizes, [&](int n) { return measureHostImport(n, rounds); });
    if (all.empty())
        return 1;
    using hostruns::median;
    std::printf("\nVELKA_IMPORT_ELEMENTS through the host beside an audited COPY of the same rows (wall seconds, "
                "median of %d rounds; min..max)\n", rounds);
    bool met = true;
    for (const HostImportFigures& f : all) {
        const double command = median(f.command), copy = median(f.floor), ratio = command / copy;
        const double added = median(f.addedMb);
        met = met && ratio <= kGoalToCopy;
        std::printf("%7d lines (%5.1f MB): command %7.2f s (%.2f..%.2f), COPY %6.2f s (%.2f..%.2f): command / COPY %.2f x "
                    "(goal <= %.1f: %s); peak +%.0f MB = %.1f x the file, host's peak %.0f MB; processor %.2f s; load %.1f\n",
                    f.lines, f.fileMb, command, *std::min_element(f.command.begin(), f.command.end()),
                    *std::max_element(f.command.begin(), f.command.end()), copy,
                    *std::min_element(f.floor.begin(), f.floor.end()), *std::max_element(f.floor.begin(), f.floor.end()), ratio,
                    kGoalToCopy, hostruns::verdict(ratio <= kGoalToCopy), added, added / f.fileMb, median(f.peakMb),
                    median(f.commandCpu), median(f.load));
        // COPY's own time swings with the load by more than the goal's margin: each round's command
        // beside the COPY of the same round, run next to it under about the same load.
        std::vector<double> paired;
        for (std::size_t r = 0; r < f.command.size() && r < f.floor.size(); ++r)
            if (f.floor[r] > 0)
                paired.push_back(f.command[r] / f.floor[r]);
        if (!paired.empty())
            std::printf("%7d lines: each round's command / its COPY: median %.2f x (%.2f..%.2f)\n", f.lines, median(paired),
                        *std::min_element(paired.begin(), paired.end()), *std::max_element(paired.begin(), paired.end()));
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double items = double(all[i].lines) / all[i - 1].lines;
        const double growth = median(all[i].command) / median(all[i - 1].command);
        const double copyGrowth = median(all[i].floor) / median(all[i - 1].floor);
        std::printf("growth %d -> %d lines: command %.2f x (%.2f a line), COPY %.2f x (%.2f a line)\n", all[i - 1].lines,
                    all[i].lines, growth, growth / items, copyGrowth, copyGrowth / items);
    }
    std::printf("element import goal: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const hostruns::Asked asked = hostruns::askedOf(argc, argv, {10000, 100000});
    if (asked.parts) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return asked.sizes.empty() ? 0 : runHostImports(asked.sizes);
}
