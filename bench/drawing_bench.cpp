// A part, not a command: the drawing interface's build, save and read of a position's blocks; OPEN
// is timed as a user waits for it in dxf_reader_bench, the drawing's save and store in
// drawing_store_bench.
// Position drawings of 1,000 / 10,000 / 100,000 element blocks made as the module makes them (on
// their own layer, two attributes, six dynamic properties each): build, save, read back and walk
// model space.
//
// First a footprint report: for 10,000 and 100,000 elements a fresh process of this program
// (re-executed with --footprint-child N) builds, saves and reads the drawing a few times and reports
// the resident memory it gained per element (held after building, and the peak over building,
// saving and reading) and the median time per element of each step; the report gives the ratio of
// the per-element times at 100,000 to those at 10,000. Then the Google benchmarks run.
// Run: scripts/bench drawing_bench [--footprint-only | --no-footprint] [--benchmark_filter=...]

#include "NrxDbGate.h"
#include "common/MarkDrawing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using markdrawing::buildDrawing;

// Opens every reference, its attributes and its dynamic properties, as the synchronisation does.
long walk(NcDbDatabase& db)
{
    long seen = 0;
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e) != Nc::eOk)
            continue;
        if (auto* ref = NcDbBlockReference::cast(e)) {
            NcDbObjectIterator* ai = ref->attributeIterator();
            for (; !ai->done(); ai->step()) {
                NcDbAttribute* att = nullptr;
                if (ncdbOpenNcDbObject(att, ai->objectId(), NcDb::kForRead) == Nc::eOk) {
                    seen += long(att->textString().size());
                    att->close();
                }
            }
            delete ai;
            NcDbDynBlockReferencePropertyArray props;
            NcDbDynBlockReference(ref->objectId()).getBlockProperties(props);
            for (const auto& p : props)
                seen += p.value().restype;
        }
        e->close();
    }
    delete it;
    ms->close();
    return seen;
}

