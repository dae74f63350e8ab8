// A position of 10,000 and of 100,000 deformation marks worked on whole through the real host in
// script mode, as a user waits for it: OPEN of the position's drawing, the load of the position,
// the drawing of every mark into an empty drawing, both synchronisations, the store of the drawing
// ("Чертеж"), the element list, the deformation map and the deformation report.
//
// A command's time is that of a host run with it less that of a host run without it (the same
// set-up lines alone), the two run in turn in one round, and the rounds repeated: every round's
// difference is one sample, shown as min / median / max. A host run varies by a tenth of a second
// and more on a loaded machine, the size of some commands at 10,000 marks, so a command is shown
// only when every sample of four rounds or more is above zero (a command costing nothing shows so
// once in 16 times at most); rounds are added up to VELKA_BENCH_MAX_ROUNDS (7 by default) while it
// is not, and a command that stays under the noise is shown as such, never as a negative time.
// Within a round the runs go in an order turned by one every round, so that a load on the machine
// falls on each alike. The peak is the maximum resident size of the run with the command (what the
// user's computer must hold), min / median / max over the rounds, with its median beyond the
// set-up's. Wall seconds, processor seconds (user and system) and peaks are those /usr/bin/time
// reports; a command's processor seconds, like its wall seconds, are those beyond its set-up's.
//
// The set-ups: the host alone for OPEN and the load of the drawn position; the load of the
// position as yet undrawn (whose own peak is low, so that what a command adds shows) for the
// drawing of the marks, the list, the map and the report; the load of the drawn position for the
// syncs and the store. OPEN is set beside the DXF reader alone, reading the same file in a fresh
// process of its own (this program, started again), and the load beside OPEN.
// The settlement is a bowl, 120 mm deep at the centre, as ground settles under a structure, so
// that the map's palette of 20 mm bands builds six of them: a map of marks that each settle at
// random would draw contour lines around every mark, and its cost would be that of the lines drawn.
//
// Goals at 100,000 marks: OPEN within 1.5x the reader alone, the load within 1.5x OPEN, every
// command's peak under 600 MB; from 10,000 marks to 100,000, time and memory per mark grow at most
// 1.2x; the list adds at most 1 KB a mark, the map 3. Each goal is judged only at the size (or from
// the size to the size) it is named for; at another the figure is shown with its goal named beside
// it, to see how it grows, and not judged.
// Beside the commands, a pan of the view of the drawn position (1600 x 1200, zoomed 4 and 12 times
// about its middle) in a fresh process of this program: the first paint after OPEN, which finds
// where the entities draw, then each step of the pan (a paint moved by 40 pixels) and the paint of
// the same view with only the entities it meets left in the drawing, min / median / max. Goal: a
// step of the pan within 2x the paint of the visible entities alone. With VELKA_BENCH_VIEWS set to a
// folder, the middle view at each zoom is written there as view4.png and view12.png, and drawn with
// the visible entities alone as view4alone.png and view12alone.png.
// Goals of a million marks: OPEN and the load hold at most 1 KB a mark beyond the host alone, the
// store at most 1.5 KB a mark beyond the host alone (the load of the drawn position and what the store
// adds to it), and the processor time per mark of OPEN and the load grows at most 1.1x from 100,000
// marks to a million (the wall time, which a loaded machine stretches, is shown beside it). Given more
// than two sizes, the growth is shown from each to the next. Every run ends with a table of the
// kilobytes a mark of OPEN, the load, the store and the map, size by size, beside their goals.
// Run by hand against a test cluster (the VELKA_TEST_PG* variables of scripts/test):
//   build/bench/large_position_bench [SIZE...] [--report-up-to=N] [--open-and-load | --memory]
// The 100,000 marks take many minutes a round; sizes may be given to try smaller ones, and the
// report left out above N marks (the report of 100,000 marks takes far longer than the rest).
// With --open-and-load only the set-up (the marks drawn and stored) and then the reader, OPEN and the
// load are run, each in VELKA_BENCH_ROUNDS rounds: `scripts/bench large_position_bench 100000
// 1000000 --open-and-load` gives the figures of a million marks and their growth in minutes.
// With --memory the map is run against the undrawn position and the store against the drawn one
// besides, in the least rounds each: the kilobytes a mark of OPEN, the load, the store and the map
// beside their goals, without the hours the other commands take at a million marks; without sizes it
// runs 10,000, 100,000 and 1,000,000 marks.
// VELKA_BENCH_ROUNDS sets the least number of rounds (4). The reader, OPEN and the load, whose goals
// are ratios of medians under a second while one host run varies by a tenth of a second and more
// (fresh memory costs what the machine makes it cost that moment), take at least three times as
// many; they are the cheapest runs. With VELKA_BENCH_VERBOSE set, the end of each host's output is
// shown and the folder is kept.

