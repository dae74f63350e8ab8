// The DXF reader's pace against its floor, on two drawings of as many marks (100,000 by default):
// - a position drawing as the module leaves it (a block with two attributes, six dynamic properties
//   and its row's version at each mark), saved by the host;
// - a surveyor's plan of DXF R12 written by an older program (a circle, a label and a leader line at
//   each mark, layers of Cyrillic names in Windows-1251, no $DWGCODEPAGE: the reader tells the code
//   page from the bytes), see common/SurveyPlanDxf.h.
// Each is read from its file as OPEN reads it (the file's digest included). The floor is the least
// any reader of the format does: a streaming line-pair parser that reads the file as the reader
// reads it (unbuffered, a megabyte at a time), splits its lines into group code / value pairs,
// parses each code and the reals and integers by their code, and builds nothing. Reader and floor
// are timed in turn, round after round on the same file; min / median / max of the wall time and of
// the process's CPU time are shown for both (the reader's CPU includes the digest's thread), with
// the ratio of the medians and its goal, and the medians of the pages each round touched first
// (minor faults) and of its system CPU time: whether fresh memory or the reading costs the time.
// The first read of the run, into memory the process has never used, is shown beside: it is what
// the user meets on opening the drawing in a freshly started host. The benchmark runs with the
// host's memory settings (hostui/HostMemorySteps.h). Closing the drawing is timed apart.
// Then OPEN as a user waits for it: the real host in script mode opening each drawing with its OPEN
// command (the reading, the drawing shown and, at the host's end, closed), its time that of a host
// that opens the drawing less that of one that opens nothing, beside the floor above reading the
// same file in this process, the three in turn and their order turned every round. Printed at each
// size: the medians and their ratio (goal 3 on the plan), what OPEN adds to the host's peak resident
// memory in KB a mark, the machine's load, and the processor seconds of each beside their ratio;
// then the growth from each size to the next beside the floor's.
// Run: scripts/bench dxf_reader_bench                     the reader at 100,000 marks, then OPEN at 10^4 and 10^5
//      scripts/bench dxf_reader_bench MARKS [ROUNDS]      the reader alone
//      scripts/bench dxf_reader_bench --host SIZE...      OPEN through the host alone
// With VELKA_BENCH_DRAWING=FILE (VELKA_BENCH_PLAN=FILE) the position drawing (the plan) is saved to
// FILE and kept, or read from it when it is there already (the reader alone). VELKA_BENCH_ONLY=drawing
// or =plan measures that one alone (to profile the reader on it). VELKA_BENCH_ROUNDS sets OPEN's
// rounds (5); with VELKA_BENCH_PROFILE set to a folder, one more OPEN of each drawing is recorded
// there as open-drawing-SIZE.data and open-plan-SIZE.data by perf (see
// common/HostRuns.h for VELKA_BENCH_PROFILE_EVENT).

#include "common/HostRuns.h"
#include "common/MarkDrawing.h"
#include "common/ProcStatus.h"
#include "common/SurveyPlanDxf.h"
#include "core/RowVersion.h"
#include "NrxDbGate.h"
#include "hostui/HostMemorySteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The position drawing as the module leaves it: the drawing benchmark's blocks, each with the
// version of the row it was drawn from.
std::unique_ptr<NcDbDatabase> buildDrawing(int marks)
{
    auto db = markdrawing::buildDrawing(marks);
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    qint64 version = 1000;
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e, NcDb::kForWrite) != Nc::eOk)
            continue;
        if (NcDbBlockReference::cast(e))
            setBlockRowVersion(e, ++version);
        e->close();
    }
    delete it;
    ms->close();
    return db;
}

// ------------------------------------------------------------------------------------ the floor

enum class Kind { Text, Real, Integer };

// What a group's value is, by its code.
Kind kindOf(int code)
{
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239)
        || (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return Kind::Real;
    if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 289)
        || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429)
        || (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071))
        return Kind::Integer;
    return Kind::Text;
}

