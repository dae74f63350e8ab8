// Cost of storing a position's drawing of 10,000 and 100,000 marks (about 9 and 90 MB
// of DXF) as VELKA_SYNC_DWG_DB stores it (the hold, the update while the stored
// drawing is the one fetched, its audit), beside a bare UPDATE of the same
// bytes into a table of one bytea column with no trigger and no digest, compressed
// as the drawing is (what sending and writing the bytes once costs), and beside the same store with
// the audit off (the audit's own cost; audit_under_noise=1 where the store with
// the audit came out no slower than without it), and beside the store's UPDATE sent
// alone (the server's share). Each call stores the other of two drawings
// that differ in their first line, so that every store changes the stored
// drawing and is logged; the calls of a round take turns, each after a
// checkpoint. Beside them, the whole command a user waits for ("Чертеж"
// stored from the open drawing: the drawing saved to its file and stored),
// each call alternating between two open drawings that differ by one line,
// and the whole VELKA_SYNC_DWG_DB past its questions (the drawing's blocks
// checked against the position's rows, "Анализ чертежа", then the store), its
// goal the same 1.3 times the bare UPDATE (sync_to_bare), the analysis timed
// apart (sync_analysis).
// Least, median and most seconds of each; goals: the store at most 1.5 times
// the bare UPDATE, the whole command at most 1.3 times, the latter also as the
// median of each round's command to that round's bare UPDATE (by_round), which
// a load changing over the run moves far less than the ratio of the medians.
// Five rounds at 100,000 marks; fifteen at 10,000, whose calls take a fifth of
// a second and which a loaded machine stretches one at a time by as much (the
// bare UPDATE alone from 0.16 to 0.36 s in one run). Beside them, the
// processor seconds this process spent in the whole command and in the bare
// UPDATE (the host's own share, steady on a loaded machine), and what the
// whole command adds to this process's resident memory at its peak, in KB a
// mark (goal: 1.5; the drawing's bytes alone are about 0.9).
// Then the command as a user runs it through the real host: VELKA_SYNC_DWG_DB answered "Чертеж"
// on the drawn position of 10,000 and 100,000 marks (common/BowlPosition.h: the load opens the
// marks drawn; the command checks every block against the rows, saves the drawing and stores it),
// its time that of a host that loads and stores less that of one that only loads, beside the bare
// UPDATE of the position's stored bytes (sent from this process, as above) in the same round, the
// runs in turn and their order turned every round. The command is timed twice: on the drawing as
// loaded, which is the one stored (the server then writes nothing), and on the drawing changed by
// a line drawn after the load (a host that loads and draws it being the one less), which the server
// writes as a user's edited drawing. Printed at each size and for each: the medians and their
// ratio (goal 1.3), what the command adds to the host's peak resident memory against the drawing's
// size and the host's whole peak, its processor seconds and the machine's load; then the growth from
// each size to the next beside the bare UPDATE's.
// Run on a throw-away cluster, which scripts/bench starts:
//   scripts/bench drawing_store_bench                 the parts, then the command at 10^4, 10^5 and 10^6
//   scripts/bench drawing_store_bench SIZE...         the command through the host alone
//   scripts/bench drawing_store_bench --benchmark_... the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3); with VELKA_BENCH_PROFILE set to a folder, one
// more run of the command on the changed drawing is recorded there as store-SIZE.data by perf (see
// common/HostRuns.h for VELKA_BENCH_PROFILE_EVENT).
#include "common/BenchRequireDb.h"
#include "common/BowlPosition.h"
#include "common/HostRuns.h"
#include "common/ImportTiming.h"
#include "common/MarkDrawing.h"
#include "common/ProcStatus.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/StoredPositionDrawing.h"
#include "core/Sql.h"
#include "core/WorkingDrawingFiles.h"
#include "elements/SyncDrawingToDb.h"
#include "elements/SyncErrorMarks.h"
#include "nrxdbgate/NrxDbGate.h"
#include "hostui/HostMemorySteps.h"
#include "nrxhostgate/hostoutput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using namespace importtiming;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The bare table: one bytea column with no trigger and no digest, compressed as the position's
// drawing is, so that the two write the same bytes alike.
const char* const kBareTable =
    "create table bench_bare (id integer primary key, content bytea);"
    "insert into bench_bare values (1, '');"
    "do $$ begin if (select attcompression from pg_attribute where attrelid = 'positions_files'::regclass "
    "and attname = 'content') = 'l' then alter table bench_bare alter column content set compression lz4; end if; "
    "end $$;";

