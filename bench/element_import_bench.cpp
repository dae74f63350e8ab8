// Cost of the element import on a real database (audit trigger on): a file
// of N lines "name;y;x;z;h;position" over 10 positions, read into rows as the
// preview does, written by the run in one transaction, then run again over
// the same file (every row matching, "Да (все)"); and the preview of the
// attribute update over the N stored elements, their names looked up together.
// Run by hand against a test cluster: /work/benchrun.sh build-rel/bench/element_import_bench
#include "core/ProjectContext.h"
#include "core/SqlStatementCount.h"
#include "exchange/AttributeUpdate.h"
#include "exchange/ElementImportPreview.h"
#include "exchange/ElementImportRun.h"
#include "exchange/PositionNames.h"
#include "nrxhostgate/hostoutput.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

QVector<ImportRow> preview(const QString& path, PGconn* conn)
{
    ImportPreviewSettings s;
    s.columns = {0, 2, 1, 3, -1, -1, 4, 5, -1};
    s.separator = QStringLiteral(";");
    PositionNames positions(conn);
    QVector<ImportRow> rows;
    for (const ImportLine& line : readImportLines(path, false)) {
        const ImportPreviewLine parsed = parseImportLine(line, s, positions);
        if (parsed.listed)
            rows.append(parsed.row);
    }
    return rows;
}

void BM_ImportElements(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int lines = int(state.range(0));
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
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
                "select i, 1, 'Позиция ' || i, i from generate_series(1, 10) i;");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("elements.csv"));
        {
            QByteArray text;
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("ДМ.%1;%2;%3;%4;0,5;Позиция %5\n")
                            .arg(i + 1).arg(6000000 + i * 0.5, 0, 'f', 3).arg(500000 + i * 0.25, 0, 'f', 3)
                            .arg(100 + i % 7).arg(i % 10 + 1).toUtf8();
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
        PGconn* conn = ctx.connection();
        const ElementImportRun::Settings settings{QStringLiteral("dm"), QStringLiteral("dm_elements"), false, 0, 1};
        auto yesToAll = [](MatchState, const QString&) { return ElementImportRun::YesToAll; };

        const auto t0 = Clock::now();
        QVector<ImportRow> rows = preview(path, conn);
        const auto t1 = Clock::now();
        const long before = sql::statementsSent();
        HostOutput::instance().clearTranscript();
        ElementImportRun first(conn, settings, yesToAll);
        const bool ok1 = first.run(rows);
        const auto t2 = Clock::now();
        const long statements = sql::statementsSent() - before;
        const long written = db.scalar("select count(*) from dm_elements").toLong();
        const long props = db.scalar("select count(*) from dm_dynprops").toLong();

        QVector<ImportRow> again = preview(path, conn);
        const auto t3 = Clock::now();
        HostOutput::instance().clearTranscript();
        ElementImportRun second(conn, settings, yesToAll);
        const bool ok2 = second.run(again);
        const auto t4 = Clock::now();

        AttributePreviewSettings update;
        update.columns = {0, 2, 1, -1, -1, -1, -1, -1, -1};
        update.separator = QStringLiteral(";");
        PositionNames positions(conn);
        const QVector<AttributePreviewLine> updatePreview = attributePreview(conn, readImportLines(path, false), update, positions);
        const auto t5 = Clock::now();
        int found = 0;
        for (const AttributePreviewLine& line : updatePreview)
            found += line.listed ? 1 : 0;

        if (!ok1 || !ok2 || rows.size() != lines || written != lines || props != lines || found != lines ||
            db.scalar("select count(*) from dm_elements").toLong() != lines)
            state.SkipWithError(qPrintable(QStringLiteral("run failed: %1 rows, %2 written, %3 props, %4 found")
                                               .arg(rows.size()).arg(written).arg(props).arg(found)));
        state.SetIterationTime(seconds(t1, t2));
        state.counters["preview_s"] = seconds(t0, t1);
        state.counters["import_s"] = seconds(t1, t2);
        state.counters["import_us_per_row"] = seconds(t1, t2) * 1e6 / lines;
        state.counters["rows_per_s"] = lines / seconds(t1, t2);
        state.counters["statements_per_row"] = double(statements) / lines;
        state.counters["second_run_s"] = seconds(t3, t4);
        state.counters["second_to_first"] = seconds(t3, t4) / seconds(t1, t2);
        state.counters["update_preview_s"] = seconds(t4, t5);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
    }
}
BENCHMARK(BM_ImportElements)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
