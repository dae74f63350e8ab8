// Cost of the two synchronisation directions on one position of N deformation
// marks (rows with their props, blocks with two attributes and six dynamic
// properties): database to drawing when every block is there (update path)
// and when none is (insertion path), and drawing to database in the Position
// mode with every block accepted. Reports the time and the statements sent per
// element; both must stay flat as the count grows.
// Then both commands as a user runs them through the real host, on the drawn position of 10,000 and
// 100,000 marks (common/BowlPosition.h: the load opens the marks drawn), each beside its floor in the
// same rounds, every row 1 m from its block before every run: VELKA_SYNC_DWG_DB in the Position mode
// (every block checked and written to its row) beside psql sending the set-wise UPDATE of the same
// rows to the same places, then VELKA_SYNC_DB_DWG (every block moved to its row) beside psql reading
// the same rows with their properties. Each command's time is that of a host that loads and runs it
// less that of one that only loads.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench sync_bench                  the parts in this process, then the commands at 10^4, 10^5
//   scripts/bench sync_bench SIZE...          the commands through the host alone
//   scripts/bench sync_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the commands' rounds (3).
#include "common/BenchRequireDb.h"
#include "common/BowlPosition.h"
#include "common/CommandBesideFloor.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKindDefaults.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncDrawingToDb.h"
#include "hostui/HostMemorySteps.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostoutput.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include "core/Sql.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The DM block definition, for a build without the block drawings: its
// attributes and typed dynamic properties as the kind's defaults give them.
void addDmBlockDef(NcDbDatabase* db)
{
    NcDbBlockTable* table = nullptr;
    db->getBlockTable(table, NcDb::kForWrite);
    auto* block = new NcDbBlockTableRecord;
    block->setName(L"dm_def");
    table->add(block);
    table->close();
    auto* circle = new NcDbCircle(NcGePoint3d(), NcGeVector3d::kZAxis, 0.5);
    block->appendNcDbEntity(circle);
    circle->close();
    const KindDefaults& d = kindDefaults(0);
    double y = 0;
    for (const KindDefaults::Attribute& a : d.attributes) {
        auto* def = new NcDbAttributeDefinition(NcGePoint3d(0.5, y += 1, 0), L" ", a.tag.toStdWString().c_str(),
                                                a.tag.toStdWString().c_str(), 0.5);
        block->appendNcDbEntity(def);
        def->close();
    }
    for (const KindDefaults::Property& p : d.properties) {
        NcDbDynBlockPropertyDefinition def;
        def.name = p.name.toStdWString();
        if (p.allowed.isEmpty()) {
            def.type = 40;
            def.defaultValue = NcDbEvalVariant(p.value.toDouble());
        } else {
            def.type = 1;
            def.defaultValue = NcDbEvalVariant(p.allowed.first().toStdWString().c_str());
            for (const QString& v : p.allowed)
                def.allowedValues.push_back(NcDbEvalVariant(v.toStdWString().c_str()));
        }
        block->addDynamicProperty(def);
    }
    block->close();
}

enum class Run { DbToDrawingUpdate, DbToDrawingInsert, DrawingToDbPosition };

void runSync(benchmark::State& state, Run what)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabase db;
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        if (!ctx.reconnect()) {
            state.SkipWithError("cannot connect");
            return;
        }
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('bench') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id) VALUES (%1) RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id) VALUES (%1) RETURNING subobject_id").arg(object));
        ctx.PositionID = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id) VALUES (%1) RETURNING position_id").arg(sub)).toInt();

        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        const QString shipped = QStringLiteral(VELKA_MODULE_DIR) + QStringLiteral("/blocks/dm.dwg");
        if (QFile::exists(shipped))
            importBlockDefsFromDwg(shipped);
        else
            addDmBlockDef(&drawing);
        for (const QString& name : elementBlockDefNames()) {
            NcDbBlockTable* table = nullptr;
            drawing.getBlockTable(table, NcDb::kForWrite);
            if (!table->has(name.toStdWString().c_str())) {
                auto* block = new NcDbBlockTableRecord;
                block->setName(name.toStdWString().c_str());
                table->add(block);
                block->close();
            }
            table->close();
        }

        const QString props = ElementRecord(0).dynPropsText();
        db.exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z) "
                               "SELECT 'dm', 'ДМ.' || i, 'exist', %1, i % 100, i / 100, 0 FROM generate_series(1, %2) i")
                    .arg(ctx.PositionID)
                    .arg(count));
        db.exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) SELECT element_id, '%1' FROM dm_elements").arg(props));
        if (what != Run::DbToDrawingInsert) {
            // Blocks where the rows say, written by an insertion run.
            syncDbToDrawing(ctx.PositionID, 3, SyncDM);
        }
        HostOutput::instance().clearTranscript();
        HostOutput::instance().clearLog();
        StatementCounter statements(ctx.connection());
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        if (what == Run::DrawingToDbPosition) {
            RowsRead<QMap<ElementFamily, DrawingSyncSets>> sets = loadDrawingSyncSets(ctx.PositionID);
            if (!sets) {
                state.SkipWithError("the rows were not read");
                return;
            }
            analyseDrawingBlocks(DrawingSyncMode::Position, *sets);
            offerRowsWithoutBlocks(*sets);
        } else {
            cmdSyncDbToDrawing();
        }
        const auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        const long sent = statements.count();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.counters["elements_per_second"] = count / seconds;
        state.counters["us_per_element"] = seconds * 1e6 / count;
        state.counters["statements_per_element"] = double(sent) / count;
        const QString log = HostOutput::instance().transcript();
        if (what == Run::DrawingToDbPosition &&
            !log.contains(QStringLiteral("Записано в базу данных блоков: %1 из %1").arg(count)))
            state.SkipWithError("not every block was accepted");
        if (what == Run::DbToDrawingUpdate && log.contains(QStringLiteral("не найдена")))
            state.SkipWithError("a block was missing on the update path");
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
        state.ResumeTiming();
    }
}