void BM_StoreDrawing(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int marks = int(state.range(0));
    const int rounds = int(state.range(1));
    for (auto _ : state) {
        QTemporaryDir dir;
        // Two drawings of the same marks; the second opens with a comment.
        const QString drawn = dir.filePath(QStringLiteral("drawn.dxf"));
        markdrawing::buildDrawing(marks)->saveAs(drawn.toStdWString().c_str());
        const QByteArray first = readAll(drawn);
        const QString paths[2] = {dir.filePath(QStringLiteral("a.dxf")), dir.filePath(QStringLiteral("b.dxf"))};
        if (first.isEmpty() || !writeAll(paths[0], first) ||
            !writeAll(paths[1], QByteArrayLiteral("999\nanother copy\n") + first)) {
            state.SkipWithError("cannot write the drawings");
            return;
        }
        // The open drawings the whole command saves and stores: the same
        // marks, the second with one line more.
        const QString opened[2] = {dir.filePath(QStringLiteral("open-a.dxf")), dir.filePath(QStringLiteral("open-b.dxf"))};
        {
            std::unique_ptr<NcDbDatabase> other = markdrawing::buildDrawing(marks);
            NcDbBlockTableRecord* ms = nullptr;
            ncdbOpenNcDbObject(ms, other->modelSpaceId(), NcDb::kForWrite);
            auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
            ms->appendNcDbEntity(line);
            line->close();
            ms->close();
            other->saveAs(opened[1].toStdWString().c_str());
        }
        if (!writeAll(opened[0], first) || !openDrawingDocument(opened[0]) || !openDrawingDocument(opened[1])) {
            state.SkipWithError("cannot open the drawings");
            return;
        }
        BenchProject bench(
            QStringLiteral(
                "insert into projects (project_id, name) overriding system value values (1, 'bench');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
                "insert into dm_elements (element_id, element_name, type_id, state_id, position_id) overriding system "
                "value select i, 'ДМ.' || (100 + i), 'dm', 'exist', 1 from generate_series(0, %1 - 1) i;"
                "%2").arg(marks).arg(QLatin1String(kBareTable)),
            1);
        if (!bench.ok) {
            state.SkipWithError("cannot connect");
            return;
        }
        PGconn* conn = bench.conn();
        PGconn* admin = bench.db.conn();
        ProjectContext& ctx = projectContext();
        const sql::Result firstRow = sql::execParams(
            conn, QStringLiteral("insert into positions_files (position_id, content) values (1, $1) returning file_id"),
            {first});
        ctx.FileID = firstRow.toInt(0, 0, -1);
        ctx.FileDigest = drawingDigest(first);
        run(admin, QStringLiteral("update bench_bare set content = (select content from positions_files)"));

        std::vector<double> stored, storedBare, statement, bare, whole, sync, syncAnalysis;
        // This process's own processor seconds in the whole command and in the bare UPDATE: what
        // the host spends, apart from the server and from other programs on a loaded machine.
        std::vector<double> wholeCpu, bareCpu, wholePeakKb;
        int next = 1;
        bool ok = ctx.FileID != -1;
        const auto logged = [&] {
            return bench.db.scalar("select count(*) from audit_log where table_name = 'positions_files' "
                                   "and operation = 'UPDATE'").toInt();
        };
        const auto store = [&](bool audited) {
            ok = ok && run(admin, auditSwitch(QStringLiteral("positions_files"), audited));
            ctx.PositionDrawingPath = paths[next];
            const int before = logged();
            ok = ok && run(admin, QStringLiteral("CHECKPOINT"));
            HostOutput::instance().clearTranscript();
            bool done = false;
            const double s = secondsOf([&] { done = ctx.storeCurrentPositionDrawing(); });
            // Every store with the audit on is logged, none with it off.
            ok = ok && done && logged() == before + (audited ? 1 : 0) &&
                 bench.db.scalar("select content_digest from positions_files") == drawingDigest(readAll(paths[next]));
            ok = run(admin, auditSwitch(QStringLiteral("positions_files"), true)) && ok;
            next = 1 - next;
            return s;
        };
        // The store's UPDATE alone, sent as the store sends it (audit on):
        // what the server spends, without the hold, the file's reading and
        // the digest the host computes.
        const auto storeStatement = [&] {
            const QByteArray bytes = readAll(paths[next]);
            const QString base = bench.db.scalar("select content_digest from positions_files");
            const QString digest = drawingDigest(bytes);
            ok = ok && run(admin, QStringLiteral("CHECKPOINT"));
            const double s = secondsOf([&] {
                ok = ok && sql::execParams(conn, QStringLiteral("update positions_files set content = $2::bytea, "
                                                                "content_digest = $4::text where position_id=$1::integer "
                                                                "and ($3::text = '' or content_digest = $3::text) "
                                                                "returning file_id"),
                                           {1, bytes, base, digest}).rows() == 1;
            });
            ctx.FileDigest = digest;
            next = 1 - next;
            return s;
        };
        // A command on the open drawing, its seconds as `timed` gives them, checked to have stored
        // that drawing and logged it once, having found every block's row.
        const auto onOpenDrawing = [&](const std::function<double()>& timed) {
            ctx.PositionDrawingPath = opened[next];
            ncDocManagerPtr()->activateDocument(findOpenDocument(opened[next]));
            const int before = logged();
            ok = ok && run(admin, QStringLiteral("CHECKPOINT"));
            HostOutput::instance().clearTranscript();
            const double s = timed();
            ok = ok && HostOutput::instance().transcript().contains(QStringLiteral("записан в БД")) &&
                 !HostOutput::instance().transcript().contains(QStringLiteral("не найдена")) &&
                 logged() == before + 1 &&
                 bench.db.scalar("select content_digest from positions_files") == drawingDigest(readAll(opened[next]));
            next = 1 - next;
            return s;
        };
        // The whole command, as "Чертеж" runs it on the open drawing.
        const auto command = [&] {
            return onOpenDrawing([&] {
                double s = 0;
                const StepFootprint step = footprintOf([&] { s = secondsOf([&] { storeDrawingOfPosition(); }); });
                wholeCpu.push_back(step.cpuSeconds);
                wholePeakKb.push_back(double(step.peakKb));
                return s;
            });
        };
        // The whole VELKA_SYNC_DWG_DB on the open drawing, past its questions: every block checked
        // against the rows, then the store.
        const auto syncCommand = [&] {
            return onOpenDrawing([&] {
                double analysis = 0;
                const double s = secondsOf([&] {
                    bool analysed = false;
                    analysis = secondsOf([&] {
                        clearErrorSyncLayer();
                        RowsRead<QMap<ElementFamily, DrawingSyncSets>> sets =
                            loadDrawingSyncSets(ctx.PositionID, DrawingSyncMode::Dwg);
                        analysed = sets && analyseDrawingBlocks(DrawingSyncMode::Dwg, *sets);
                    });
                    if (analysed)
                        storeDrawingOfPosition();
                });
                syncAnalysis.push_back(analysis);
                return s;
            });
        };
        const auto storeBare = [&] {
            ok = ok && run(admin, QStringLiteral("CHECKPOINT"));
            const double cpu = processCpuSeconds();
            const double s = secondsOf([&] {
                const QByteArray bytes = readAll(paths[next]);
                ok = ok && sql::execParams(conn, QStringLiteral("update bench_bare set content = $1::bytea where id = 1"),
                                           {bytes}).commandOk();
            });
            bareCpu.push_back(processCpuSeconds() - cpu);
            return s;
        };
        for (int round = 0; round < rounds && ok; ++round) {
            for (int k = 0; k < 6 && ok; ++k) {
                switch ((round + k) % 6) {
                case 0: stored.push_back(store(true)); break;
                case 1: storedBare.push_back(store(false)); break;
                case 2: statement.push_back(storeStatement()); break;
                case 3: whole.push_back(command()); break;
                case 4: sync.push_back(syncCommand()); break;
                default: bare.push_back(storeBare()); break;
                }
            }
        }
        HostOutput::instance().clearTranscript();
        ncDocManagerPtr()->closeAllDocuments();
        if (!ok) {
            state.SkipWithError("a store failed, was not logged or left another digest");
            return;
        }
        const Spread audited = spreadOf(stored), noAudit = spreadOf(storedBare), plain = spreadOf(bare);
        state.SetIterationTime(audited.median);
        state.counters["drawing_mb"] = first.size() / 1e6;
        reportSpread(state, "store", audited);
        reportSpread(state, "store_no_audit", noAudit);
        reportSpread(state, "store_statement", spreadOf(statement));
        reportSpread(state, "bare_update", plain);
        const Spread wholeCommand = spreadOf(whole);
        reportSpread(state, "command", wholeCommand);
        state.counters["command_to_bare"] = plain.median > 0 ? wholeCommand.median / plain.median : 0;
        state.counters["command_to_bare_best"] = plain.min > 0 ? wholeCommand.min / plain.min : 0;
        // Each round's command beside the bare UPDATE of the same round, run next to it: a load that
        // changes over the run moves both alike, which the ratio of the medians does not see.
        const auto byRound = [&](const std::vector<double>& seconds) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < std::min(seconds.size(), bare.size()); ++i)
                if (bare[i] > 0)
                    ratios.push_back(seconds[i] / bare[i]);
            return spreadOf(ratios).median;
        };
        state.counters["command_to_bare_by_round"] = byRound(whole);
        state.counters["command_to_bare_goal"] = 1.3;
        const Spread syncWhole = spreadOf(sync);
        reportSpread(state, "sync", syncWhole);
        reportSpread(state, "sync_analysis", spreadOf(syncAnalysis));
        state.counters["sync_to_bare"] = plain.median > 0 ? syncWhole.median / plain.median : 0;
        state.counters["sync_to_bare_by_round"] = byRound(sync);
        reportSpread(state, "command_host_cpu", spreadOf(wholeCpu));
        state.counters["command_peak_kb_a_mark"] = spreadOf(wholePeakKb).median / marks;
        state.counters["command_peak_kb_a_mark_goal"] = 1.5;
        reportSpread(state, "bare_update_host_cpu", spreadOf(bareCpu));
        // The audit's share is a difference of two medians; below the rounds' spread it may come out
        // negative, which is shown as under the noise rather than as a store made faster by its audit.
        const double auditShare = audited.median - noAudit.median;
        state.counters["audit_s"] = std::max(0.0, auditShare);
        state.counters["audit_under_noise"] = auditShare <= 0 ? 1 : 0;
        state.counters["store_to_bare"] = plain.median > 0 ? audited.median / plain.median : 0;
        state.counters["store_to_bare_best"] = plain.min > 0 ? audited.min / plain.min : 0;
        state.counters["store_to_bare_goal"] = 1.5;
        state.counters["rounds"] = rounds;
    }
}
BENCHMARK(BM_StoreDrawing)->Args({10000, 15})->Args({100000, 5})->Args({1000000, 3})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

