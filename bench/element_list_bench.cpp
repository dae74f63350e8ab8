// Cost of the element list over a whole database: 1,000, 10,000 and 50,000
// elements spread over the seven kinds, 20 cycles of measurements for the six
// measured kinds and a photograph for one element in ten. For each size: the
// table load of every kind in scope "Все" and cycle "Все", a sort by "Имя",
// one filter keystroke, a reload, and the resident memory per row.
// Goals (Release, loopback): the load of 10,000 elements at most 1.5 s, its
// cost per element flat within 1.3x from 1,000 to 50,000; the sort of 10,000
// rows at most 0.5 s; a keystroke at most 0.2 s; at most 8 KB per row.
// Then VELKA_ELEMENT_LIST as a user runs it through the real host on 10,000 and 100,000 elements of
// the same database: the project loaded, the list opened (the position's elements), its scope set to
// "Все" (every element, the last row chosen, which fails the run when it is not shown) and filtered by
// "DM1" (its first row chosen), beside psql reading every kind's elements with their measured cycles
// in the same rounds; the command's time is that of a host that loads and lists less that of one that
// only loads.
// Run by hand against a throw-away cluster:
//   scripts/bench element_list_bench                  the parts in this process, then the command at 10^4, 10^5
//   scripts/bench element_list_bench SIZE...          the command through the host alone
//   scripts/bench element_list_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the command's rounds (3).
#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "core/ProjectContext.h"
#include "elements/ElementListProxyFilterModel.h"
#include "palettes/ElementList.h"
#include "support/ContextConnection.h"
#include "support/HostProject.h"
#include "support/ProcessMemory.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const char* const kinds[] = {"dm", "rp", "ts", "tss", "ggs", "tsg", "igs"};

// count elements over the seven kinds in 10 positions, 20 cycles of
// measurements for the measured kinds, a photograph for one in ten.
bool fillDatabase(TestDatabase& db, int count)
{
    const int perKind = count / 7;
    const int rest = count - perKind * 6;
    QString script = QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
        " select p, 1, 'Поз.' || p, p from generate_series(1, 10) p;"
        "insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
        " select c, c, date '2020-01-01' + c * 30, date '2020-01-01' + c * 30 + 10, 'цикл' from generate_series(1, 20) c;"
        "insert into devices (device_id, name, serial) overriding system value values (1, 'Н', '1');"
        "insert into performers (performer_id, fullname, name) overriding system value values (1, 'И', 'И');");
    for (int k = 0; k < 7; ++k) {
        const QString kind = QString::fromLatin1(kinds[k]);
        const int n = k == 6 ? rest : perKind;
        script += QStringLiteral(
            "insert into %1_types (type_id, name) values ('%1', '%1') on conflict do nothing;"
            "insert into %1_elements (type_id, element_name, state_id, position_id, x, y, z, h) "
            " select '%1', upper('%1') || i, 'exist', 1 + i % 10, i, i, 1, 1 from generate_series(1, %2) i;")
                      .arg(kind)
                      .arg(n);
        if (kind != QLatin1String("igs")) {
            script += QStringLiteral(
                "insert into %1_meas (element_id, cycle_id, device_id, date, performer_id) "
                " select element_id, c, 1, date '2020-01-01' + c * 30, 1 from %1_elements, generate_series(1, 20) c;"
                "insert into %1_files (element_id, file_type, content) "
                " select element_id, 'photo', '' from %1_elements where element_id % 10 = 0;")
                          .arg(kind);
        }
    }
    script += QStringLiteral("analyze;");
    db.exec(script);
    long total = 0;
    for (const char* kind : kinds)
        total += db.scalar(QStringLiteral("select count(*) from %1_elements").arg(QString::fromLatin1(kind))).toLong();
    return total == count;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ElementList(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int count = int(state.range(0));
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    if (!connectContext(ctx, db, 1, -1) || !fillDatabase(db, count)) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    ctx.PositionName.clear();
    if (!ctx.loadCycles()) {
        state.SkipWithError("cannot read the cycles");
        return;
    }
    for (auto _ : state) {
        const long before = processStatusKb("VmRSS");
        auto page = std::make_unique<ElementList>();  // kind "Все", scope "Все", cycle "Все"; loads once
        if (!page->selectScopeByText(QStringLiteral("Все"))) {
            state.SkipWithError("no scope \"Все\"");
            return;
        }
        StatementCounter statements(ctx.connection());
        auto start = std::chrono::steady_clock::now();
        page->loadTable();
        const double load = msSince(start);
        const long sent = statements.count();
        const int rows = page->tableModel()->rowCount();
        const long after = processStatusKb("VmRSS");

        start = std::chrono::steady_clock::now();
        page->proxyModel()->sort(ElementList::NameCol, Qt::AscendingOrder);
        const double sort = msSince(start);

        auto* filter = page->findChild<QLineEdit*>(QStringLiteral("filter"));
        filter->setText(QStringLiteral("Д"));
        start = std::chrono::steady_clock::now();
        filter->setText(QStringLiteral("ДМ1"));
        const double keystroke = msSince(start);
        filter->clear();

        start = std::chrono::steady_clock::now();
        page->reload();
        const double reload = msSince(start);

        if (rows != count)
            state.SkipWithError("not every element is in the table");
        state.counters["rows"] = rows;
        state.counters["load_ms"] = load;
        state.counters["load_us_per_element"] = load * 1000 / count;
        state.counters["load_statements"] = double(sent);
        state.counters["sort_ms"] = sort;
        state.counters["keystroke_ms"] = keystroke;
        state.counters["reload_ms"] = reload;
        state.counters["kb_per_row"] = double(after - before) / count;
    }
    disconnectContext(ctx);
}
BENCHMARK(BM_ElementList)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostList(int count, int rounds)
{
    std::fprintf(stderr, "%d elements: the project...\n", count);
    TestDatabase db;
    QTemporaryDir dir;
    const QString project = fillDatabase(db, count) ? writeHostProject(db, dir.path(), 1) : QString();
    if (project.isEmpty()) {
        std::printf("%d elements: cannot prepare the database or write the project\n", count);
        return {};
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList list =
        load + QStringList{QStringLiteral("VELKA_ELEMENT_LIST"), QStringLiteral("@window choose PositionCombo Все"),
                           QStringLiteral("@window choose ElementsModel #%1,0").arg(count - 1),
                           QStringLiteral("@window set filter DM1"), QStringLiteral("@window choose ElementsModel #0,0")};
    // Every kind's elements with the cycles they were measured in.
    QStringList statements;
    for (const char* kind : kinds) {
        const QString k = QString::fromLatin1(kind);
        statements << (k == QLatin1String("igs")
                           ? QStringLiteral("SELECT * FROM igs_elements")
                           : QStringLiteral("SELECT e.*, string_agg(m.cycle_id::text, ',') FROM %1_elements e LEFT JOIN "
                                            "%1_meas m USING (element_id) GROUP BY e.element_id").arg(k));
    }
    const hostruns::CommandBesideFloor command{
        dir.path(), load, list, [&] { return hostruns::measurePsql(db, dir.path(), statements); },
        {}, {}};
    return hostruns::measureBesideFloor(count, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_ELEMENT_LIST (opened, every element, filtered)",
                                 "psql reading the elements and their cycles", "elements", measureHostList);
}
