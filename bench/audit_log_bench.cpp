// Cost of the audit viewer on a real database: a year of N audit rows (by
// default 100,000; element, measurement and position rows with their old and
// new data, many logged by one statement at one instant), read by the viewer
// as the user reads them: "Применить" over the year, then the group
// "Деформационные марки", then the operation "Обновление" in it. For each
// it prints, least / median / most of three rounds, the time until the first
// page is drawn and until the whole is read, beside psql fetching the same
// rows (the same statement, whole, its output thrown away) in the same
// rounds, alternating, and the ratios to psql's median. Goals: the first page
// within 1 s, the whole within 2x psql.
// Then the command as a user runs it, through the real host in script mode: the project loaded,
// VELKA_AUDIT_LOG, the year typed into its period, "Применить", the group "Деформационные марки",
// the operation "Обновление" and the last row of what it shows chosen; its time that of a host that
// loads the project and runs the viewer less that of one that only loads it, beside psql running the
// same three statements whole in one session (its output thrown away) in the same round, the three
// in turn and their order turned every round. Printed at each size: the medians and their ratio
// (goal 2), what the viewer adds to the host's peak resident memory, its processor seconds and the
// machine's load. Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench audit_log_bench                     the viewer in this process, then through the host, at 100,000 rows
//   scripts/bench audit_log_bench ROWS...             the command through the host alone
//   scripts/bench audit_log_bench --benchmark ROWS    both at ROWS
// VELKA_BENCH_ROUNDS sets the command's rounds (3); with VELKA_BENCH_PROFILE set to a folder, one
// more run of the command is recorded there as audit-ROWS.data by perf (see common/HostRuns.h).
#include "common/HostRuns.h"
#include "core/AuditLogViewerForm.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostui/HostMemorySteps.h"
#include "support/BenchPosition.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A year of rows: runs of 1 to 50 rows logged at one instant (one statement),
// spread over 2024; a run's table and operation are one of the project's.
void fill(TestDatabase& db, int rows)
{
    db.exec(QStringLiteral(
                "insert into audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, "
                "new_data, changed_from) "
                "select 'public', t.name, o.op, 'engineer' || (r % 7), "
                "timestamptz '2024-01-01 00:00+05' + (r * 366.0 / %1) * interval '1 day', "
                "case when o.op = 'INSERT' then null else d.data end, "
                "case when o.op = 'DELETE' then null else d.data || jsonb_build_object('x', 1000 + k * 0.25) end, "
                "'Velka engineer@pc-' || (r % 7) "
                "from generate_series(0, %1 - 1) k, "
                "lateral (select k / (1 + (k / 1000) % 50) * (1 + (k / 1000) % 50) as r) run, "
                "lateral (select (array['dm_elements','dm_meas','dm_elements','rp_meas','ts_meas','positions',"
                "'tss_elements','cycles','ggs_meas','dm_meas'])[1 + r % 10] as name) t, "
                "lateral (select (array['UPDATE','INSERT','UPDATE','DELETE'])[1 + (r / 3) % 4] as op) o, "
                "lateral (select jsonb_build_object('element_id', k, 'element_name', 'ДМ.' || k, 'type_id', 'dm', "
                "'position_id', 1 + k % 20, 'state_id', 'exist', 'x', 412000.35 + k, 'y', 7312000.5 + k, "
                "'h', 101.25, 'row_version', 1 + k % 3, 'note', 'марка в цоколе здания', 'installed', "
                "'2023-05-01', 'cycle_id', 1 + k % 20, 'meas', 100.1234) as data) d; "
                "analyze audit_log")
                .arg(rows));
}

struct Spread
{
    double least = 0, median = 0, most = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Seconds psql takes to fetch the rows of a statement, its output thrown away.
double psqlSeconds(const TestDatabase& db, const QString& statement)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), db.srv().password);
    psql.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-h"), db.srv().host,
                QStringLiteral("-p"), db.srv().port, QStringLiteral("-U"), db.srv().user, QStringLiteral("-d"),
                db.name(), QStringLiteral("-c"), statement});
    psql.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (psql.exitCode() != 0)
        std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
    return seconds;
}

// The viewer's read of one step: seconds until the events view first draws
// rows and until the step returns with the whole read; the rows shown.
struct ViewerTimes
{
    double first = 0;
    double whole = 0;
    int rows = 0;
};

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QTableView* view) : m_view(view) { view->viewport()->installEventFilter(this); }
    void start()
    {
        m_timer.start();
        m_first = -1;
    }
    double first() const { return m_first; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_first < 0 && m_view->model() && m_view->model()->rowCount() > 0)
            m_first = m_timer.nsecsElapsed() / 1e9;
        return false;
    }

private:
    QTableView* m_view;
    QElapsedTimer m_timer;
    double m_first = -1;
};