constexpr double kGoalToBare = 1.3;

// The floor is the bare UPDATE; the command on the drawing as loaded, and on the drawing changed.
struct HostStoreFigures
{
    int marks = 0;
    double drawingMb = 0;
    bool ok = false;
    hostruns::BesideFloor unchanged, changed;
};

HostStoreFigures measureHostStore(int n, int rounds)
{
    HostStoreFigures figures;
    figures.marks = n;
    std::fprintf(stderr, "%d marks: drawing the position...\n", n);
    DrawnBowlPosition position(n);
    QByteArray bytes;
    bool found = false;
    if (!position.ok || !readStoredPositionDrawing(position.db.conn(), 1, &bytes, &found) || !found) {
        std::printf("%d marks: %s\n", n, position.ok ? "the stored drawing cannot be read" : qPrintable(position.failure));
        return figures;
    }
    figures.drawingMb = bytes.size() / 1048576.0;
    PGconn* conn = position.db.conn();
    if (!run(conn, QLatin1String(kBareTable))) {
        std::printf("%d marks: cannot make the bare table\n", n);
        return figures;
    }
    const QStringList sync{QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Чертеж")};
    // A line drawn from the origin, its end the empty answer.
    const QStringList edited = position.load + QStringList{QStringLiteral("LINE"), QStringLiteral("0,0"),
                                                           QStringLiteral("1,1"), QString()};
    const QStringList scripts[4] = {position.load, position.load + sync, edited, edited + sync};
    const char* const names[5] = {"load", "load and store", "load and draw", "load, draw and store", "bare UPDATE"};
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint runs[4];
        double bare = 0;
        bool bareOk = true;
        for (int k = 0; k < 5; ++k) {
            const int slot = (k + round) % 5;
            std::fprintf(stderr, "%d marks, round %d: %s...\n", n, round + 1, names[slot]);
            run(conn, QStringLiteral("CHECKPOINT"));
            if (slot < 4) {
                runs[slot] = hostruns::measureHost(position.dir.path(), scripts[slot]);
            } else {
                bare = secondsOf([&] {
                    bareOk = sql::execParams(conn, QStringLiteral("update bench_bare set content = $1::bytea where id = 1"),
                                             {bytes}).commandOk();
                });
            }
        }
        for (int slot = 0; slot < 4; ++slot) {
            const bool stores = slot % 2 == 1;
            if (!runs[slot].ok || !bareOk || (stores && !runs[slot].out.contains(QStringLiteral("записан в БД")))) {
                std::printf("%d marks: a run (%s) failed:\n%s\n", n, names[slot],
                            qPrintable(runs[slot].out.right(3000)));
                return figures;
            }
        }
        figures.unchanged.add(runs[0], runs[1], bare);
        figures.changed.add(runs[2], runs[3], bare);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE"))
        hostruns::recordHost(position.dir.path(), scripts[3],
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("store-%1.data").arg(n)));
    figures.ok = true;
    return figures;
}

