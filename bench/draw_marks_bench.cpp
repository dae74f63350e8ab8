// Drawing a position's deformation marks from the database into an empty drawing (VELKA_SYNC_DB_DWG,
// the insertion path) with the host's command line open, against the drawing benchmark's build of
// the same number of blocks straight through the drawing interface, at 10,000 and 100,000 marks.
// Each side is the median of three calls taken in turn; the command's time includes laying out its
// log in the command line (the event loop is run before the clock stops). Goals: the command within
// 3 × the build, the log under 5 % of the command.
// Then the same command as a user runs it through the real host, with the save: VELKA_SYNC_DB_DWG
// then QSAVE on a position of 10,000 and 100,000 bowl marks whose stored drawing is empty
// (common/BowlPosition.h), beside its peer, psql sending the same rows to ezdxf, which draws them as
// blocks with both attributes and saves the drawing (bench/draw_marks_ezdxf.py; Debian:
// python3-ezdxf), in the same rounds; the command's time is that of a host that loads, draws and
// saves less that of one that only loads. The drawing saved in the working folder is removed before
// every run, so that each load opens the stored, empty one.
// Run on a throw-away cluster, which scripts/bench starts:
//   scripts/bench draw_marks_bench           in this process, then through the host, at 10^4 and 10^5
//   scripts/bench draw_marks_bench SIZE...   through the host alone
// VELKA_BENCH_ROUNDS sets the rounds through the host (3).
// VELKA_BENCH_UPDATE=1 times the command on a drawing it has drawn already (the update path:
// every block found and rewritten, no circles); VELKA_BENCH_COMMAND_ONLY=1 leaves the anchor out,
// for a profiler to see the command alone.

#include "common/BowlPosition.h"
#include "common/CommandBesideFloor.h"
#include "common/MarkDrawing.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/SyncDbToDrawing.h"
#include "hostui/HostCommandLine.h"
#include "hostui/HostMemorySteps.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostoutput.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int countOnLayer(NcDbDatabase& drawing, const wchar_t* layer, bool circles)
{
    int n = 0;
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, drawing.modelSpaceId(), NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e) != Nc::eOk)
            continue;
        if ((circles ? NcDbCircle::cast(e) != nullptr : NcDbBlockReference::cast(e) != nullptr)
            && (!layer || e->layer() == layer))
            ++n;
        e->close();
    }
    delete it;
    ms->close();
    return n;
}

struct Figures {
    double command = 0, log = 0;
    int blocks = 0, circles = 0, lines = 0;
};

// One run of the command into a fresh drawing holding the block definitions.
Figures drawOnce(HostCommandLine& line)
{
    ProjectContext& ctx = projectContext();
    NcDbDatabase drawing(true, true);
    ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
    const QString shipped = QStringLiteral(VELKA_MODULE_DIR) + QStringLiteral("/blocks/dm.dwg");
    if (QFile::exists(shipped))
        importBlockDefsFromDwg(shipped);
    HostOutput::instance().clearTranscript();
    HostOutput::instance().clearLog();
    line.logView()->clear();
    if (qEnvironmentVariableIsSet("VELKA_BENCH_UPDATE")) {
        cmdSyncDbToDrawing();
        QCoreApplication::processEvents();
        HostOutput::instance().clearTranscript();
        HostOutput::instance().clearLog();
        line.logView()->clear();
    }
    Figures f;
    const auto start = std::chrono::steady_clock::now();
    cmdSyncDbToDrawing();
    const auto logStart = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    line.logView();
    f.log = secondsSince(logStart);
    f.command = secondsSince(start);
    f.blocks = countOnLayer(drawing, nullptr, false);
    f.circles = countOnLayer(drawing, L"VELKA_ERROR_SYNC", true);
    f.lines = int(HostOutput::instance().transcript().count(QLatin1Char('\n')));
    ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    (void)ctx;
    return f;
}