struct FloorResult {
    std::size_t pairs = 0, textBytes = 0;
    double realSum = 0;
    long long integerSum = 0;
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The streaming line-pair parser: the file read a megabyte at a time, the rest of a piece's last
// line carried to the front of the next.
FloorResult floorParse(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        std::exit(1);
    constexpr int kPiece = 1 << 20;
    std::vector<char> buffer(2 * kPiece);
    FloorResult out;
    std::size_t kept = 0;   // bytes of an unfinished line at the front
    bool haveCode = false;
    int code = 0;
    while (true) {
        if (buffer.size() < kept + kPiece)
            buffer.resize(kept + kPiece);
        const qint64 got = f.read(buffer.data() + kept, kPiece);
        if (got < 0)
            std::exit(1);
        const char* p = buffer.data();
        const char* end = p + kept + std::size_t(got);
        while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))) {
            const std::string_view line = trimmed(std::string_view(p, std::size_t(nl - p)));
            p = nl + 1;
            if (!haveCode) {
                std::from_chars(line.data(), line.data() + line.size(), code);
                haveCode = true;
                continue;
            }
            haveCode = false;
            ++out.pairs;
            switch (kindOf(code)) {
            case Kind::Real: {
                double v = 0;
                std::from_chars(line.data(), line.data() + line.size(), v);
                out.realSum += v;
                break;
            }
            case Kind::Integer: {
                long long v = 0;
                std::from_chars(line.data(), line.data() + line.size(), v);
                out.integerSum += v;
                break;
            }
            case Kind::Text:
                out.textBytes += line.size();
                break;
            }
        }
        kept = std::size_t(end - p);
        std::memmove(buffer.data(), p, kept);
        if (got == 0)
            break;
    }
    return out;
}

// ------------------------------------------------------------------------------------ timing

struct Sample {
    double wallMs = 0, cpuMs = 0;
    // The pages first touched (minor faults) and the system's share of the CPU time.
    double faults = 0, systemMs = 0;
};

struct Usage {
    double faults = 0, systemMs = 0;
};

Usage usageNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_minflt), u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec * 1e-3};
}

Sample timed(const std::function<void()>& f)
{
    const Usage before = usageNow();
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (processCpuSeconds() - cpu) * 1000;
    const Usage after = usageNow();
    return {wall, cpuMs, after.faults - before.faults, after.systemMs - before.systemMs};
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void printRow(const char* what, const std::vector<Sample>& samples, double mb)
{
    std::vector<double> wall, cpu;
    for (const Sample& s : samples) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    const Spread w = spreadOf(wall), c = spreadOf(cpu);
    std::printf("  %-13s wall %8.1f / %8.1f / %8.1f ms  %7.1f MB/s   CPU %8.1f / %8.1f / %8.1f ms\n", what, w.min,
                w.median, w.max, mb / w.median * 1000, c.min, c.median, c.max);
}

double medianOf(const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> v;
    for (const Sample& s : samples)
        v.push_back(s.*field);
    return spreadOf(v).median;
}

// Reader and floor in turn on one file.
void measure(const char* title, const QString& path, int rounds)
{
    const double mb = double(QFileInfo(path).size()) / 1e6;
    std::vector<Sample> reader, floor, closing;
    FloorResult parsed;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, so that both see the same state of the machine and of the file's pages.
        floor.push_back(timed([&] { parsed = floorParse(path); }));
        // The drawing is closed after the clock stops: closing is not reading.
        auto side = std::make_unique<NcDbDatabase>(false, true);
        reader.push_back(timed([&] {
            if (side->readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
                std::fprintf(stderr, "the drawing could not be read: %ls\n", side->lastFileError().c_str());
                std::exit(1);
            }
        }));
        closing.push_back(timed([&] { side.reset(); }));
    }
    std::printf("%s: %.1f MB, %zu pairs; min / median / max of %d rounds\n", title, mb, parsed.pairs, rounds);
    printRow("floor", floor, mb);
    printRow("DXF reader", reader, mb);
    std::printf("  reader / floor (medians): wall %.2f x, CPU %.2f x   goal <= 3 x on one core\n",
                medianOf(reader, &Sample::wallMs) / medianOf(floor, &Sample::wallMs),
                medianOf(reader, &Sample::cpuMs) / medianOf(floor, &Sample::cpuMs));
    std::printf("  per round (medians): floor %.0f page faults, %.1f ms system CPU; reader %.0f page faults, %.1f ms system CPU\n",
                medianOf(floor, &Sample::faults), medianOf(floor, &Sample::systemMs), medianOf(reader, &Sample::faults),
                medianOf(reader, &Sample::systemMs));
    std::printf("  first read in the process %8.1f ms  %7.1f MB/s\n", reader.front().wallMs, mb / reader.front().wallMs * 1000);
    std::printf("  closing the drawing read  %8.1f ms (not counted above)\n", medianOf(closing, &Sample::wallMs));
}