// The rows of the drawing's marks written at once, from arrays, every mark moved by `shift` metres in x.
QString setWiseUpdate(int shift)
{
    return QStringLiteral("BEGIN; UPDATE dm_elements e SET (type_id, element_name, x, y, block_rotation, "
                          "marker_rotation, scale) = (d.t, d.n, d.x, d.y, d.r, d.m, d.s) FROM (SELECT "
                          "element_id, type_id t, element_name n, x + %1 x, y, block_rotation r, "
                          "marker_rotation m, scale s FROM dm_elements) d WHERE e.element_id = d.element_id; "
                          "UPDATE dm_dynprops p SET props = p.props || ''; COMMIT")
        .arg(shift);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Drawing to database of N moved marks, both modes, against the set-wise
// UPDATE of the same rows with the same values (one statement from arrays)
// in the same run: each timed alike, the median of five calls. Goal: at
// most 0.5 ms per mark and at most twice the set-wise update.
void runMovedMarks(benchmark::State& state, DrawingSyncMode mode)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabase db;
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        if (!ctx.reconnect()) {
            state.SkipWithError("cannot connect");
            return;
        }
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('bench') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id) VALUES (%1) RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id) VALUES (%1) RETURNING subobject_id").arg(object));
        ctx.PositionID = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id) VALUES (%1) RETURNING position_id").arg(sub)).toInt();
        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        const QString shipped = QStringLiteral(VELKA_MODULE_DIR) + QStringLiteral("/blocks/dm.dwg");
        if (QFile::exists(shipped))
            importBlockDefsFromDwg(shipped);
        else
            addDmBlockDef(&drawing);
        const QString props = ElementRecord(0).dynPropsText();
        db.exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z) "
                               "SELECT 'dm', 'ДМ.' || i, 'exist', %1, i % 100, i / 100, 0 FROM generate_series(1, %2) i")
                    .arg(ctx.PositionID)
                    .arg(count));
        db.exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) SELECT element_id, '%1' FROM dm_elements").arg(props));
        syncDbToDrawing(ctx.PositionID, 3, SyncDM);
        std::vector<NcDbObjectId> blocks;
        {
            NcDbObjectPointer<NcDbBlockTableRecord> space(drawing.modelSpaceId(), NcDb::kForRead);
            for (const NcDbObjectId& id : space->entityIds())
                if (NcDbObjectPointer<NcDbBlockReference>(id, NcDb::kForRead))
                    blocks.push_back(id);
        }
        std::vector<double> syncs, anchors;
        bool allWritten = true;
        for (int call = 1; call <= 5; ++call) {
            // Every mark moved: every row has a change to write.
            for (const NcDbObjectId& id : blocks) {
                NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForWrite);
                ref->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 0, 0)));
            }
            HostOutput::instance().clearTranscript();
            HostOutput::instance().clearLog();
            db.exec("VACUUM dm_elements");
            auto start = std::chrono::steady_clock::now();
            RowsRead<QMap<ElementFamily, DrawingSyncSets>> sets = loadDrawingSyncSets(ctx.PositionID);
            if (!sets) {
                state.SkipWithError("the rows were not read");
                return;
            }
            analyseDrawingBlocks(mode, *sets);
            if (mode == DrawingSyncMode::Position)
                offerRowsWithoutBlocks(*sets);
            syncs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            allWritten = allWritten && HostOutput::instance().transcript().contains(
                                           QStringLiteral("Записано в базу данных блоков: %1 из %1").arg(count));
            // The same rows moved once more, set-wise, on the same connection.
            db.exec("VACUUM dm_elements");
            start = std::chrono::steady_clock::now();
            sql::exec(ctx.connection(), setWiseUpdate(1));
            anchors.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // Back to what the drawing holds for the next call's versions.
            syncDbToDrawing(ctx.PositionID, 3, SyncDM);
        }
        const double sync = median(syncs), anchor = median(anchors);
        state.counters["ms_per_mark"] = sync * 1e3 / count;
        state.counters["ratio_to_setwise"] = anchor > 0 ? sync / anchor : 0;
        std::printf("%s %d marks: %.3f ms per mark (goal <= 0.5), %.2fx the set-wise update (goal <= 2)\n",
                    mode == DrawingSyncMode::Position ? "Position" : "Drawing", count, sync * 1e3 / count,
                    anchor > 0 ? sync / anchor : 0.0);
        if (!allWritten)
            state.SkipWithError("not every moved mark was written");
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
        state.ResumeTiming();
    }
}