ViewerTimes viewerStep(AuditLogViewerForm& form, FirstPaint& paint, const std::function<void()>& step)
{
    QTableView* view = form.findChild<QTableView*>(QStringLiteral("EventsView"));
    // Start from an empty table, as the user's "Применить" does.
    paint.start();
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    ViewerTimes t;
    t.whole = timer.nsecsElapsed() / 1e9;
    t.first = paint.first() < 0 ? t.whole : paint.first();
    t.rows = view->model()->rowCount();
    return t;
}

void report(const char* what, const std::vector<ViewerTimes>& viewer, const std::vector<double>& psql)
{
    std::vector<double> first, whole;
    for (const ViewerTimes& t : viewer) {
        first.push_back(t.first);
        whole.push_back(t.whole);
    }
    const Spread f = spreadOf(first), w = spreadOf(whole), p = spreadOf(psql);
    std::printf("%-26s %7d %6.3f/%.3f/%.3f %7s %6.3f/%.3f/%.3f %6.3f/%.3f/%.3f %7.2f %5.1f\n", what, viewer.back().rows,
                f.least, f.median, f.most, f.median <= 1.0 ? "yes" : "NO", w.least, w.median, w.most, p.least,
                p.median, p.most, w.median / p.median, 2.0);
    std::fflush(stdout);
}

// The statement the viewer runs, whole, over 2024 (+05): what psql fetches.
QString wholeStatement(const char* tables, const char* operations)
{
    return QStringLiteral("SELECT table_name, operation, changed_by, floor(extract(epoch FROM changed_at))::bigint, "
                          "old_data::text, new_data::text, audit_id FROM audit_log WHERE changed_at >= "
                          "'2024-01-01 00:00+05' AND changed_at < '2025-01-01 00:00+05' AND table_name ~ '%1' "
                          "AND operation ~ '%2' ORDER BY changed_at, audit_id")
        .arg(QLatin1String(tables), QLatin1String(operations));
}

// The viewer's three steps in this process, each timed apart beside psql.
void runInProcess(int rows)
{
    TestDatabase db;
    fill(db, rows);
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);
    ctx.reconnect();
    ctx.Connected = true;

    std::printf("%d audit rows over 2024\n", rows);
    std::printf("%-26s %7s %20s %7s %20s %20s %7s %5s\n", "step", "rows", "first_s min/med/max", "<=1s",
                "whole_s min/med/max", "psql_s min/med/max", "x_psql", "goal");
    std::vector<ViewerTimes> apply, group, operation;
    std::vector<double> psqlAll, psqlGroup, psqlOperation;
    for (int round = 0; round < 3; ++round) {
        psqlAll.push_back(psqlSeconds(db, wholeStatement(".*", ".*")));
        psqlGroup.push_back(psqlSeconds(db, wholeStatement("dm_.+", ".*")));
        psqlOperation.push_back(psqlSeconds(db, wholeStatement("dm_.+", "UPDATE")));
        AuditLogViewerForm form;
        form.resize(1220, 719);
        form.show();
        QCoreApplication::processEvents();
        for (const char* name : {"DateTimeBegin", "DateTimeEnd"})
            form.findChild<QDateTimeEdit*>(QString::fromLatin1(name))->setDisplayFormat(QStringLiteral("dd.MM.yyyy H:mm"));
        form.findChild<QDateTimeEdit*>(QStringLiteral("DateTimeBegin"))
            ->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 5 * 3600).toLocalTime());
        form.findChild<QDateTimeEdit*>(QStringLiteral("DateTimeEnd"))
            ->setDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59), Qt::OffsetFromUTC, 5 * 3600).toLocalTime());
        FirstPaint paint(form.findChild<QTableView*>(QStringLiteral("EventsView")));
        apply.push_back(viewerStep(form, paint, [&] { form.findChild<QPushButton*>(QStringLiteral("ApplyPeriodBtn"))->click(); }));
        group.push_back(viewerStep(form, paint, [&] {
            QListView* list = form.findChild<QListView*>(QStringLiteral("StructureList"));
            list->setCurrentIndex(list->model()->index(4, 0));
        }));
        operation.push_back(viewerStep(
            form, paint, [&] { form.findChild<QComboBox*>(QStringLiteral("OperationsCombo"))->setCurrentIndex(2); }));
    }
    report("Применить (all)", apply, psqlAll);
    report("group DM", group, psqlGroup);
    report("group DM, UPDATE", operation, psqlOperation);
    ctx.SQLHost.clear();
    ctx.reconnect();
    ctx.Connected = false;
}

// ---------------------------------------------------------------- the command through the host

constexpr double kGoalToPsql = 2.0;

// The floor is psql.
struct HostViewerFigures : hostruns::BesideFloor
{
    int rows = 0;
    long shown = 0;
    bool ok = false;
};