#include "common/BowlPosition.h"
#include "common/HostRuns.h"
#include "core/StoredPositionDrawing.h"
#include "hostui/HostMemorySteps.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "cadhost/DrawingRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using hostruns::Footprint;
using hostruns::kHostTimeoutMs;
using hostruns::measureHost;
using hostruns::measureProgram;
using hostruns::median;
using hostruns::timeLauncher;
const char* const kReadOption = "--read-drawing";
const char* const kPanOption = "--pan-drawing";

// What a run measures: every command, or only OPEN and the load, or only the commands whose memory
// has a goal (OPEN, the load, the store and the map).
enum class Scope { Everything, OpenAndLoad, Memory };

// The DXF reader alone on the file, in a fresh process as the host's OPEN meets it: its own
// seconds as it prints them, the peak as /usr/bin/time reports it.
Footprint measureReader(const QString& folder, const QString& drawing)
{
    const QString figures = QDir(folder).filePath(QStringLiteral("time.txt"));
    QStringList arguments = timeLauncher(figures);
    const QString program = arguments.takeFirst();
    arguments << QCoreApplication::applicationFilePath() << QString::fromLatin1(kReadOption) << drawing;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    Footprint f = measureProgram(process, figures);
    bool read = false;
    const double seconds = f.out.trimmed().split(QLatin1Char('\n')).last().toDouble(&read);
    f.ok = f.ok && read;
    f.seconds = seconds;
    return f;
}

// The child's side: reads the drawing once and prints the seconds the reading took.
int readDrawing(const char* path)
{
    auto db = std::make_unique<NcDbDatabase>(false, true);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = db->readDwgFile(QString::fromLocal8Bit(path).toStdWString().c_str()) == Nc::eOk;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::printf("the drawing could not be read\n");
        return 1;
    }
    std::printf("%.4f\n", seconds);
    std::fflush(stdout);
    std::_Exit(0);  // closing the drawing is not reading it
}

// Milliseconds, min / median / max.
std::string spread(const std::vector<double>& seconds)
{
    char text[64];
    const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
    std::snprintf(text, sizeof text, "%7.1f %7.1f %7.1f", *low * 1e3, median(seconds) * 1e3, *high * 1e3);
    return text;
}