int runHostStores(const std::vector<int>& sizes)
{
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    const int rounds = hostruns::roundsAsked();
    const std::vector<HostStoreFigures> all = hostruns::measureSizes(sizes, [&](int n) { return measureHostStore(n, rounds); });
    if (all.empty())
        return 1;
    using hostruns::median;
    std::printf("\nVELKA_SYNC_DWG_DB \"Чертеж\" through the host beside a bare UPDATE of the same bytes "
                "(wall seconds, median of %d rounds; min..max)\n", rounds);
    bool met = true;
    for (const HostStoreFigures& f : all) {
        using Timed = std::pair<const char*, const hostruns::BesideFloor*>;
        for (const auto& [drawing, timed] : {Timed{"as loaded", &f.unchanged}, Timed{"changed", &f.changed}}) {
            const double command = median(timed->command), bare = median(timed->floor);
            const double ratio = command / bare;
            const double added = median(timed->addedMb);
            met = met && ratio <= kGoalToBare;
            std::printf("%8d marks (%6.1f MB), drawing %-9s: command %7.2f s (%.2f..%.2f), bare UPDATE %7.2f s "
                        "(%.2f..%.2f): command / bare %.2f x (goal <= %.1f: %s); peak +%.0f MB = %.1f x the drawing, "
                        "host's peak %.0f MB; processor %.2f s; load %.1f\n",
                        f.marks, f.drawingMb, drawing, command,
                        *std::min_element(timed->command.begin(), timed->command.end()),
                        *std::max_element(timed->command.begin(), timed->command.end()), bare,
                        *std::min_element(timed->floor.begin(), timed->floor.end()),
                        *std::max_element(timed->floor.begin(), timed->floor.end()), ratio, kGoalToBare,
                        hostruns::verdict(ratio <= kGoalToBare), added, added / f.drawingMb, median(timed->peakMb),
                        median(timed->commandCpu), median(timed->load));
        }
    }
    for (std::size_t i = 1; i < all.size(); ++i)
        std::printf("growth %d -> %d marks: command %.2f x (drawing changed %.2f x), bare UPDATE %.2f x (%.1f times "
                    "the marks)\n",
                    all[i - 1].marks, all[i].marks, median(all[i].unchanged.command) / median(all[i - 1].unchanged.command),
                    median(all[i].changed.command) / median(all[i - 1].changed.command),
                    median(all[i].unchanged.floor) / median(all[i - 1].unchanged.floor),
                    double(all[i].marks) / all[i - 1].marks);
    std::printf("drawing store goal: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const hostruns::Asked asked = hostruns::askedOf(argc, argv, {10000, 100000, 1000000});
    if (asked.parts) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return asked.sizes.empty() ? 0 : runHostStores(asked.sizes);
}