QString keptOrTemporary(const char* variable, const QTemporaryDir& dir, const char* name)
{
    const QString kept = qEnvironmentVariable(variable);
    return kept.isEmpty() ? QDir(dir.path()).filePath(QString::fromLatin1(name)) : kept;
}

// ------------------------------------------------------------------------------------ OPEN through the host

constexpr double kGoalToFloor = 3;

// The command is OPEN; its floor's processor seconds beside.
struct OpenFigures : hostruns::BesideFloor
{
    std::string what;
    int marks = 0;
    double mb = 0;
    bool ok = false;
    std::vector<double> floorCpu;
};

// OPEN of `path` through the host beside the floor reading it here, `rounds` rounds.
OpenFigures measureOpen(const char* what, const QString& folder, const QString& path, int marks, int rounds)
{
    OpenFigures f;
    f.what = what;
    f.marks = marks;
    f.mb = double(QFileInfo(path).size()) / 1e6;
    const QStringList nothing{QStringLiteral("@rem nothing")};
    const QStringList open{QStringLiteral("OPEN"), QStringLiteral("@file ") + path};
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, opened;
        Sample floor;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%s of %d marks, round %d: %s...\n", what, marks, round + 1,
                         slot == 0 ? "the host alone" : slot == 1 ? "OPEN" : "the floor");
            if (slot == 0)
                alone = hostruns::measureHost(folder, nothing);
            else if (slot == 1)
                opened = hostruns::measureHost(folder, open);
            else
                floor = timed([&] { floorParse(path); });
        }
        if (!alone.ok || !opened.ok) {
            std::printf("%s of %d marks: a host run failed:\n%s\n", what, marks,
                        qPrintable((alone.ok ? opened.out : alone.out).right(3000)));
            return f;
        }
        f.add(alone, opened, floor.wallMs / 1000);
        f.floorCpu.push_back(floor.cpuMs / 1000);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE"))
        hostruns::recordHost(folder, open,
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE"))
                                 .filePath(QStringLiteral("open-%1-%2.data")
                                               .arg(QString::fromLatin1(std::strncmp(what, "R12", 3) == 0 ? "plan" : "drawing"))
                                               .arg(marks)));
    f.ok = true;
    return f;
}