double paintSeconds(DrawingRenderer& renderer, QImage& image, const QTransform& view)
{
    const auto start = std::chrono::steady_clock::now();
    image.fill(renderer.background());
    {
        QPainter painter(&image);
        renderer.render(painter, view);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child's side of the pan (see the top of the file).
int panDrawing(const char* path)
{
    constexpr int kSteps = 15;
    constexpr double kStepPixels = 40;
    auto db = std::make_unique<NcDbDatabase>(false, true);
    if (db->readDwgFile(QString::fromLocal8Bit(path).toStdWString().c_str()) != Nc::eOk) {
        std::printf("the drawing could not be read\n");
        return 1;
    }
    const QSize size(1600, 1200);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    DrawingRenderer whole(db.get());
    const QTransform fit = DrawingRenderer::fitTransform(whole.extents(), size);
    const QString views = qEnvironmentVariable("VELKA_BENCH_VIEWS");
    const auto zoomed = [&](double zoom, double moved) {
        return fit * QTransform::fromTranslate(-size.width() / 2.0, -size.height() / 2.0)
             * QTransform::fromScale(zoom, zoom)
             * QTransform::fromTranslate(size.width() / 2.0 + moved, size.height() / 2.0);
    };
    const double zooms[] = {4, 12};
    std::printf("pan of the view, ms      | %-23s | %-23s | %s\n", "a step: min med max", "visible alone: min med max",
                "ratio (goal <= 2)");
    std::vector<std::vector<double>> steps;
    for (double zoom : zooms) {
        const double first = paintSeconds(whole, image, zoomed(zoom, 0));
        if (zoom == zooms[0])
            std::printf("first paint after OPEN (finds where the entities draw): %.1f ms\n", first * 1e3);
        if (!views.isEmpty())
            image.save(QDir(views).filePath(QStringLiteral("view%1.png").arg(zoom)));
        steps.emplace_back();
        for (int step = 1; step <= kSteps; ++step)
            steps.back().push_back(paintSeconds(whole, image, zoomed(zoom, (step - kSteps / 2) * kStepPixels)));
    }
    // The visible entities alone: those whose extents meet the middle view, the larger first.
    std::size_t all = 0;
    for (std::size_t z = 0; z < std::size(zooms); ++z) {
        const QRectF shown = zoomed(zooms[z], 0).inverted().mapRect(QRectF(QPointF(0, 0), size));
        NcDbBlockTableRecord* ms = nullptr;
        if (ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForRead) != Nc::eOk)
            return 1;
        const std::vector<NcDbObjectId> ids = ms->entityIds();
        ms->close();
        std::size_t kept = 0;
        for (const NcDbObjectId& id : ids) {
            NcDbEntity* e = nullptr;
            if (ncdbOpenNcDbObject(e, id, NcDb::kForWrite) != Nc::eOk)
                continue;
            all += z == 0;
            NcDbExtents box;
            const bool meets = e->getGeomExtents(box) != Nc::eOk || !box.isValid()
                            || QRectF(QPointF(box.minPoint().x, box.minPoint().y),
                                      QPointF(box.maxPoint().x, box.maxPoint().y)).intersects(shown);
            if (meets)
                ++kept;
            else
                e->erase();
            e->close();
        }
        DrawingRenderer visible(db.get());
        paintSeconds(visible, image, zoomed(zooms[z], 0));
        if (!views.isEmpty())
            image.save(QDir(views).filePath(QStringLiteral("view%1alone.png").arg(zooms[z])));
        std::vector<double> alone;
        for (int step = 1; step <= kSteps; ++step)
            alone.push_back(paintSeconds(visible, image, zoomed(zooms[z], 0)));
        std::printf("x%-2.0f (%6zu of %6zu)   | %-23s | %-23s | %.2f\n", zooms[z], kept, all, spread(steps[z]).c_str(),
                    spread(alone).c_str(), median(steps[z]) / median(alone));
    }
    std::fflush(stdout);
    std::_Exit(0);  // closing the drawing is not painting it
}

// The pan in a fresh process of this program, as OPEN leaves a drawing: what it printed.
QString measurePan(const QString& drawing)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPanOption), drawing});
    process.waitForFinished(kHostTimeoutMs);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A command's samples: one a round.
struct Figure
{
    std::vector<double> seconds;     // beyond the set-up run of the same round
    std::vector<double> cpuSeconds;  // the same of processor seconds
    std::vector<double> peakMb;      // of the run with the command
    std::vector<double> addedMb;     // that peak beyond the set-up run's
    bool own = false;                // seconds of its own (the reader), not a difference

    double medianSeconds() const { return median(seconds); }
    double minSeconds() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
    // Every sample above zero over four rounds at least: the chance that a command costing nothing
    // shows so is 1 in 16 at most.
    bool aboveNoise() const { return own || (seconds.size() >= kLeastSamples && minSeconds() > 0); }
    static constexpr std::size_t kLeastSamples = 4;
};

struct Command
{
    std::string name;
    QStringList lines;  // after the set-up's
};

