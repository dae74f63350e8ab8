// Cost of the deformation prediction's calculation: 1,000 and 5,000 marks of
// one position with 10 measurements each, read from a real database and given
// their prognoses. Must stay under a second at 5,000 marks and flat per mark.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench prediction_bench
#include "common/BenchRequireDb.h"
#include "kinds/dm/DeformationPrediction.h"
#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_PredictionCalculate(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int marks = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        db.exec("insert into projects (project_id, name) overriding system value values (1, 'bench');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
                "insert into cycles (cycle_id, number, date_start, date_end) overriding system value "
                "select k, k, date '2023-01-01' + 30 * k, date '2023-01-01' + 30 * k + 29 from generate_series(1, 10) k;");
        db.exec(QStringLiteral("insert into dm_elements (element_id, element_name, position_id) overriding system value "
                               "select i, 'ДМ.' || i, 1 from generate_series(1, %1) i").arg(marks));
        db.exec(QStringLiteral("insert into dm_meas (element_id, cycle_id, date, meas) select i, k, date '2023-01-01' + 30 * k + 5, "
                               "100 - k * 0.001 + (i %% 7) * 0.0001 from generate_series(1, %1) i, generate_series(1, 10) k")
                    .arg(marks).replace(QStringLiteral("%%"), QStringLiteral("%")));
        const QVector<int> range{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

        const auto start = std::chrono::steady_clock::now();
        const RowsRead<QVector<PredictionElement>> records = dmprediction::loadElements(db.conn(), PredictionScope{3, 1});
        if (!records) {
            state.SkipWithError("the marks could not be read");
            return;
        }
        int withPrognosis = 0;
        for (const PredictionElement& m : *records)
            withPrognosis += dmprediction::calculate(m, range, QDate(2024, 1, 1)).hasPrognosis ? 1 : 0;
        const auto end = std::chrono::steady_clock::now();
        if (withPrognosis != marks)
            state.SkipWithError("not every mark got a prognosis");
        const double s = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(s);
        state.counters["us_per_mark"] = s * 1e6 / marks;
    }
}
BENCHMARK(BM_PredictionCalculate)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