void BM_Build(benchmark::State& state)
{
    for (auto _ : state) {
        auto db = buildDrawing(int(state.range(0)));
        benchmark::DoNotOptimize(db.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Save(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")).toStdWString();
    auto db = buildDrawing(int(state.range(0)));
    for (auto _ : state)
        db->saveAs(path.c_str());
    state.counters["bytes_per_element"] = double(QFileInfo(QString::fromStdWString(path)).size()) / double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Read(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")).toStdWString();
    buildDrawing(int(state.range(0)))->saveAs(path.c_str());
    for (auto _ : state) {
        NcDbDatabase side(false, true);
        if (side.readDwgFile(path.c_str()) != Nc::eOk)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Walk(benchmark::State& state)
{
    auto db = buildDrawing(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(*db));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Build)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

namespace {

// ---------------------------------------------------------------- footprint report

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Starts a new peak: VmHWM falls back to the current resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Footprint {
    int count = 0;
    double heldKb = 0, peakKb = 0;             // resident growth over the start
    double savePeakKb = 0;                     // the peak until the drawing was saved
    double buildMs = 0, saveMs = 0, readMs = 0, freeMs = 0;   // medians
    double coldBuildMs = 0, coldSaveMs = 0, coldReadMs = 0;   // the first round, on fresh memory
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Measured in a process of its own, so that the peak belongs to this size only.
Footprint measure(int count, int rounds)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")).toStdWString();
    buildDrawing(100)->saveAs(path.c_str());   // first use of the code paths, out of the figures
    Footprint f;
    f.count = count;
    std::vector<double> build, save, read, release;
    for (int round = 0; round < rounds; ++round) {
        const long start = statusKb("VmRSS");
        resetPeak();
        auto t0 = Clock::now();
        auto db = buildDrawing(count);
        auto t1 = Clock::now();
        const long held = statusKb("VmRSS") - start;
        db->saveAs(path.c_str());
        auto t2 = Clock::now();
        const long savePeak = statusKb("VmHWM") - start;
        db.reset();
        auto t3 = Clock::now();
        auto side = std::make_unique<NcDbDatabase>(false, true);
        if (side->readDwgFile(path.c_str()) != Nc::eOk) {
            std::fprintf(stderr, "read failed\n");
            std::exit(1);
        }
        auto t4 = Clock::now();
        const long peak = statusKb("VmHWM") - start;
        side.reset();
        if (round == 0) {
            f.heldKb = double(held);
            f.peakKb = double(peak);
            f.savePeakKb = double(savePeak);
            f.coldBuildMs = ms(t0, t1);
            f.coldSaveMs = ms(t1, t2);
            f.coldReadMs = ms(t3, t4);
        }
        build.push_back(ms(t0, t1));
        save.push_back(ms(t1, t2));
        release.push_back(ms(t2, t3));
        read.push_back(ms(t3, t4));
    }
    f.buildMs = median(build);
    f.saveMs = median(save);
    f.readMs = median(read);
    f.freeMs = median(release);
    return f;
}

void printChildLine(const Footprint& f)
{
    std::printf("%d %.1f %.1f %.1f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", f.count, f.heldKb, f.savePeakKb, f.peakKb,
                f.buildMs, f.saveMs, f.readMs, f.freeMs, f.coldBuildMs, f.coldSaveMs, f.coldReadMs);
}

bool runChild(const char* self, int count, Footprint& f)
{
    const std::string command = std::string("'") + self + "' --footprint-child " + std::to_string(count);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const int read = std::fscanf(pipe, "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &f.count, &f.heldKb, &f.savePeakKb,
                                 &f.peakKb, &f.buildMs, &f.saveMs, &f.readMs, &f.freeMs, &f.coldBuildMs, &f.coldSaveMs,
                                 &f.coldReadMs);
    return pclose(pipe) == 0 && read == 11;
}

int footprintReport(const char* self)
{
    Footprint small, large;
    if (!runChild(self, 10000, small) || !runChild(self, 100000, large)) {
        std::fprintf(stderr, "footprint: a measuring process failed\n");
        return 1;
    }
    std::printf("Footprint of a position drawing (a fresh process per size, median of 5 rounds)\n");
    std::printf("%9s %12s %12s %12s %9s %9s %9s %9s\n", "elements", "held B/el", "save pk B/el", "peak B/el",
                "build ms", "save ms", "read ms", "free ms");
    for (const Footprint* f : {&small, &large})
        std::printf("%9d %12.0f %12.0f %12.0f %9.1f %9.1f %9.1f %9.1f\n", f->count, f->heldKb * 1024 / f->count,
                    f->savePeakKb * 1024 / f->count, f->peakKb * 1024 / f->count, f->buildMs, f->saveMs, f->readMs,
                    f->freeMs);
    auto ratio = [&](double Footprint::*ms) { return (large.*ms / large.count) / (small.*ms / small.count); };
    std::printf("per-element time ratio 100k/10k: build %.2f  save %.2f  read %.2f  free %.2f\n",
                ratio(&Footprint::buildMs), ratio(&Footprint::saveMs), ratio(&Footprint::readMs), ratio(&Footprint::freeMs));
    std::printf("first round (fresh memory):      build %.2f  save %.2f  read %.2f   (%.1f / %.1f / %.1f ms at 100k)\n\n",
                ratio(&Footprint::coldBuildMs), ratio(&Footprint::coldSaveMs), ratio(&Footprint::coldReadMs),
                large.coldBuildMs, large.coldSaveMs, large.coldReadMs);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--footprint-child") == 0) {
        printChildLine(measure(std::atoi(argv[2]), 5));
        return 0;
    }
    bool footprint = true, benchmarks = true;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-footprint") == 0)
            footprint = false;
        else if (std::strcmp(argv[i], "--footprint-only") == 0)
            benchmarks = false;
        else
            rest.push_back(argv[i]);
    }
    if (footprint && footprintReport(argv[0]) != 0)
        return 1;
    if (!benchmarks)
        return 0;
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