// Runs and what they failed with.
struct Runner
{
    QString folder;
    int size = 0;
    QString reportFile;
    bool ok = true;

    Footprint run(const std::string& what, const QStringList& lines)
    {
        std::fprintf(stderr, "%d marks: %s...\n", size, what.c_str());
        QFile::remove(reportFile + QStringLiteral(".docx"));  // else the next report asks to replace it
        const Footprint f = measureHost(folder, lines);
        check(what, f);
        return f;
    }
    void check(const std::string& what, const Footprint& f)
    {
        if (qEnvironmentVariableIsSet("VELKA_BENCH_VERBOSE"))
            std::fprintf(stderr, "%s\n", qPrintable(f.out.right(1500)));
        if (!f.ok) {
            std::printf("%d marks: the run \"%s\" failed:\n%s\n", size, what.c_str(), qPrintable(f.out.right(3000)));
            ok = false;
        }
    }
};

int envInt(const char* name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? std::max(1, qEnvironmentVariableIntValue(name)) : fallback;
}

// The commands after one set-up, each timed against it in rounds (see the top of the file). A
// command without lines is the DXF reader alone on `drawing`, whose seconds are its own.
void measureAgainst(Runner& runner, const std::string& setupName, const QStringList& setup,
                    const std::vector<Command>& commands, std::map<std::string, Figure>& figures,
                    const QString& drawing = QString(), int roundsFactor = 1)
{
    const int least = roundsFactor * envInt("VELKA_BENCH_ROUNDS", int(Figure::kLeastSamples));
    const int most = std::max(least, envInt("VELKA_BENCH_MAX_ROUNDS", 7));
    for (int round = 0; round < most && runner.ok; ++round) {
        std::vector<const Command*> due;
        for (const Command& c : commands)
            if (round < least || !figures[c.name].aboveNoise())
                due.push_back(&c);
        if (due.empty())
            break;
        // The set-up is one of the runs whose order turns.
        const int runs = int(due.size()) + 1;
        std::vector<Footprint> results(std::size_t(runs), Footprint{});
        for (int k = 0; k < runs && runner.ok; ++k) {
            const int slot = (k + round) % runs;
            if (slot == 0) {
                results[0] = runner.run(setupName, setup);
            } else if (due[std::size_t(slot - 1)]->lines.isEmpty()) {
                results[std::size_t(slot)] = measureReader(runner.folder, drawing);
                runner.check(due[std::size_t(slot - 1)]->name, results[std::size_t(slot)]);
            } else {
                results[std::size_t(slot)] = runner.run(due[std::size_t(slot - 1)]->name,
                                                        setup + due[std::size_t(slot - 1)]->lines);
            }
        }
        if (!runner.ok)
            return;
        for (int i = 1; i < runs; ++i) {
            const Command& c = *due[std::size_t(i - 1)];
            Figure& f = figures[c.name];
            const Footprint& r = results[std::size_t(i)];
            f.seconds.push_back(c.lines.isEmpty() ? r.seconds : r.seconds - results[0].seconds);
            f.cpuSeconds.push_back(c.lines.isEmpty() ? r.cpuSeconds : r.cpuSeconds - results[0].cpuSeconds);
            f.peakMb.push_back(r.peakKb / 1024.0);
            f.addedMb.push_back((r.peakKb - results[0].peakKb) / 1024.0);
            f.own = c.lines.isEmpty();
        }
    }
}

// The figures of one size: per command, and the peak of one host that loads, draws, lists and maps.
struct SizeFigures
{
    int marks = 0;
    std::map<std::string, Figure> commands;
    double wholePeakMb = 0;
    Footprint drawAndStore;   // the set-up of OPEN and the load: load, draw, save, store
    int mapHatches = -1;
    QString pan;   // what the pan printed
    bool ok = true;
};

// The hatches of the map a host run drew and saved: each band of the palette is one at least.
int countHatches(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    int hatches = 0;
    for (int i = 1; i < lines.size(); ++i)
        hatches += lines[i].trimmed() == "HATCH" && lines[i - 1].trimmed() == "0";
    return hatches;
}