void BM_SyncMovedMarksPosition(benchmark::State& state) { runMovedMarks(state, DrawingSyncMode::Position); }
void BM_SyncMovedMarksDrawing(benchmark::State& state) { runMovedMarks(state, DrawingSyncMode::Drawing); }
BENCHMARK(BM_SyncMovedMarksPosition)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncMovedMarksDrawing)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SyncDbToDrawingUpdate(benchmark::State& state) { runSync(state, Run::DbToDrawingUpdate); }
void BM_SyncDbToDrawingInsert(benchmark::State& state) { runSync(state, Run::DbToDrawingInsert); }
void BM_SyncDrawingToDbPosition(benchmark::State& state) { runSync(state, Run::DrawingToDbPosition); }
BENCHMARK(BM_SyncDbToDrawingUpdate)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncDbToDrawingInsert)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncDrawingToDbPosition)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the commands through the host

// Both syncs on one drawn position of `marks` marks, each beside its floor.
struct BothSyncs
{
    hostruns::SizeFigures dbToDrawing, drawingToDb;
    bool ok = false;
};

BothSyncs measureHostSyncs(int marks, int rounds)
{
    BothSyncs both;
    std::fprintf(stderr, "%d marks: the drawn position...\n", marks);
    DrawnBowlPosition position(marks);
    if (!position.ok) {
        std::printf("%d marks: %s\n", marks, qPrintable(position.failure));
        return both;
    }
    // Before every run the rows stand 1 m from where the drawing holds their blocks, at the versions
    // the drawing was made from (written with the triggers off, as though the drawing had been moved
    // and not the rows), so that each command has every mark to carry over and none to refuse as
    // changed by another user. The stored drawing is never saved again.
    position.db.exec(QStringLiteral("CREATE TABLE bench_rows AS SELECT element_id, x, row_version FROM dm_elements"));
    const auto moveRows = [&] {
        position.db.exec(QStringLiteral("SET session_replication_role = replica; "
                                        "UPDATE dm_elements e SET x = b.x + 1, row_version = b.row_version FROM bench_rows b "
                                        "WHERE e.element_id = b.element_id; RESET session_replication_role"));
        position.db.exec(QStringLiteral("VACUUM ANALYZE dm_elements"));
    };
    const hostruns::CommandBesideFloor dbToDrawing{
        position.dir.path(), position.load, position.load + QStringList{QStringLiteral("VELKA_SYNC_DB_DWG")},
        [&] {
            return hostruns::measurePsql(position.db, position.dir.path(),
                                         {QStringLiteral("SELECT e.*, p.props FROM dm_elements e LEFT JOIN dm_dynprops p "
                                                         "USING (element_id) WHERE e.position_id = 1")});
        },
        hostruns::saying(QStringLiteral("Чертеж обновлен из БД: блоков вставлено 0, обновлено %1,").arg(marks)), moveRows};
    const hostruns::CommandBesideFloor drawingToDb{
        position.dir.path(), position.load,
        position.load + QStringList{QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Position")},
        [&] { return hostruns::measurePsql(position.db, position.dir.path(), {setWiseUpdate(-1)}); },
        hostruns::saying(QStringLiteral("Записано в базу данных блоков: %1 из %1").arg(marks)), moveRows};
    both.drawingToDb = hostruns::measureBesideFloor(marks, rounds, drawingToDb);
    both.dbToDrawing = both.drawingToDb.ok ? hostruns::measureBesideFloor(marks, rounds, dbToDrawing) : hostruns::SizeFigures{};
    both.ok = both.dbToDrawing.ok && both.drawingToDb.ok;
    return both;
}

int runHostSyncs(const std::vector<int>& sizes)
{
    const int rounds = hostruns::roundsAsked();
    const std::vector<BothSyncs> all = hostruns::measureSizes(sizes, [&](int n) { return measureHostSyncs(n, rounds); });
    if (all.empty())
        return 1;
    std::vector<hostruns::SizeFigures> dbToDrawing, drawingToDb;
    for (const BothSyncs& b : all) {
        dbToDrawing.push_back(b.dbToDrawing);
        drawingToDb.push_back(b.drawingToDb);
    }
    hostruns::printBesideFloor("VELKA_SYNC_DB_DWG (every block updated)", "psql reading the rows", "marks", dbToDrawing);
    hostruns::printBesideFloor("VELKA_SYNC_DWG_DB Position (every block written)", "psql's set-wise UPDATE", "marks",
                               drawingToDb);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return hostruns::partsThenCommand(argc, argv, {10000, 100000}, runHostSyncs);
}
