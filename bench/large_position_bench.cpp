// A position of 10,000 and of 100,000 deformation marks worked on whole through the real host in
// script mode: the load, the drawing of every mark into an empty drawing, both synchronisations,
// the store of the drawing ("Чертеж"), the element list, the deformation map and the deformation
// report. Each command runs in a host of its own after the same set-up lines; its time and peak
// memory are those of that run less those of the set-up alone (wall seconds and maximum resident
// size as /usr/bin/time reports them). The commands that need no marks in the drawing (the list,
// the map, the report) follow the load of the position as yet undrawn, whose own peak is low, so
// that what they add shows; the syncs and the store follow the load of the drawn position.
// Each host run is the median of three (VELKA_BENCH_RUNS to change it).
// Prints both per mark at each size and the growth per mark from the smaller size to the larger
// (goal: at most 1.2), the list's and the map's kilobytes a mark (goals: at most 1 and 3), and the
// peak of one host that loads, draws, lists and maps the position (goal: at most 600 MB at
// 100,000 marks). Run by hand against a test cluster (the VELKA_TEST_PG* variables of scripts/test):
//   build/bench/large_position_bench [SIZE...] [--report-up-to=N]
// The 100,000 marks take several minutes a run; sizes may be given to try smaller ones, and the
// report left out above N marks (the report of 100,000 marks takes far longer than the rest).
// With VELKA_BENCH_VERBOSE set, the end of each host's output is shown and the folder is kept.

#include "elements/ElementRecord.h"
#include "support/BenchPosition.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace {

const char* const kTimeProgram = "/usr/bin/time";
constexpr int kHostTimeoutMs = 60 * 60 * 1000;

// What one host run took: wall seconds and its peak resident memory in kB.
struct Footprint
{
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
    QString out;
};

Footprint measureHost(const QString& folder, const QStringList& lines)
{
    const QString figures = QDir(folder).filePath(QStringLiteral("time.txt"));
    QFile::remove(figures);
    const auto process = startHostScript(folder, lines, {},
                                         {QString::fromLatin1(kTimeProgram), QStringLiteral("-f"),
                                          QStringLiteral("%e %M"), QStringLiteral("-o"), figures});
    Footprint f;
    if (!process)
        return f;
    const HostRun run = finishHostRun(*process, kHostTimeoutMs);
    f.out = run.out;
    QFile file(figures);
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        return f;
    // GNU time writes a line about a failed status before its figures.
    const QList<QByteArray> words = file.readAll().trimmed().split('\n').last().split(' ');
    f.seconds = words.value(0).toDouble();
    f.peakKb = words.value(1).toLong();
    f.ok = words.size() == 2;
    return f;
}

// n marks of position 1 on a grid of 10 m, their dynamic properties and elevations in cycles
// 1 and 2, the position's contour around them and its norm. The settlement is a bowl, 10 mm deep
// at the centre, as ground settles under a structure: a map of marks that each settle at random
// would draw contour lines around every mark, and its cost would be that of the lines drawn.
void insertMarks(TestDatabase& db, int n)
{
    const int side = int(std::ceil(std::sqrt(double(n))));
    insertBenchPosition(db);
    db.exec(QStringLiteral(
                "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y, z)"
                "  overriding system value"
                "  select i, 'ДМ.' || i, 'dm', 'exist', 1, (i - 1) % %2 * 10, (i - 1) / %2 * 10, 0"
                "  from generate_series(1, %1) i;"
                "insert into dm_dynprops (element_id, props) select element_id, $$%3$$ from dm_elements;"
                "insert into dm_meas (element_id, cycle_id, meas) select i, 1, 100 from generate_series(1, %1) i;"
                "insert into dm_meas (element_id, cycle_id, meas)"
                "  select element_id, 2, 100 - 0.01 * exp(-((x - %4 / 2.0) ^ 2 + (y - %4 / 2.0) ^ 2) / (%4 / 3.0) ^ 2)"
                "  from dm_elements;"
                "insert into positions_attributes (position_id, averagediff) values (1, 2);"
                "insert into contours (contour_id, position_id, contour_name) overriding system value"
                "  values (1, 1, 'Контур');"
                "insert into contours_points (contour_id, x, y, param, dist) values"
                "  (1, -5, -5, 0, 0), (1, %4, -5, 1, 1), (1, %4, %4, 2, 2), (1, -5, %4, 3, 3);"
                "analyze;")
                .arg(n)
                .arg(side)
                .arg(ElementRecord(0).dynPropsText())
                .arg(side * 10 + 5));
}