SizeFigures measureSize(int n, bool withReport, Scope scope)
{
    SizeFigures figures;
    figures.marks = n;
    TestDatabase db;
    insertBowlMarks(db, n);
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
    Runner runner{dir.path(), n, dir.filePath(QStringLiteral("report"))};
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList draw{QStringLiteral("VELKA_SYNC_DB_DWG")};
    // ESC at the boundary prompt takes the position's contour.
    const QStringList map{QStringLiteral("VELKA_DEFORMATION_MAP"), QStringLiteral("@cancel"),
                          QStringLiteral("@dialog click OkBtn"), QStringLiteral("@dialog click okButton")};
    const QStringList store{QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Чертеж")};
    const QStringList report{QStringLiteral("VELKA_REPORTS"),
                             QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
                             QStringLiteral("@dialog click GenerateBTN"), QStringLiteral("@file ") + runner.reportFile,
                             QStringLiteral("@dialog click Отмена")};

    // The undrawn position: the drawing of the marks and what needs no marks in the drawing.
    std::vector<Command> undrawn = {
        {"draw", draw}, {"element list", {QStringLiteral("VELKA_ELEMENT_LIST")}}, {"deformation map", map}};
    if (withReport)
        undrawn.push_back({"report", report});
    if (scope == Scope::Memory)
        measureAgainst(runner, "load", load, {{"deformation map", map}}, figures.commands);
    if (scope == Scope::Everything) {
        measureAgainst(runner, "load", load, undrawn, figures.commands);
        // What one host that loads, draws, lists and maps holds; the map saved to count its bands.
        const QString mapFile = dir.filePath(QStringLiteral("map.dwg"));
        const Footprint whole = runner.run("load, draw, list, map",
                                           load + draw + QStringList{QStringLiteral("VELKA_ELEMENT_LIST")} + map +
                                               QStringList{QStringLiteral("SAVEAS"), QStringLiteral("@file ") + mapFile});
        figures.wholePeakMb = whole.peakKb / 1024.0;
        figures.mapHatches = countHatches(mapFile);
    }

    // The set-up of the rest: the drawn marks stored as the position's drawing, and that drawing
    // as a file for OPEN and the reader.
    figures.drawAndStore = runner.run("set-up", load + draw + QStringList{QStringLiteral("QSAVE")} + store);
    QByteArray bytes;
    bool found = false;
    const QString drawing = dir.filePath(QStringLiteral("drawn.dwg"));
    QFile out(drawing);
    if (!runner.ok || !readStoredPositionDrawing(db.conn(), 1, &bytes, &found) || !found ||
        !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::printf("%d marks: the drawn position's drawing cannot be read back\n", n);
        figures.ok = false;
        return figures;
    }
    out.close();
    bytes.clear();
    if (scope == Scope::Everything)
        figures.pan = measurePan(drawing);

    measureAgainst(runner, "host", {QStringLiteral("@rem nothing")},
                   {{"DXF reader alone", {}},
                    {"OPEN", {QStringLiteral("OPEN"), QStringLiteral("@file ") + drawing}},
                    {"load", load}},
                   figures.commands, drawing, scope == Scope::Everything ? 3 : 1);
    if (scope == Scope::OpenAndLoad) {
        figures.ok = runner.ok;
        return figures;
    }
    std::vector<Command> drawn = {{"store", store}};
    if (scope == Scope::Everything)
        drawn.insert(drawn.begin(), {{"sync db>dwg", draw},
                                     {"sync dwg>db", {QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Position")}}});
    measureAgainst(runner, "load of the drawn position", load, drawn, figures.commands);
    figures.ok = runner.ok;
    return figures;
}

const char* const kOrder[] = {"DXF reader alone", "OPEN", "load", "draw", "sync db>dwg", "sync dwg>db",
                              "store", "element list", "deformation map", "report"};

int positives(const Figure& f)
{
    return int(std::count_if(f.seconds.begin(), f.seconds.end(), [](double s) { return s > 0; }));
}

void printSize(const SizeFigures& s)
{
    std::printf("\n%d marks%s\n", s.marks, s.ok ? "" : " (a run failed: the figures are incomplete)");
    std::printf("%-17s | %6s | %-26s | %8s | %7s | %-20s | %8s | %7s\n", "command", "rounds", "s: min median max",
                "ms/mark", "cpu s", "peak MB: min med max", "added MB", "KB/mark");
    for (const char* name : kOrder) {
        const auto it = s.commands.find(name);
        if (it == s.commands.end())
            continue;
        const Figure& f = it->second;
        const auto [lowPeak, highPeak] = std::minmax_element(f.peakMb.begin(), f.peakMb.end());
        const double added = median(f.addedMb);
        char seconds[64];
        if (f.aboveNoise())
            std::snprintf(seconds, sizeof seconds, "%7.2f %7.2f %7.2f", f.minSeconds(), f.medianSeconds(),
                          *std::max_element(f.seconds.begin(), f.seconds.end()));
        else
            std::snprintf(seconds, sizeof seconds, "under the noise: %d of %zu > 0", positives(f), f.seconds.size());
        std::printf("%-17s | %6zu | %-26s | %8.3f | %7.2f | %6.0f %6.0f %6.0f | %8.0f | %7.2f\n", name,
                    f.seconds.size(), seconds, f.aboveNoise() ? f.medianSeconds() * 1e3 / s.marks : 0.0,
                    median(f.cpuSeconds), *lowPeak, median(f.peakMb), *highPeak, added, added * 1024 / s.marks);
    }
    std::printf("load, draw, save and store in one host (the set-up of OPEN): %.1f s, peak %.0f MB\n",
                s.drawAndStore.seconds, s.drawAndStore.peakKb / 1024.0);
    if (s.mapHatches >= 0) {
        std::printf("load, draw, element list and deformation map in one host: peak %.0f MB\n", s.wholePeakMb);
        std::printf("the deformation map holds %d hatches (goal: 5 bands or more)\n", s.mapHatches);
    }
    std::printf("%s", qPrintable(s.pan));
}

std::string verdict(bool met) { return met ? "met" : "NOT met"; }

// The sizes the goals are named for.
constexpr int kSmallMarks = 10000;
constexpr int kGoalMarks = 100000;
constexpr int kMillion = 1000000;

// A number of marks as the goals name it: 100,000.
std::string grouped(int marks)
{
    std::string digits = std::to_string(marks);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

// A goal beside a figure: judged where the figure is of the size (or the sizes) the goal is named
// for, only named elsewhere, where the figure is shown to see how it grows, not measured against it.
std::string goal(bool named, const std::string& where, const std::string& bound, bool met)
{
    return named ? "goal " + bound + ": " + verdict(met) : "goal " + where + " " + bound;
}

std::string goal(int marks, int goalMarks, const std::string& bound, bool met)
{
    return goal(marks == goalMarks, "at " + grouped(goalMarks), bound, met);
}

void printGoals(const SizeFigures& s)
{
    // Zero for a command not run or under the noise: its goal is then not shown as met.
    const auto seconds = [&](const char* name) {
        const auto it = s.commands.find(name);
        return it == s.commands.end() || !it->second.aboveNoise() ? 0.0 : it->second.medianSeconds();
    };
    const auto added = [&](const char* name) {
        const auto it = s.commands.find(name);
        return it == s.commands.end() ? 0.0 : median(it->second.addedMb) * 1024 / s.marks;
    };
    const int n = s.marks;
    const double open = seconds("OPEN"), reader = seconds("DXF reader alone"), load = seconds("load");
    std::printf("%d marks: OPEN %.2f s is %.2fx the reader alone (%s)\n", n, open, reader > 0 ? open / reader : 0,
                goal(n, kGoalMarks, "<= 1.5", reader > 0 && open > 0 && open <= 1.5 * reader).c_str());
    std::printf("%d marks: the load %.2f s is %.2fx OPEN (%s)\n", n, load, open > 0 ? load / open : 0,
                goal(n, kGoalMarks, "<= 1.5", open > 0 && load <= 1.5 * open).c_str());
    double highest = s.wholePeakMb;
    std::string highestName = "load, draw, list, map";
    for (const auto& [name, f] : s.commands)
        if (median(f.peakMb) > highest) {
            highest = median(f.peakMb);
            highestName = name;
        }
    std::printf("%d marks: the highest peak %.0f MB (%s; %s)\n", n, highest, highestName.c_str(),
                goal(n, kGoalMarks, "< 600", highest < 600).c_str());
    if (s.commands.count("element list"))
        std::printf("%d marks: the element list adds %.2f KB a mark (%s)\n", n, added("element list"),
                    goal(n, kGoalMarks, "<= 1", added("element list") <= 1).c_str());
    if (s.commands.count("deformation map"))
        std::printf("%d marks: the deformation map adds %.2f KB a mark (%s)\n", n, added("deformation map"),
                    goal(n, kGoalMarks, "<= 3", added("deformation map") <= 3).c_str());
    for (const char* name : {"OPEN", "load"})
        std::printf("%d marks: %s holds %.2f KB a mark beyond the host alone (%s)\n", n, name, added(name),
                    goal(n, kMillion, "<= 1", added(name) > 0 && added(name) <= 1).c_str());
    // The store runs in the host that loaded the drawn position: what it holds beyond the host alone is
    // that load and what the store adds to it, and the goal is on the whole.
    if (s.commands.count("store") && s.commands.count("load")) {
        const double whole = added("load") + added("store");
        std::printf("%d marks: the store holds %.2f KB a mark beyond the host alone, the load's %.2f and its own "
                    "%.2f (%s)\n",
                    n, whole, added("load"), added("store"), goal(n, kMillion, "<= 1.5", whole <= 1.5).c_str());
    }
}

void printGrowth(const SizeFigures& small, const SizeFigures& large)
{
    // Time and memory a mark grow at most 1.2x from 10,000 marks to 100,000; the processor time of
    // OPEN and the load at most 1.1x from 100,000 to a million.
    const bool smallGoal = small.marks == kSmallMarks && large.marks == kGoalMarks;
    const bool millionGoal = small.marks == kGoalMarks && large.marks == kMillion;
    std::printf("\ngrowth per mark from %d to %d marks (%s)\n", small.marks, large.marks,
                smallGoal ? "goal <= 1.2" : "goal from 10,000 to 100,000 <= 1.2");
    std::printf("%-17s | %6s | %6s | %6s\n", "command", "time", "cpu", "memory");
    const double scale = double(small.marks) / large.marks;
    // The growth of a median per mark, "-" when the smaller one is too small to divide by.
    const auto growth = [&](double a, double b, double least, char* text, std::size_t size) {
        if (a > least)
            std::snprintf(text, size, "%6.2f", b * scale / a);
        else
            std::snprintf(text, size, "%6s", "-");
    };
    for (const char* name : kOrder) {
        const auto a = small.commands.find(name);
        const auto b = large.commands.find(name);
        if (a == small.commands.end() || b == large.commands.end())
            continue;
        char time[32], cpu[32], memory[32];
        if (a->second.aboveNoise() && b->second.aboveNoise())
            std::snprintf(time, sizeof time, "%6.2f", b->second.medianSeconds() * scale / a->second.medianSeconds());
        else
            std::snprintf(time, sizeof time, "%6s", "noise");
        growth(median(a->second.cpuSeconds), median(b->second.cpuSeconds), 0, cpu, sizeof cpu);
        growth(median(a->second.addedMb), median(b->second.addedMb), 1, memory, sizeof memory);
        std::printf("%-17s | %s | %s | %s\n", name, time, cpu, memory);
    }
    // The goal is on the processor time, which a loaded machine changes far less than the wall time.
    for (const char* name : {"OPEN", "load"}) {
        const auto a = small.commands.find(name);
        const auto b = large.commands.find(name);
        if (a == small.commands.end() || b == large.commands.end() || !a->second.aboveNoise() || !b->second.aboveNoise())
            continue;
        const double wall = b->second.medianSeconds() * scale / a->second.medianSeconds();
        const double cpuA = median(a->second.cpuSeconds), cpuB = median(b->second.cpuSeconds);
        const double cpu = cpuA > 0 && cpuB > 0 ? cpuB * scale / cpuA : 0;
        std::printf("%s: processor time per mark grows %.2fx from %d to %d marks, its wall time %.2fx (%s on the "
                    "processor time)\n",
                    name, cpu, small.marks, large.marks, wall,
                    goal(millionGoal, "from 100,000 to 1,000,000", "<= 1.1", cpu > 0 && cpu <= 1.1).c_str());
    }
}

// The kilobytes a mark of the commands with a memory goal, size by size, each judged at the size its
// goal names.
void printMemory(const std::vector<SizeFigures>& all)
{
    std::printf("\nKB a mark beyond the host alone (goals: OPEN and the load <= 1, the store with its load <= 1.5, "
                "at 1,000,000 marks; the map adds <= 3 at 100,000)\n");
    std::printf("%9s | %-13s | %-13s | %-13s | %-13s\n", "marks", "OPEN", "load", "store", "map");
    for (const SizeFigures& s : all) {
        const auto kb = [&](const char* name) {
            const auto it = s.commands.find(name);
            return it == s.commands.end() ? -1.0 : median(it->second.addedMb) * 1024 / s.marks;
        };
        const double load = kb("load"), store = kb("store");
        struct Cell { double kb; double bound; int goalMarks; };
        const Cell cells[] = {{kb("OPEN"), 1, kMillion}, {load, 1, kMillion},
                              {store < 0 || load < 0 ? -1 : load + store, 1.5, kMillion},
                              {kb("deformation map"), 3, kGoalMarks}};
        std::printf("%9s", grouped(s.marks).c_str());
        for (const Cell& c : cells) {
            char text[32];
            if (c.kb < 0)
                std::snprintf(text, sizeof text, "-");
            else if (s.marks == c.goalMarks)
                std::snprintf(text, sizeof text, "%6.2f %s", c.kb, verdict(c.kb > 0 && c.kb <= c.bound).c_str());
            else
                std::snprintf(text, sizeof text, "%6.2f", c.kb);
            std::printf(" | %-13s", text);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The reader's own runs read with the host's memory settings.
    if (argc == 3 && std::strcmp(argv[1], kReadOption) == 0) {
        useLargeMemorySteps(argv);
        return readDrawing(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], kPanOption) == 0) {
        useLargeMemorySteps(argv);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return panDrawing(argv[2]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    if (!QFile::exists(QString::fromLatin1(hostruns::timeProgram()))) {
        std::printf("%s is missing (Debian: time)\n", hostruns::timeProgram());
        return 1;
    }
    std::vector<int> sizes;
    int reportUpTo = std::numeric_limits<int>::max();
    Scope scope = Scope::Everything;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--open-and-load"))
            scope = Scope::OpenAndLoad;
        else if (a == QLatin1String("--memory"))
            scope = Scope::Memory;
        else if (a.startsWith(QLatin1String("--report-up-to=")))
            reportUpTo = a.section(QLatin1Char('='), 1).toInt();
        else if (a.toInt() > 0)
            sizes.push_back(a.toInt());
    }
    if (sizes.empty())
        sizes = scope == Scope::Memory ? std::vector<int>{10000, 100000, 1000000} : std::vector<int>{10000, 100000};

    std::vector<SizeFigures> all;
    for (int n : sizes) {
        all.push_back(measureSize(n, n <= reportUpTo, scope));
        printSize(all.back());  // at once: the larger size takes long
        std::fflush(stdout);
    }
    std::printf("\n");
    for (const SizeFigures& s : all)
        printGoals(s);
    for (std::size_t i = 1; i < all.size(); ++i)
        printGrowth(all[i - 1], all[i]);
    printMemory(all);
    bool ok = true;
    for (const SizeFigures& f : all)
        ok = ok && f.ok;
    return ok ? 0 : 1;
}
