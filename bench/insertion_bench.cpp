// Cost of inserting deformation marks through the insertion worker: scripted
// points, a real database and a drawing. Reports the time and the number of
// statements sent per element; both must stay flat as the count grows.
// Then VELKA_INSERT_DM as a user runs it through the real host: the project loaded, the cyclic
// insertion ("Да", the first name proposed) of 10,000 and 100,000 marks at points on a 10 m grid,
// beside psql sending what each click cannot avoid, one statement a mark writing its row and its
// properties, in the same rounds; the command's time is that of a host that loads and inserts less
// that of one that only loads. The marks are deleted before every run.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench insertion_bench                  the parts in this process, then the command at 10^4, 10^5
//   scripts/bench insertion_bench SIZE...          the command through the host alone
//   scripts/bench insertion_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementCommands.h"
#include "elements/ElementKindDefaults.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "nrxdbgate/NrxDbGate.h"
#include "kinds/tsg/TSGCommands.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"
#include "support/BenchPosition.h"
#include "support/HostProject.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>

namespace {

// The DM block definition, for a build without the block drawings: its
// attributes and typed dynamic properties as the kind's defaults give them.
void addDmBlockDef(NcDbDatabase* db)
{
    // The block table must be open for write to take a new record. It is closed as soon as the
    // record is in it, while the record itself stays open until all its entities and properties
    // are added.
    NcDbBlockTable* table = nullptr;
    db->getBlockTable(table, NcDb::kForWrite);
    auto* block = new NcDbBlockTableRecord;
    block->setName(L"dm_def");
    table->add(block);
    table->close();
    // The circle belongs to the block once appended, so it is closed here and not deleted; the
    // attribute definitions below follow the same rule.
    auto* circle = new NcDbCircle(NcGePoint3d(), NcGeVector3d::kZAxis, 0.5);
    block->appendNcDbEntity(circle);
    circle->close();
    // Kind 0 is the deformation mark here; measureHostInsertion takes its property text from the
    // same kind.
    const KindDefaults& d = kindDefaults(0);
    double y = 0;
    for (const KindDefaults::Attribute& a : d.attributes) {
        // The increment inside the argument stacks the attributes one unit apart: the first stands
        // at y = 1, the second at y = 2. The tag serves as the prompt too, and the text starts as
        // a single space.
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
            // A property with a list becomes text. Its default is the first allowed value, not
            // p.value, so the default is a member of the list.
            def.type = 1;
            def.defaultValue = NcDbEvalVariant(p.allowed.first().toStdWString().c_str());
            for (const QString& v : p.allowed)
                def.allowedValues.push_back(NcDbEvalVariant(v.toStdWString().c_str()));
        }
        block->addDynamicProperty(def);
    }
    block->close();
}