// The command and the build in this process, at each of `counts`.
int runInProcess(std::vector<int> counts)
{
    QTemporaryDir folder;
    HostCommandLine line;
    line.show();
    std::printf("%8s %12s %10s %8s %6s %10s %8s %6s %8s %8s %8s\n", "marks", "command ms", "build ms", "ratio", "goal",
                "log ms", "log %", "goal", "blocks", "circles", "lines");
    if (qEnvironmentVariableIsSet("VELKA_BENCH_MARKS"))   // one size only, e.g. under a profiler
        counts = {qEnvironmentVariableIntValue("VELKA_BENCH_MARKS")};
    for (int count : counts) {
        TestDatabase db;
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        ctx.TempDir = folder.path();
        if (!ctx.reconnect()) {
            std::printf("cannot connect\n");
            return 1;
        }
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('bench') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id) VALUES (%1) RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id) VALUES (%1) RETURNING subobject_id").arg(object));
        ctx.PositionID = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id) VALUES (%1) RETURNING position_id").arg(sub)).toInt();
        const QString props = ElementRecord(0).dynPropsText();
        db.exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z) "
                               "SELECT 'dm', 'ДМ.' || i, 'exist', %1, i % 1000 * 10, i / 1000 * 10, 0 FROM generate_series(1, %2) i")
                    .arg(ctx.PositionID)
                    .arg(count));
        db.exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) SELECT element_id, '%1' FROM dm_elements").arg(props));
        db.exec(QStringLiteral("VACUUM ANALYZE"));
        drawOnce(line);   // warm-up
        std::vector<double> command, log, build;
        Figures last;
        for (int r = 0; r < 3; ++r) {
            last = drawOnce(line);
            command.push_back(last.command);
            log.push_back(last.log);
            if (qEnvironmentVariableIsSet("VELKA_BENCH_COMMAND_ONLY"))
                continue;
            const auto start = std::chrono::steady_clock::now();
            auto anchor = markdrawing::buildDrawing(count);
            build.push_back(secondsSince(start));
        }
        const double c = median(command), b = build.empty() ? 0 : median(build), l = median(log);
        std::printf("%8d %12.1f %10.1f %8.2f %6s %10.1f %7.1f%% %6s %8d %8d %8d\n", count, c * 1e3, b * 1e3, c / b, "3", l * 1e3,
                    100 * l / c, "5%", last.blocks, last.circles, last.lines);
        std::fflush(stdout);
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
    }
    return 0;
}

hostruns::SizeFigures measureHostDraw(int marks, int rounds)
{
    std::fprintf(stderr, "%d marks: the position...\n", marks);
    DrawnBowlPosition position(marks, false);
    if (!position.ok) {
        std::printf("%d marks: %s\n", marks, qPrintable(position.failure));
        return {};
    }
    const QString out = position.dir.filePath(QStringLiteral("ezdxf.dxf"));
    const QStringList peer = QStringList{QStringLiteral("-c"),
                                         QStringLiteral("psql \"$@\" | /usr/bin/python3 %1 %2")
                                             .arg(QStringLiteral(VELKA_SOURCE_DIR "/bench/draw_marks_ezdxf.py"), out),
                                         QStringLiteral("sh")} +
                             hostruns::psqlArguments(position.db) +
                             QStringList{QStringLiteral("-c"),
                                         QStringLiteral("COPY (SELECT element_id, element_name, x, y FROM dm_elements "
                                                        "WHERE position_id = 1 ORDER BY element_id) TO STDOUT")};
    const hostruns::CommandBesideFloor command{
        position.dir.path(), position.load,
        position.load + QStringList{QStringLiteral("VELKA_SYNC_DB_DWG"), QStringLiteral("QSAVE")},
        [&] { return hostruns::measureOtherProgram(position.dir.path(), QStringLiteral("sh"), peer); },
        hostruns::saying(QStringLiteral("Чертеж обновлен из БД: блоков вставлено %1, обновлено 0,").arg(marks)),
        // The drawing QSAVE left in the working folder goes, so that every load opens the stored one.
        [&] {
            const QDir working(position.dir.filePath(QStringLiteral("tmp")));
            for (const QString& name : working.entryList({QStringLiteral("positionID1.*")}, QDir::Files))
                QFile::remove(working.filePath(name));
        }};
    return hostruns::measureBesideFloor(marks, rounds, command);
}

int runHostDraw(const std::vector<int>& sizes)
{
    const int rounds = hostruns::roundsAsked();
    return hostruns::runBesideFloor(sizes, "VELKA_SYNC_DB_DWG into the empty drawing, then QSAVE",
                                    "psql's rows drawn and saved by ezdxf", "marks",
                                    [&](int n) { return measureHostDraw(n, rounds); });
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);   // as the host runs: command and build alike
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    const hostruns::Asked asked = hostruns::askedOf(argc, argv, {10000, 100000});
    if (asked.parts && runInProcess(asked.sizes) != 0)
        return 1;
    return runHostDraw(asked.sizes);
}
