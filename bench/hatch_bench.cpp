// Hatch previews: every shipped pattern at the sizes and scales the views use
// (goal: 0.3 ms per preview), a hostile family that the work caps stop
// (goal: 100 ms), patterns of 200 and 2,000 dense families, solid or dashed,
// that the preview's bound stops (goal: 50 ms each, whatever the count), and
// the EGE catalogue opening on 300 entries, one query and one preview per
// entry (goal: 1 s).
// Run by hand; the catalogue case needs the test cluster (see scripts/test):
//   scripts/bench hatch_bench
#include "core/ProjectContext.h"
#include "kinds/geology/EGECatalogForm.h"
#include "kinds/geology/HatchPatterns.h"
#include "kinds/geology/HatchPreview.h"
#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

const QString kPatterns = QStringLiteral(VELKA_SOURCE_DIR "/resources/pats");

// One iteration draws every shipped pattern once; the time shown is per preview.
void BM_ShippedPreviews(benchmark::State& state)
{
    loadHatchPatterns(kPatterns);
    const QVector<HatchPattern> patterns = hatchPatternLibrary().values().toVector();
    const int width = int(state.range(0)), height = int(state.range(1));
    const double scale = state.range(2) / 100.0;
    for (auto _ : state)
        for (const HatchPattern& p : patterns)
            benchmark::DoNotOptimize(renderPatternPixmap(p, width, height, scale, Qt::white, Qt::black));
    state.SetItemsProcessed(state.iterations() * patterns.size());
    state.counters["ms_per_preview"] = benchmark::Counter(double(state.iterations() * patterns.size()) / 1000.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    clearHatchPatterns();
}
BENCHMARK(BM_ShippedPreviews)->Args({120, 50, 100})->Args({120, 50, 25})->Args({100, 100, 100})->Args({100, 100, 25})
    ->Unit(benchmark::kMicrosecond);

void BM_HostileFamily(benchmark::State& state)
{
    HatchPattern p;
    p.name = QStringLiteral("HOSTILE");
    p.valid = true;
    HatchLineFamily f;
    f.angle = 30;
    f.deltaY = 1e-8;
    f.dashes = {0.5e-7, -0.5e-7};
    p.families << f;
    HatchLineFamily dashes;
    dashes.angle = 10;
    dashes.deltaY = 0.5;
    dashes.dashes = {0.5e-7, -0.5e-7};
    p.families << dashes;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPatternPixmap(p, 100, 50, 1.0, Qt::white, Qt::black));
}
BENCHMARK(BM_HostileFamily)->Unit(benchmark::kMillisecond);

// range(0) families a pixel apart or closer, each at its own angle; range(1)
// 1 for dashes of a few pixels, 0 for solid lines.
void BM_ManyDenseFamilies(benchmark::State& state)
{
    HatchPattern p;
    p.name = QStringLiteral("DENSE");
    p.valid = true;
    for (int i = 0; i < state.range(0); ++i) {
        HatchLineFamily f;
        f.angle = std::fmod(i * 7.3, 180.0);
        f.originX = i * 0.013;
        f.deltaY = 0.004 + (i % 5) * 0.002;
        if (state.range(1))
            f.dashes = {0.03, -0.02, 0, -0.02};
        p.families << f;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPatternPixmap(p, 100, 50, 1.0, Qt::white, Qt::black));
}
BENCHMARK(BM_ManyDenseFamilies)->Args({200, 0})->Args({2000, 0})->Args({200, 1})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_CatalogFormOpens(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test cluster");
        return;
    }
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);
    if (!ctx.reconnect()) {
        state.SkipWithError("no connection");
        return;
    }
    ctx.ModuleDir = QStringLiteral(VELKA_SOURCE_DIR "/resources/");
    const char* names[] = {"SAND", "SANDY_LOAM", "LOAM", "CLAY", "PEAT", "ICE", "GRAVEL", "ROCK", "FILL", "NONE"};
    db.exec(QStringLiteral("INSERT INTO geology_ege_catalog (code, name, hatch_pattern_name, hatch_scale, color_hex) "
                           "SELECT 'ИГЭ-' || i, 'Грунт ' || i, (ARRAY['%1'])[1 + i % 10], 1 + (i % 3) * 0.5, '#C8B48C' "
                           "FROM generate_series(1, %2) i")
                .arg(QStringList({names[0], names[1], names[2], names[3], names[4], names[5], names[6], names[7],
                                  names[8], names[9]}).join("','"))
                .arg(state.range(0)));
    for (auto _ : state) {
        clearHatchPatterns();  // the first form of a session reads the pattern files
        EGECatalogForm form;
        benchmark::DoNotOptimize(form.entries().size());
    }
    ctx.SQLHost.clear();
    ctx.reconnect();
}
BENCHMARK(BM_CatalogFormOpens)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
