// Cost of the depth series operations the temperature maps and the position
// analytics run for every well and cycle: parsing a stored 30-depth series,
// its weighted mean over a criterion range and a strict interpolation. The
// three together should stay under 5 µs per series.
//   scripts/bench depth_series_bench
#include "kinds/ts/DepthProfile.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QString storedSeries(int depths)
{
    QStringList pairs;
    for (int i = 0; i < depths; ++i)
        pairs << QStringLiteral("%1:%2").arg(0.5 * (i + 1), 0, 'f', 2).arg(-2.0 + 0.07 * i, 0, 'f', 2);
    return pairs.join(QLatin1Char('|'));
}

void BM_ParseMeanInterpolate(benchmark::State& state)
{
    const QString text = storedSeries(30);
    DepthProfile profile;
    for (auto _ : state) {
        double mean = 0, value = 0;
        parseDepthProfile(profile, text);
        weightedMeanDepthProfile(mean, profile, 0.5, 10.0);
        interpolateDepthProfileStrict(profile, 7.25, value);
        benchmark::DoNotOptimize(mean);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseMeanInterpolate)->Unit(benchmark::kMicrosecond);

void BM_Parse(benchmark::State& state)
{
    const QString text = storedSeries(30);
    DepthProfile profile;
    for (auto _ : state)
        benchmark::DoNotOptimize(parseDepthProfile(profile, text));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
