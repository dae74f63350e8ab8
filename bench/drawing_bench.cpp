// Position drawings of 1,000 / 10,000 / 100,000 element blocks made as the module makes them (on
// their own layer, two attributes, six dynamic properties each): build, save, read back and walk
// model space.
//
// First a footprint report: for 10,000 and 100,000 elements a fresh process of this program
// (re-executed with --footprint-child N) builds, saves and reads the drawing a few times and reports
// the resident memory it gained per element (held after building, and the peak over building,
// saving and reading) and the median time per element of each step; the report gives the ratio of
// the per-element times at 100,000 to those at 10,000. Then the Google benchmarks run.
// Run: build/bench/drawing_bench [--footprint-only | --no-footprint] [--benchmark_filter=...]

#include "NrxDbGate.h"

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

NcDbObjectId addElementBlock(NcDbDatabase& db)
{
    NcDbBlockTable* table = nullptr;
    db.getBlockTable(table, NcDb::kForWrite);
    auto* btr = new NcDbBlockTableRecord;
    btr->setName(L"dm_def");
    NcDbObjectId id;
    table->add(id, btr);
    table->close();
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 0.5);
    btr->appendNcDbEntity(circle);
    circle->close();
    for (const wchar_t* tag : {L"name", L"element_id"}) {
        auto* def = new NcDbAttributeDefinition(NcGePoint3d(1.5, 1, 0), L" ", tag, tag, 0.6);
        btr->appendNcDbEntity(def);
        def->close();
    }
    auto prop = [&](const wchar_t* name, NcDbEvalVariant value, std::vector<NcDbEvalVariant> allowed = {}) {
        NcDbDynBlockPropertyDefinition d;
        d.name = name;
        d.type = value.isText() ? 1 : value.isReal() ? 40 : 70;
        d.defaultValue = value;
        d.allowedValues = std::move(allowed);
        btr->addDynamicProperty(d);
    };
    prop(L"Положение1 X", NcDbEvalVariant(1.39489));
    prop(L"Положение1 Y", NcDbEvalVariant(0.895453));
    prop(L"Угол1", NcDbEvalVariant(0.0));
    prop(L"Длина полки", NcDbEvalVariant(12.0461));
    prop(L"Отраженное состояние1", NcDbEvalVariant(short(0)), {NcDbEvalVariant(short(0)), NcDbEvalVariant(short(1))});
    prop(L"Видимость1", NcDbEvalVariant(L"Выноска видна"),
         {NcDbEvalVariant(L"Выноска видна"), NcDbEvalVariant(L"Выноскаа скрыта")});
    btr->close();
    return id;
}

void addElementLayer(NcDbDatabase& db)
{
    NcDbLayerTable* table = nullptr;
    db.getLayerTable(table, NcDb::kForWrite);
    auto* layer = new NcDbLayerTableRecord;
    layer->setName(L"KVZ_DM");
    layer->setColorIndex(7);
    table->add(layer);
    layer->close();
    table->close();
}

std::unique_ptr<NcDbDatabase> buildDrawing(int count)
{
    auto db = std::make_unique<NcDbDatabase>();
    const NcDbObjectId block = addElementBlock(*db);
    addElementLayer(*db);
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForWrite);
    for (int i = 0; i < count; ++i) {
        const NcGePoint3d at(i % 1000 * 10.0, i / 1000 * 10.0, 0);
        auto* ref = new NcDbBlockReference(at, block);
        ref->setColorIndex(5);
        NcDbObjectId refId;
        ms->appendNcDbEntity(refId, ref);
        ref->setLayer(L"KVZ_DM");
        for (int k = 0; k < 2; ++k) {
            const std::wstring text = k == 0 ? L"ДМ." + std::to_wstring(100 + i) : std::to_wstring(i);
            auto* att = new NcDbAttribute(NcGePoint3d(at.x + 1.5, at.y + 1 - k, 0), text.c_str(),
                                          k == 0 ? L"name" : L"element_id", 0.6);
            att->setFieldLength(25);
            ref->appendAttribute(att);
            att->close();
        }
        ref->close();
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(refId).getBlockProperties(props);
        // The module writes every property of the element's record.
        props[0].setValue(NcDbEvalVariant(1.39489));
        props[1].setValue(NcDbEvalVariant(0.895453));
        props[2].setValue(NcDbEvalVariant(0.001 * i));
        props[3].setValue(NcDbEvalVariant(12.0461));
        props[4].setValue(NcDbEvalVariant(short(i % 2)));
        props[5].setValue(NcDbEvalVariant(L"Выноска видна"));
    }
    ms->close();
    return db;
}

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