int runOpens(const std::vector<int>& sizes)
{
    const QString only = qEnvironmentVariable("VELKA_BENCH_ONLY");
    const int rounds = hostruns::roundsAsked(5);
    std::vector<OpenFigures> drawings, plans;
    for (int marks : sizes) {
        QTemporaryDir dir;
        if (only.isEmpty() || only == QLatin1String("drawing")) {
            const QString path = dir.filePath(QStringLiteral("positionID1.dwg"));
            std::fprintf(stderr, "position drawing of %d marks: saving it...\n", marks);
            if (buildDrawing(marks)->saveAs(path.toStdWString().c_str()) != Nc::eOk) {
                std::printf("the drawing could not be saved\n");
                return 1;
            }
            drawings.push_back(measureOpen("position drawing", dir.path(), path, marks, rounds));
            QFile::remove(path);
            if (!drawings.back().ok)
                return 1;
        }
        if (only.isEmpty() || only == QLatin1String("plan")) {
            const QString path = dir.filePath(QStringLiteral("plan.dxf"));
            if (!surveyplan::write(path, marks)) {
                std::printf("the plan could not be written\n");
                return 1;
            }
            plans.push_back(measureOpen("R12 survey plan", dir.path(), path, marks, rounds));
            if (!plans.back().ok)
                return 1;
        }
    }
    using hostruns::median;
    std::printf("\nOPEN through the host beside the floor reading the same file (wall seconds, median of %d rounds; "
                "min..max)\n", rounds);
    bool met = true;
    for (const std::vector<OpenFigures>* figures : {&drawings, &plans}) {
        const bool judged = figures == &plans;
        for (const OpenFigures& f : *figures) {
            const double open = median(f.command), floor = median(f.floor), ratio = open / floor;
            met = met && (!judged || ratio <= kGoalToFloor);
            std::printf("%-16s %8d marks (%6.1f MB): OPEN %7.2f s (%.2f..%.2f), floor %6.2f s (%.2f..%.2f): OPEN / floor "
                        "%.2f x (goal <= %.0f%s); peak +%.2f KB a mark; load %.1f\n",
                        f.what.c_str(), f.marks, f.mb, open, *std::min_element(f.command.begin(), f.command.end()),
                        *std::max_element(f.command.begin(), f.command.end()), floor,
                        *std::min_element(f.floor.begin(), f.floor.end()), *std::max_element(f.floor.begin(), f.floor.end()),
                        ratio, kGoalToFloor, judged ? (ratio <= kGoalToFloor ? ": met" : ": NOT MET") : ", judged on the plan",
                        median(f.addedMb) * 1024 / f.marks, median(f.load));
            // What a loaded machine stretches less: the processor seconds each spent.
            std::printf("%-16s %8d marks: processor seconds: OPEN %.2f, floor %.2f: OPEN / floor %.2f x\n", f.what.c_str(),
                        f.marks, median(f.commandCpu), median(f.floorCpu), median(f.commandCpu) / median(f.floorCpu));
        }
        for (std::size_t i = 1; i < figures->size(); ++i) {
            const OpenFigures &a = (*figures)[i - 1], &b = (*figures)[i];
            std::printf("%-16s growth %d -> %d marks: OPEN %.2f x, floor %.2f x (%.1f times the marks)\n", b.what.c_str(),
                        a.marks, b.marks, median(b.command) / median(a.command), median(b.floor) / median(a.floor),
                        double(b.marks) / a.marks);
        }
    }
    std::printf("OPEN goal: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    // The host runs are child processes this program waits for.
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--host") == 0) {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i)
            if (std::atoi(argv[i]) > 0)
                sizes.push_back(std::atoi(argv[i]));
        return runOpens(sizes.empty() ? std::vector<int>{10000, 100000} : sizes);
    }
    const int marks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    const QString only = qEnvironmentVariable("VELKA_BENCH_ONLY");
    {
        QTemporaryDir dir;
        if (only.isEmpty() || only == QLatin1String("drawing")) {
            const QString path = keptOrTemporary("VELKA_BENCH_DRAWING", dir, "positionID1.dwg");
            if (!QFile::exists(path) && buildDrawing(marks)->saveAs(path.toStdWString().c_str()) != Nc::eOk) {
                std::fprintf(stderr, "the drawing could not be saved\n");
                return 1;
            }
            measure(qPrintable(QStringLiteral("position drawing of %1 marks").arg(marks)), path, rounds);
        }
        if (only.isEmpty() || only == QLatin1String("plan")) {
            const QString path = keptOrTemporary("VELKA_BENCH_PLAN", dir, "plan.dxf");
            if (!QFile::exists(path) && !surveyplan::write(path, marks)) {
                std::fprintf(stderr, "the plan could not be written\n");
                return 1;
            }
            measure(qPrintable(QStringLiteral("R12 survey plan of %1 marks (Windows-1251, no code page named)").arg(marks)),
                    path, rounds);
        }
    }
    return argc == 1 ? runOpens({10000, 100000}) : 0;
}