// The minute of 2024 (+05) as typed into the viewer's period: this computer's local time, ISO.
QString typedMinute(const QDate& day, const QTime& time)
{
    return QDateTime(day, time, Qt::OffsetFromUTC, 5 * 3600).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

HostViewerFigures measureHostViewer(int rows, int rounds)
{
    HostViewerFigures f;
    f.rows = rows;
    std::fprintf(stderr, "%d audit rows: the project...\n", rows);
    TestDatabase db;
    insertBenchPosition(db);
    fill(db, rows);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    if (project.isEmpty()) {
        std::printf("%d rows: cannot write the project\n", rows);
        return f;
    }
    // The rows of the last step: its last one is chosen, which fails the script when not shown.
    f.shown = db.scalar(QStringLiteral("select count(*) from (%1) s").arg(wholeStatement("dm_.+", "UPDATE"))).toLong();
    if (f.shown < 1) {
        std::printf("%d rows: none in the last step\n", rows);
        return f;
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList viewer =
        load + QStringList{QStringLiteral("VELKA_AUDIT_LOG"),
                           QStringLiteral("@dialog set DateTimeBegin ") + typedMinute(QDate(2024, 1, 1), QTime(0, 0)),
                           QStringLiteral("@dialog set DateTimeEnd ") + typedMinute(QDate(2024, 12, 31), QTime(23, 59)),
                           QStringLiteral("@dialog click ApplyPeriodBtn"),
                           QStringLiteral("@dialog choose StructureList Деформационные марки"),
                           QStringLiteral("@dialog choose OperationsCombo Обновление"),
                           QStringLiteral("@dialog choose EventsView #%1,0").arg(f.shown - 1),
                           QStringLiteral("@dialog reject")};
    qputenv("PGPASSWORD", db.srv().password.toUtf8());
    const QStringList psql{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                           QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-h"), db.srv().host,
                           QStringLiteral("-p"), db.srv().port, QStringLiteral("-U"), db.srv().user,
                           QStringLiteral("-d"), db.name(),
                           QStringLiteral("-c"), wholeStatement(".*", ".*"),
                           QStringLiteral("-c"), wholeStatement("dm_.+", ".*"),
                           QStringLiteral("-c"), wholeStatement("dm_.+", "UPDATE")};
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, viewed, fetched;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%d rows, round %d: %s...\n", rows, round + 1,
                         slot == 0 ? "load" : slot == 1 ? "load and view" : "psql");
            if (slot == 0)
                alone = hostruns::measureHost(dir.path(), load);
            else if (slot == 1)
                viewed = hostruns::measureHost(dir.path(), viewer);
            else
                fetched = hostruns::measureOtherProgram(dir.path(), QStringLiteral("psql"), psql);
        }
        if (!alone.ok || !viewed.ok || !fetched.ok) {
            std::printf("%d rows: a run failed:\n%s\n", rows,
                        qPrintable((!alone.ok ? alone.out : !viewed.ok ? viewed.out : fetched.out).right(3000)));
            return f;
        }
        f.add(alone, viewed, fetched.seconds);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE"))
        hostruns::recordHost(dir.path(), viewer,
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("audit-%1.data").arg(rows)));
    f.ok = true;
    return f;
}

int runHostViewers(const std::vector<int>& sizes)
{
    const int rounds = hostruns::roundsAsked();
    const std::vector<HostViewerFigures> all = hostruns::measureSizes(sizes, [&](int n) { return measureHostViewer(n, rounds); });
    if (all.empty())
        return 1;
    using hostruns::median;
    std::printf("\nVELKA_AUDIT_LOG through the host (the year, the group, the operation) beside psql running the same "
                "statements (wall seconds, median of %d rounds; min..max)\n", rounds);
    bool met = true;
    for (const HostViewerFigures& f : all) {
        const double command = median(f.command), psql = median(f.floor), ratio = command / psql;
        met = met && ratio <= kGoalToPsql;
        std::printf("%8d rows (%ld in the last step): command %6.2f s (%.2f..%.2f), psql %6.2f s (%.2f..%.2f): command / "
                    "psql %.2f x (goal <= %.1f: %s); peak +%.0f MB, host's peak %.0f MB; processor %.2f s; load %.1f\n",
                    f.rows, f.shown, command, *std::min_element(f.command.begin(), f.command.end()),
                    *std::max_element(f.command.begin(), f.command.end()), psql,
                    *std::min_element(f.floor.begin(), f.floor.end()), *std::max_element(f.floor.begin(), f.floor.end()),
                    ratio, kGoalToPsql, hostruns::verdict(ratio <= kGoalToPsql), median(f.addedMb), median(f.peakMb),
                    median(f.commandCpu), median(f.load));
    }
    std::printf("audit viewer goal: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    hostruns::Asked asked = hostruns::askedOf(argc, argv, {100000});
    if (asked.sizes.empty())
        asked.sizes = {100000};
    if (asked.parts)
        runInProcess(asked.sizes.front());
    return runHostViewers(asked.sizes);
}