struct Command
{
    const char* name;
    QStringList lines;  // after the set-up's
};

// The figures of one size: per command, seconds and peak kB beyond its set-up.
struct SizeFigures
{
    std::map<std::string, Footprint> added;
    long wholePeakKb = 0;
    bool ok = true;
};

Footprint beyond(const Footprint& run, const Footprint& base)
{
    Footprint f = run;
    f.seconds = run.seconds - base.seconds;
    f.peakKb = run.peakKb - base.peakKb;
    return f;
}

// The median run: the median seconds and, apart, the median peak.
Footprint medianOf(std::vector<Footprint> runs)
{
    Footprint f = runs.front();
    const std::size_t mid = runs.size() / 2;
    std::sort(runs.begin(), runs.end(), [](const Footprint& a, const Footprint& b) { return a.seconds < b.seconds; });
    f.seconds = runs[mid].seconds;
    f.out = runs[mid].out;
    std::sort(runs.begin(), runs.end(), [](const Footprint& a, const Footprint& b) { return a.peakKb < b.peakKb; });
    f.peakKb = runs[mid].peakKb;
    return f;
}

SizeFigures measureSize(int n, bool withReport)
{
    SizeFigures figures;
    TestDatabase db;
    insertMarks(db, n);
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("VELKA_BENCH_VERBOSE"));
    // The report templates the module ships, and the position's drawing stored without marks.
    QDir(dir.path()).mkpath(QStringLiteral("templates"));
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), dir.filePath(QStringLiteral("templates/") + name));
    ProjectFileData data = hostProjectData(1);
    data.projectName = QStringLiteral("bench");
    data.baseCycleId = 1;
    data.currentCycleId = 2;
    const QString project = writeHostProject(db, dir.path(), data);
    if (project.isEmpty() ||
        !storePositionDrawing(db, 1, dir.filePath(QStringLiteral("empty.dxf")), [](NcDbDatabase*) {})) {
        std::printf("cannot write the project file or store the drawing\n");
        figures.ok = false;
        return figures;
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList draw{QStringLiteral("VELKA_SYNC_DB_DWG")};
    const QStringList list{QStringLiteral("VELKA_ELEMENT_LIST")};
    // ESC at the boundary prompt takes the position's contour.
    const QStringList map{QStringLiteral("VELKA_DEFORMATION_MAP"), QStringLiteral("@cancel"),
                          QStringLiteral("@dialog click OkBtn"), QStringLiteral("@dialog click okButton")};
    const QStringList store{QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Чертеж")};
    const QString reportFile = dir.filePath(QStringLiteral("report"));
    const QStringList report{QStringLiteral("VELKA_REPORTS"),
                             QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
                             QStringLiteral("@dialog click GenerateBTN"), QStringLiteral("@file ") + reportFile,
                             QStringLiteral("@dialog click Отмена")};

    // Each host run is made `repeats` times in turn and its median taken (of the seconds and of the
    // peak apart): a command's figure is the difference of two runs, and a single run of a host
    // varies by a tenth of a second, which at 10,000 marks is the size of some commands.
    const int repeats = qEnvironmentVariableIsSet("VELKA_BENCH_RUNS") ? qEnvironmentVariableIntValue("VELKA_BENCH_RUNS")
                                                                    : 3;
    const auto run = [&](const char* what, const QStringList& lines, int times = -1) {
        std::fprintf(stderr, "%d marks: %s...\n", n, what);
        std::vector<Footprint> runs;
        for (int k = 0; k < (times > 0 ? times : std::max(1, repeats)); ++k) {
            QFile::remove(reportFile + QStringLiteral(".docx"));   // else the next report asks to replace it
            const Footprint f = measureHost(dir.path(), lines);
            if (qEnvironmentVariableIsSet("VELKA_BENCH_VERBOSE"))
                std::fprintf(stderr, "%s\n", qPrintable(f.out.right(1500)));
            if (!f.ok) {
                std::printf("%d marks: the run \"%s\" failed:\n%s\n", n, what, qPrintable(f.out.right(3000)));
                figures.ok = false;
                return f;
            }
            runs.push_back(f);
        }
        return medianOf(runs);
    };

    // Without a stored drawing: the host alone, the load, the drawing into the empty drawing, and
    // the whole sequence in one host.
    const Footprint host = run("host", {QStringLiteral("@rem nothing")});
    const Footprint loaded = run("load", load);
    figures.added["draw"] = beyond(run("draw", load + draw), loaded);
    figures.wholePeakKb = run("load, draw, list, map", load + draw + list + map).peakKb;
    figures.added["element list"] = beyond(run("element list", load + list), loaded);
    figures.added["deformation map"] = beyond(run("deformation map", load + map), loaded);
    if (withReport)
        figures.added["report"] = beyond(run("report", load + report), loaded);
    // The set-up of the rest: the drawn marks stored as the position's drawing.
    run("set-up", load + draw + QStringList{QStringLiteral("QSAVE")} + store, 1);

    const Footprint drawn = run("load of the drawn position", load);
    figures.added["load"] = beyond(drawn, host);
    const std::vector<Command> commands = {
        {"sync db>dwg", draw},
        {"sync dwg>db", {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Position")}},
        {"store", store},
    };
    for (const Command& c : commands)
        figures.added[c.name] = beyond(run(c.name, load + c.lines), drawn);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    if (!QFile::exists(QString::fromLatin1(kTimeProgram))) {
        std::printf("%s is missing (Debian: time)\n", kTimeProgram);
        return 1;
    }
    std::vector<int> sizes;
    int reportUpTo = std::numeric_limits<int>::max();
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith(QLatin1String("--report-up-to=")))
            reportUpTo = a.section(QLatin1Char('='), 1).toInt();
        else if (a.toInt() > 0)
            sizes.push_back(a.toInt());
    }
    if (sizes.empty())
        sizes = {10000, 100000};

    std::vector<SizeFigures> all;
    for (int n : sizes)
        all.push_back(measureSize(n, n <= reportUpTo));

    const char* order[] = {"load", "draw", "sync db>dwg", "sync dwg>db", "store", "element list", "deformation map",
                           "report"};
    std::printf("\n%-16s", "command");
    for (int n : sizes)
        std::printf(" | %7d: s  ms/mark  MB  KB/mark", n);
    if (sizes.size() > 1)
        std::printf(" | growth per mark: time  memory (goal <= 1.2)");
    std::printf("\n");
    for (const char* name : order) {
        if (!all.front().added.count(name) && !all.back().added.count(name))
            continue;
        std::printf("%-16s", name);
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (!all[i].added.count(name)) {
                std::printf(" | %33s", "not run");
                continue;
            }
            const Footprint& f = all[i].added[name];
            std::printf(" | %10.2f %8.3f %4ld %8.2f", f.seconds, f.seconds * 1e3 / sizes[i], f.peakKb / 1024,
                        f.peakKb / double(sizes[i]));
        }
        if (sizes.size() > 1 && all.front().added.count(name) && all.back().added.count(name)) {
            const Footprint& a = all.front().added[name];
            const Footprint& b = all.back().added[name];
            const double scale = double(sizes.front()) / sizes.back();
            const auto growth = [scale](double small, double large) {
                return small > 0 ? large * scale / small : 0.0;
            };
            std::printf(" | %20.2f %7.2f", growth(a.seconds, b.seconds), growth(a.peakKb, b.peakKb));
        }
        std::printf("\n");
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::printf("%d marks: the element list adds %.2f KB a mark (goal <= 1), the deformation map %.2f KB a "
                    "mark (goal <= 3)\n",
                    sizes[i], all[i].added["element list"].peakKb / double(sizes[i]),
                    all[i].added["deformation map"].peakKb / double(sizes[i]));
        std::printf("%d marks: load, draw, element list and deformation map in one host peak at %ld MB "
                    "(goal at 100,000: <= 600)\n",
                    sizes[i], all[i].wholePeakKb / 1024);
    }
    bool ok = true;
    for (const SizeFigures& f : all)
        ok = ok && f.ok;
    return ok ? 0 : 1;
}
