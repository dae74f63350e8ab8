// Cost of the measurement record's lookups as the measurement imports use
// them: one record per file line, each resolving its element by name and its
// cycle by date. Reports microseconds per lookup (to stay under 100 µs for
// 1,000 marks and to grow linearly with the list) and the statements sent
// (independent of the number of lines).
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench lookup_bench
#include "common/BenchRequireDb.h"
#include "core/ProjectContext.h"
#include "measures/BaseMeasure.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const MeasureTableNames kDmTable{"dm_meas", "meas_dm_id", "dm_elements"};

class BenchMeasure : public BaseMeasure
{
public:
    explicit BenchMeasure(const MeasureLookupSet& set) : BaseMeasure(kDmTable, set) {}
    BenchMeasure(const LookupList& elements, const LookupList& cycles)
        : BaseMeasure(kDmTable, elements, {}, {}, cycles)
    {
    }
    RowsRead<bool> read(int) override { return false; }
    QString insertSql() override { return QString(); }
    QString updateSql(int) override { return QString(); }
};

// count names of equal length: prefix + the number with leading zeros.
LookupList markNames(const QString& prefix, int count)
{
    const int width = QString::number(count).size();
    LookupList list;
    for (int i = 1; i <= count; ++i)
        list.append({prefix + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')), i});
    return list;
}

// Twelve monthly cycles of 2023 and 2024 as the import dialogs list them.
LookupList monthlyCycles()
{
    LookupList list;
    for (int i = 0; i < 24; ++i) {
        const QDate start(2023 + i / 12, i % 12 + 1, 1);
        list.append({start.toString("dd.MM.yy") + kLookupSeparator + start.addMonths(1).addDays(-1).toString("dd.MM.yy") +
                         kLookupSeparator + QStringLiteral("месяц %1").arg(i + 1),
                     i + 1});
    }
    return list;
}

enum LookupCase { FoundAtTheEnd = 0, FoundInSecondPass = 1, NotFound = 2 };

// The worst cases of the name lookup: every earlier name of the list is
// compared up to its last digit. One iteration is one lookup, so the time
// shown is the time per lookup.
void BM_SetElementByName(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto which = LookupCase(state.range(1));
    const int width = QString::number(count).size();
    const QString last = QStringLiteral("%1").arg(count, width, 10, QLatin1Char('0'));
    QString name;
    LookupList list;
    switch (which) {
    case FoundAtTheEnd:  // Latin letters and a hyphen for "ДМ."
        list = markNames(QStringLiteral("ДМ."), count);
        name = QStringLiteral("DM-") + last;
        state.SetLabel("found at the end");
        break;
    case FoundInSecondPass:  // the list's "#" accepts the point only as the pattern's own character
        list = markNames(QStringLiteral("ДМ#"), count);
        name = QStringLiteral("ДМ.") + last;
        state.SetLabel("found in the second pass");
        break;
    case NotFound:
        list = markNames(QStringLiteral("ДМ."), count);
        name = QStringLiteral("ДМ.") + QString(width, QLatin1Char('0'));
        state.SetLabel("not found");
        break;
    }
    BenchMeasure record(list, {});
    int status = 0;
    for (auto _ : state) {
        status = record.setElementByName(name);
        benchmark::DoNotOptimize(status);
    }
    if ((status == MeasureLookupDone) != (which != NotFound) || (which != NotFound && record.elementId != count))
        state.SkipWithError("wrong lookup result");
}
BENCHMARK(BM_SetElementByName)
    ->ArgsProduct({{1000, 2000, 4000, 10000}, {FoundAtTheEnd, FoundInSecondPass, NotFound}})
    ->Unit(benchmark::kMicrosecond);

// Connects the module's context to a fresh test database with 1,000 marks in
// one position, 24 cycles, 10 devices and 10 performers.
struct BenchDatabase
{
    TestDatabase db;
    bool ok = false;

    BenchDatabase()
    {
        db.exec("insert into projects (project_id, name) overriding system value values (1, 'bench');"
                "insert into objects (object_id, project_id) overriding system value values (1, 1);"
                "insert into subobjects (subobject_id, object_id) overriding system value values (1, 1);"
                "insert into positions (position_id, subobject_id) overriding system value values (1, 1);"
                "insert into dm_elements (element_name, position_id) "
                "  select 'ДМ.' || lpad(i::text, 4, '0'), 1 from generate_series(1, 1000) i;"
                "insert into cycles (number, date_start, date_end) select i, date '2023-01-01' + (i - 1) * interval '1 month',"
                "  date '2023-01-01' + i * interval '1 month' - interval '1 day' from generate_series(1, 24) i;"
                "insert into devices (name, serial) select 'прибор', (1000 + i)::text from generate_series(1, 10) i;"
                "insert into performers (fullname, name) select 'И' || i, 'И' || i from generate_series(1, 10) i;");
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        ok = ctx.reconnect();
        ctx.PositionID = 1;
    }
    ~BenchDatabase()
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.PositionID = -1;
    }
};

// Dates inside the cached ranges are answered without the database.
void BM_SetCycleByDateInsideRanges(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    BenchDatabase bench;
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    BenchMeasure record(LookupList{}, monthlyCycles());
    StatementCounter statements(projectContext().connection());
    qint64 day = 0;
    const QDate first(2023, 1, 1);
    for (auto _ : state) {
        const int status = record.setCycleByDate(QDateTime(first.addDays(day++ % 730), QTime(10, 0)));
        benchmark::DoNotOptimize(status);
    }
    state.counters["statements"] = double(statements.count());
}
BENCHMARK(BM_SetCycleByDateInsideRanges)->Unit(benchmark::kMicrosecond);

// An import of N file lines: the lookup set read once, one record per line
// resolving its mark, cycle and device. The statements sent stay the same
// whatever N.
void BM_ImportRecordsOnSharedLookups(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    BenchDatabase bench;
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    const int lines = int(state.range(0));
    long sent = 0;
    int unresolved = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StatementCounter statements(projectContext().connection());
        MeasureLookupSet set;
        if (!set.load("dm_elements", 1)) {
            state.SkipWithError("the lookup lists were not read");
            return;
        }
        std::vector<std::unique_ptr<BaseMeasure>> records;
        records.reserve(size_t(lines));
        for (int i = 0; i < lines; ++i) {
            auto record = std::make_unique<BenchMeasure>(set);
            const int mark = i % 1000 + 1;
            unresolved += record->setElementByName(QStringLiteral("DM-%1").arg(mark, 4, 10, QLatin1Char('0'))) != 0;
            unresolved += record->setCycleByDate(QDateTime(QDate(2023, 1, 1).addDays(i % 700), QTime(9, 0))) != 0;
            unresolved += record->setDeviceBySerial(QString::number(1001 + i % 10)) != 0;
            records.push_back(std::move(record));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sent = statements.count();
    }
    if (unresolved)
        state.SkipWithError("a line was not resolved");
    state.counters["statements"] = double(sent);
    state.counters["us_per_line"] = seconds * 1e6 / lines;
}
BENCHMARK(BM_ImportRecordsOnSharedLookups)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
