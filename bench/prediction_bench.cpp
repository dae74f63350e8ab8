// Cost of the deformation prediction's calculation: 1,000 and 5,000 marks of
// one position with 10 measurements each, read from a real database and given
// their prognoses. Must stay under a second at 5,000 marks and flat per mark.
// Then VELKA_DEFORMATION_PREDICTION as a user runs it through the real host on 10,000 and 100,000
// marks: the project loaded (cycles 1 to 10), the prediction for 2024-01-01 written to the database
// as "Прогноз" (the predictions deleted before every run) and the dialog closed, beside psql reading
// the marks' measurements and writing a prediction of one row a mark set-wise, in the same rounds;
// the command's time is that of a host that loads and predicts less that of one that only loads.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench prediction_bench                  the parts, then the command at 10^4, 10^5
//   scripts/bench prediction_bench SIZE...          the command through the host alone
//   scripts/bench prediction_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "support/HostProject.h"
#include "kinds/dm/DeformationPrediction.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// marks marks of position 1 measured in cycles 1 to 10, a month apart.
void seed(TestDatabase& db, int marks)
{
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'bench');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value "
            "select k, k, date '2023-01-01' + 30 * k, date '2023-01-01' + 30 * k + 29 from generate_series(1, 10) k;");
    db.exec(QStringLiteral("insert into dm_elements (element_id, element_name, type_id, state_id, position_id) "
                           "overriding system value select i, 'ДМ.' || i, 'dm', 'exist', 1 from generate_series(1, %1) i")
                .arg(marks));
    db.exec(QStringLiteral("insert into dm_meas (element_id, cycle_id, date, meas) select i, k, date '2023-01-01' + 30 * k + 5, "
                           "100 - k * 0.001 + (i %% 7) * 0.0001 from generate_series(1, %1) i, generate_series(1, 10) k; analyze")
                .arg(marks).replace(QStringLiteral("%%"), QStringLiteral("%")));
}

void BM_PredictionCalculate(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int marks = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        seed(db, marks);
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

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostPrediction(int marks, int rounds)
{
    std::fprintf(stderr, "%d marks: the project...\n", marks);
    TestDatabase db;
    seed(db, marks);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 10);
    if (project.isEmpty()) {
        std::printf("%d marks: cannot write the project\n", marks);
        return {};
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList statements{
        QStringLiteral("SELECT m.element_id, m.cycle_id, m.date, m.meas FROM dm_elements e JOIN dm_meas m USING (element_id) "
                       "WHERE e.position_id = 1 ORDER BY m.element_id, m.date"),
        QStringLiteral("BEGIN; WITH p AS (INSERT INTO dm_predictions (name, prediction_date, begin_cycle_id, end_cycle_id) "
                       "VALUES ('Прогноз', '2024-01-01', 1, 10) RETURNING prediction_id) "
                       "INSERT INTO dm_predictions_data (element_id, prediction_id, prediction_date, meas) "
                       "SELECT m.element_id, p.prediction_id, '2024-01-01', m.meas FROM p, dm_meas m WHERE m.cycle_id = 10; "
                       "COMMIT")};
    const hostruns::CommandBesideFloor command{
        dir.path(), load,
        load + QStringList{QStringLiteral("VELKA_DEFORMATION_PREDICTION"), QStringLiteral("@dialog set PredictionDate 2024-01-01"),
                           QStringLiteral("@dialog click WriteBTN"), QStringLiteral("@dialog set * Прогноз"),
                           QStringLiteral("@dialog accept"), QStringLiteral("@dialog click CloseBtn")},
        [&] { return hostruns::measurePsql(db, dir.path(), statements); },
        [&](const QString& out) {
            const int rows = db.scalar(QStringLiteral("select count(*) from dm_predictions_data")).toInt();
            return rows == marks && out.contains(QStringLiteral("Прогноз 'Прогноз' сохранен в БД"))
                       ? QString()
                       : QStringLiteral("%1 marks' prognoses of %2 saved").arg(rows).arg(marks);
        },
        [&] { db.exec(QStringLiteral("delete from dm_predictions")); }};
    return hostruns::measureBesideFloor(marks, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_DEFORMATION_PREDICTION (written to the database)",
                                 "psql reading the measurements and writing the prediction", "marks", measureHostPrediction);
}
