// The DXF writer's pace against its floor, on two drawings of as many marks (100,000 by default),
// each opened from its file as OPEN opens it and then saved, round after round:
// - a position drawing as the module leaves it (a block with two attributes and six dynamic
//   properties at each mark), saved by the host and opened again, so that its records keep the
//   groups the host does not model;
// - a surveyor's plan of DXF R12 written by an older program in Windows-1251 (see
//   common/SurveyPlanDxf.h).
// Each round times three things in turn: the floor, the bytes of the drawing written to a file as a
// save writes them (replacing the file, unbuffered, synced to the disk), and nothing else; SAVE,
// the drawing saved to its file; the store's save, the drawing saved to its file while its bytes
// are gathered for the database. Min / median / max of the wall time and of the process's CPU time
// are shown for each, with the ratio of the medians to the floor's. The benchmark runs with the
// host's memory settings (hostui/HostMemorySteps.h).
// Run: scripts/bench dxf_writer_bench [MARKS] [ROUNDS]
// With VELKA_BENCH_DRAWING=FILE (VELKA_BENCH_PLAN=FILE) the drawing (the plan) is read from FILE
// where it is there, else made and kept there. VELKA_BENCH_ONLY=drawing or =plan measures that one
// alone; VELKA_BENCH_SAVE=file or =kept times that save alone, with no floor (to profile it).

#include "common/MarkDrawing.h"
#include "common/ProcStatus.h"
#include "common/SurveyPlanDxf.h"
#include "NrxDbGate.h"
#include "hostui/HostMemorySteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Times {
    std::vector<double> wallMs, cpuMs;
    void time(const std::function<bool()>& step)
    {
        const double cpu = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!step()) {
            std::fprintf(stderr, "the drawing could not be saved\n");
            std::exit(1);
        }
        wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMs.push_back((processCpuSeconds() - cpu) * 1000);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const char* what, const Times& t, double mb, const Times* floor)
{
    const auto [wallMin, wallMax] = std::minmax_element(t.wallMs.begin(), t.wallMs.end());
    const auto [cpuMin, cpuMax] = std::minmax_element(t.cpuMs.begin(), t.cpuMs.end());
    std::printf("  %-12s wall %7.1f / %7.1f / %7.1f ms %6.1f MB/s   CPU %7.1f / %7.1f / %7.1f ms", what, *wallMin,
                median(t.wallMs), *wallMax, mb / median(t.wallMs) * 1000, *cpuMin, median(t.cpuMs), *cpuMax);
    if (floor)
        std::printf("   %5.2f x / %5.2f x the floor", median(t.wallMs) / median(floor->wallMs),
                    median(t.cpuMs) / median(floor->cpuMs));
    std::printf("\n");
}

// The floor: the bytes written as a save writes them, and nothing else.
bool writeLikeSave(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size())
        return false;
    ::fsync(f.handle());
    return f.commit();
}

void measure(const char* title, const QString& path, const QDir& dir, int rounds, const QString& only)
{
    NcDbDatabase db(false, true);
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
        std::fprintf(stderr, "the drawing could not be read: %ls\n", db.lastFileError().c_str());
        std::exit(1);
    }
    const std::wstring saved = dir.filePath(QStringLiteral("saved.dxf")).toStdWString();
    const QString floorPath = dir.filePath(QStringLiteral("floor.dxf"));
    QByteArray bytes;
    db.saveAs(saved.c_str(), bytes);   // the first use of the code paths, out of the figures
    const double mb = double(bytes.size()) / 1e6;
    Times floor, file, kept;
    for (int round = 0; round < rounds; ++round) {
        if (only.isEmpty())
            floor.time([&] { return writeLikeSave(floorPath, bytes); });
        if (only.isEmpty() || only == QLatin1String("file"))
            file.time([&] { return db.saveAs(saved.c_str()) == Nc::eOk; });
        if (only.isEmpty() || only == QLatin1String("kept"))
            kept.time([&] { return db.saveAs(saved.c_str(), bytes) == Nc::eOk; });
    }
    std::printf("%s: %.1f MB saved; min / median / max of %d rounds\n", title, mb, rounds);
    const Times* against = only.isEmpty() ? &floor : nullptr;
    if (against)
        row("floor", floor, mb, nullptr);
    if (!file.wallMs.empty())
        row("SAVE", file, mb, against);
    if (!kept.wallMs.empty())
        row("store's save", kept, mb, against);
}

QString keptOrMade(const char* variable, const QTemporaryDir& dir, const char* name, const std::function<bool(const QString&)>& make)
{
    QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        path = QDir(dir.path()).filePath(QString::fromLatin1(name));
    if (!QFile::exists(path) && !make(path)) {
        std::fprintf(stderr, "%s could not be made\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);   // as the host runs
    const int marks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    const QString only = qEnvironmentVariable("VELKA_BENCH_ONLY");
    const QString save = qEnvironmentVariable("VELKA_BENCH_SAVE");
    QTemporaryDir dir;
    const QDir scratch(dir.path());
    if (only.isEmpty() || only == QLatin1String("drawing")) {
        const QString path = keptOrMade("VELKA_BENCH_DRAWING", dir, "positionID1.dwg", [&](const QString& p) {
            return markdrawing::buildDrawing(marks)->saveAs(p.toStdWString().c_str()) == Nc::eOk;
        });
        measure(qPrintable(QStringLiteral("position drawing of %1 marks").arg(marks)), path, scratch, rounds, save);
    }
    if (only.isEmpty() || only == QLatin1String("plan")) {
        const QString path = keptOrMade("VELKA_BENCH_PLAN", dir, "plan.dxf", [&](const QString& p) { return surveyplan::write(p, marks); });
        measure(qPrintable(QStringLiteral("R12 survey plan of %1 marks (Windows-1251)").arg(marks)), path, scratch, rounds, save);
    }
    return 0;
}