// Times cmdInsertDm over scripted clicks. The iteration builds its own database, drawing and queue
// of answers with the timer paused, runs the command once, then compares the rows written with the
// clicks given. A shortfall fails the run, so a command that stops early cannot pass for a fast
// one.
void BM_InsertDeformationMarks(benchmark::State& state)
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
        // A position hangs on a subobject, that on an object, and that on a project, so the rows
        // are inserted from the top down, with the returned id passed on to the next. The last id
        // becomes the context's current position.
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('bench') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id) VALUES (%1) RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id) VALUES (%1) RETURNING subobject_id").arg(object));
        ctx.PositionID = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id) VALUES (%1) RETURNING position_id").arg(sub)).toInt();
        ctx.enumerator(ProjectContext::DM) = EnumeratorSettings(QStringLiteral("ДМ."), 1, 5);

        NcDbDatabase drawing(true, true);
        // The command receives no drawing as an argument, so the new one is made the working
        // database before it runs and detached again before it is destroyed.
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        const QString shipped = QStringLiteral(VELKA_MODULE_DIR) + QStringLiteral("/blocks/dm.dwg");
        // The label records which definition was used, because times taken with the shipped
        // drawing and with the built-in block are not directly comparable.
        if (QFile::exists(shipped)) {
            importBlockDefsFromDwg(shipped);
            state.SetLabel("shipped block drawing");
        } else {
            addDmBlockDef(&drawing);
            state.SetLabel("built-in block definition");
        }
        // Every other definition present, so the worker loads no file.
        for (const QString& name : elementBlockDefNames()) {
            NcDbBlockTable* table = nullptr;
            drawing.getBlockTable(table, NcDb::kForWrite);
            // Names already in the table, such as those just imported, are left alone; a missing
            // one gets an empty record, which is enough for a lookup by name.
            if (!table->has(name.toStdWString().c_str())) {
                auto* block = new NcDbBlockTableRecord;
                block->setName(name.toStdWString().c_str());
                table->add(block);
                block->close();
            }
            table->close();
        }

        HostQueueInput input;
        // The answers must stand in the order in which the command asks: the keyword for cyclic
        // insertion, Enter for the proposed name, then the points. They lie in rows of 100, so i =
        // 250 gives (50, 2).
        input.keyword("Yes").enter();
        for (int i = 0; i < count; ++i)
            input.point(i % 100, i / 100, 0);
        // Cyclic insertion keeps asking for points, so the queue has to end with the key that
        // stops it.
        input.escape();
        // The scope is declared after the queue it points to, and so is destroyed before it.
        HostInputScope scope(&input);
        HostOutput::instance().clearTranscript();
        HostOutput::instance().clearLog();
        // Created after the setup, on the connection the command uses, so the statements that
        // prepared the project stay out of the count.
        StatementCounter statements(ctx.connection());
        state.ResumeTiming();

        // A clock of its own brackets the command alone; the time per element comes from it and
        // not from the benchmark's timer.
        const auto start = std::chrono::steady_clock::now();
        cmdInsertDm();
        const auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        // Read before the query below, so that checking the rows cannot add to the figure.
        const long sent = statements.count();
        const long rows = db.scalar("select count(*) from dm_elements").toLong();
        if (rows != count)
            state.SkipWithError("not every element was written");
        // For example, 2 s for 10,000 marks gives 200 us per element. A figure that rises between
        // the two sizes means the cost grows faster than the count.
        state.counters["us_per_element"] = std::chrono::duration<double, std::micro>(end - start).count() / count;
        state.counters["statements_per_element"] = double(sent) / count;
        // The drawing dies at the end of this iteration, so the host services must not keep
        // pointing to it.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        // The context is shared and outlives the iteration, while the test database does not. Its
        // host and position are therefore reset before the next iteration points it at a new
        // database.
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
        state.ResumeTiming();
    }
}
// A single iteration per size, as one already performs the whole run of insertions and needs a new
// database and drawing.
BENCHMARK(BM_InsertDeformationMarks)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same for thermal stabilisers (VELKA_INSERT_TSGV): one catalogue entry
// chosen in the selector, the default height and depth, then the points.
void BM_InsertThermalStabilisers(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const QString shipped = QStringLiteral(VELKA_MODULE_DIR) + QStringLiteral("/blocks/tsg.dwg");
    // Unlike the marks, the stabilisers have no built-in definition to fall back on, so the
    // benchmark is skipped before any database is made.
    if (!QFile::exists(shipped)) {
        state.SkipWithError("no block drawings beside the module");
        return;
    }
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
        // The selector lists catalogue entries, and a new database is given this one so that there
        // is something to accept.
        db.exec("insert into tsg_catalog (name, note) values ('Тип 1', '')");
        ctx.tsgEnumerator() = EnumeratorSettings(QStringLiteral("ТСГ."), 1, 5);

        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        importBlockDefsFromDwg(shipped);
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

        HostQueueInput input;
        input.keyword("Yes").enter().enter();
        for (int i = 0; i < count; ++i)
            input.point(i % 100, i / 100, 0);
        input.escape();
        HostInputScope scope(&input);
        // The answer is registered before the command starts, because the dialog opens inside it
        // and would otherwise wait for a user. The dialog must hold a push button whose object
        // name is OkBtn.
        HostDialogDriver::instance().answerNext(
            [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click(); });
        HostOutput::instance().clearTranscript();
        HostOutput::instance().clearLog();
        StatementCounter statements(ctx.connection());
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        cmdInsertTsgv();
        const auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        const long sent = statements.count();
        const long rows = db.scalar("select count(*) from tsg_elements").toLong();
        if (rows != count)
            state.SkipWithError("not every element was written");
        state.counters["us_per_element"] = std::chrono::duration<double, std::micro>(end - start).count() / count;
        state.counters["statements_per_element"] = double(sent) / count;
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertThermalStabilisers)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostInsertion(int marks, int rounds)
{
    // Progress goes to stderr, apart from the messages printed to stdout.
    std::fprintf(stderr, "%d marks: the project...\n", marks);
    TestDatabase db;
    insertBenchPosition(db);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    if (project.isEmpty()) {
        std::printf("%d marks: cannot write the project\n", marks);
        return {};
    }
    // The side is rounded up so that the square grid holds all the marks: 10,000 give 100 a side,
    // 100,000 give 317.
    const int side = int(std::ceil(std::sqrt(double(marks))));
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    // The inserting run starts with the very steps of the loading run, so that subtracting the one
    // time from the other leaves the insertion.
    QStringList insert = load + QStringList{QStringLiteral("VELKA_INSERT_DM"), QStringLiteral("Да"), QString()};
    // What each click cannot avoid: its row and its properties written in one statement of their own.
    const QString props = ElementRecord(0).dynPropsText();
    QFile statements(dir.filePath(QStringLiteral("floor.sql")));
    if (!statements.open(QIODevice::WriteOnly)) {
        std::printf("%d marks: cannot write the floor's statements\n", marks);
        return {};
    }
    for (int i = 0; i < marks; ++i) {
        // The remainder and the quotient are taken before the multiplication by 10. With 317 a
        // side, mark 12345 falls in column 299 of row 38, at (2990, 380). The host and psql get
        // the same coordinates.
        const int x = i % side * 10, y = i / side * 10;
        insert << QStringLiteral("%1,%2").arg(x).arg(y);
        // The WITH clause hands the new element_id to the second insert, so one statement writes
        // both rows. The property text is substituted last, so a percent sign in it cannot be
        // taken for a later placeholder.
        statements.write(QStringLiteral("WITH e AS (INSERT INTO dm_elements (type_id, element_name, state_id, position_id, "
                                        "x, y, z, h) VALUES ('dm', 'ДМ.%1', 'exist', 1, %2, %3, 0, 1) RETURNING element_id) "
                                        "INSERT INTO dm_dynprops (element_id, props) SELECT element_id, '%4' FROM e;\n")
                             .arg(100 + i)
                             .arg(x)
                             .arg(y)
                             .arg(props)
                             .toUtf8());
    }
    // Closing flushes the buffered statements; psql opens the file by name and must find it whole.
    statements.close();
    // The empty answer after the last point ends the cyclic insertion.
    insert << QString();
    // Holds the two host scripts and three callbacks: run psql, check the result, delete the
    // marks. The callbacks capture locals by reference, so the command must not be kept after this
    // function returns.
    const hostruns::CommandBesideFloor command{
        dir.path(), load, insert,
        [&] {
            return hostruns::measureOtherProgram(dir.path(), QStringLiteral("psql"),
                                                 hostruns::psqlArguments(db) << QStringLiteral("-o") << QStringLiteral("/dev/null")
                                                                                 << QStringLiteral("-f") << statements.fileName());
        },
        [&](const QString& out) {
            // An empty string means success. The row count catches marks that are missing, and the
            // searched words catch a failure the host reported; otherwise the text says, for
            // instance, 9999 marks of 10000 written.
            const long rows = db.scalar(QStringLiteral("select count(*) from dm_elements")).toLong();
            return rows == marks && !out.contains(QStringLiteral("не записан"))
                       ? QString()
                       : QStringLiteral("%1 marks of %2 written").arg(rows).arg(marks);
        },
        [&] { db.exec(QStringLiteral("delete from dm_dynprops; delete from dm_elements;")); }};
    return hostruns::measureBesideFloor(marks, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_INSERT_DM (cyclic, one click a mark)",
                                 "psql sending one statement a mark", "marks", measureHostInsertion);
}
