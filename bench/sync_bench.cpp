// Cost of the two synchronisation directions on one position of N deformation
// marks (rows with their props, blocks with two attributes and six dynamic
// properties): database to drawing when every block is there (update path)
// and when none is (insertion path), and drawing to database in the Position
// mode with every block accepted. Reports the time and the statements sent per
// element; both must stay flat as the count grows.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench sync_bench
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKindDefaults.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncDrawingToDb.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostoutput.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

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
            sql::exec(ctx.connection(),
                      QStringLiteral("BEGIN; UPDATE dm_elements e SET (type_id, element_name, x, y, block_rotation, "
                                     "marker_rotation, scale) = (d.t, d.n, d.x, d.y, d.r, d.m, d.s) FROM (SELECT "
                                     "element_id, type_id t, element_name n, x + 1 x, y, block_rotation r, "
                                     "marker_rotation m, scale s FROM dm_elements) d WHERE e.element_id = d.element_id; "
                                     "UPDATE dm_dynprops p SET props = p.props || ''; COMMIT"));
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

} // namespace
