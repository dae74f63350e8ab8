#pragma once

// What the import benchmarks share: a test database set up on the project
// context, and the import timed beside COPY of the same rows alike, so that
// the share of COPY means what it says: the same number of calls of each, in
// turn, every call from the same table state (the tables given back as they
// were and vacuumed before it, untimed), each call its own committed
// transaction, and the least, median and most seconds of each.
// Both run once with the tables' audit triggers and once without them, so
// that the import's share of COPY says what the import's own writing costs:
// the share is taken between the two without the audit, and the audit's cost
// shown apart, beside its goal (COPY with it at most twice COPY without it).

#include "common/CopyBaseline.h"
#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <libpq-fe.h>
#include <vector>

namespace importtiming {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

inline double secondsOf(const std::function<void()>& step)
{
    const auto start = Clock::now();
    step();
    return secondsBetween(start, Clock::now());
}

inline bool run(PGconn* conn, const QString& statement) { return copybaseline::run(conn, statement); }

// The statement that switches the audit of a table's inserts, updates and
// deletes on or off for every session.
inline QString auditSwitch(const QString& table, bool on)
{
    QStringList parts;
    for (const char* operation : {"insert", "update", "delete"})
        parts << QStringLiteral("%1 TRIGGER %2_audit_%3")
                     .arg(on ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"), table, QLatin1String(operation));
    return QStringLiteral("ALTER TABLE %1 %2;").arg(table, parts.join(QStringLiteral(", ")));
}

// A fresh test database, filled by `setup`, with the project context
// connected to it (and given back when it goes).
struct BenchProject
{
    TestDatabase db;
    bool ok = false;

    explicit BenchProject(const QString& setup, int positionId = -1)
    {
        db.exec(setup);
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        ok = ctx.reconnect();
        ctx.Connected = ok;
        ctx.PositionID = positionId;
    }
    ~BenchProject()
    {
        ProjectContext& ctx = projectContext();
        // A hold goes with the session that took it, as when a project is
        // loaded: kept, the next project's first store would take it for lost.
        ctx.releaseDrawingHold();
        ctx.PositionDrawingReadOnly = false;
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
        ctx.PositionID = -1;
    }
    PGconn* conn() const { return projectContext().connection(); }
};

// The rows of some tables as they are when it is made, given back before
// each timed call: on a connection of its own, with triggers and foreign
// keys off (the rows come back as they were, versions and audit included),
// then VACUUM ANALYZE, so that every call meets the same rows, the same
// statistics and no dead rows of the call before.
class TableState
{
public:
    // The audit log is one of them: every call writes it. Two states kept
    // at once keep their copies under different prefixes.
    TableState(PGconn* conn, const QStringList& tables, const QString& keptPrefix = QStringLiteral("bench_kept_"))
        : m_conn(conn), m_tables(tables + QStringList{QStringLiteral("audit_log")}), m_kept(keptPrefix)
    {
        m_ok = true;
        for (int i = 0; i < m_tables.size(); ++i)
            m_ok = m_ok && run(m_conn, QStringLiteral("DROP TABLE IF EXISTS %1%2; CREATE TABLE %1%2 AS "
                                                      "SELECT * FROM %3")
                                           .arg(m_kept)
                                           .arg(i)
                                           .arg(m_tables[i]));
    }
    bool ok() const { return m_ok; }

    // Switches the audit triggers of the tables (the log has none) on or off
    // for every session, untimed, between two calls.
    bool setAudit(bool on)
    {
        QString statement;
        for (const QString& t : m_tables)
            if (t != QLatin1String("audit_log"))
                statement += auditSwitch(t, on);
        return run(m_conn, statement);
    }

    bool restore()
    {
        QString statement = QStringLiteral("BEGIN; SET LOCAL session_replication_role = replica;");
        for (const QString& t : m_tables)
            statement += QStringLiteral("DELETE FROM %1;").arg(t);
        for (int i = 0; i < m_tables.size(); ++i)
            statement += QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM %2%3;").arg(m_tables[i], m_kept).arg(i);
        statement += QStringLiteral("COMMIT");
        bool ok = run(m_conn, statement);
        for (const QString& t : m_tables)
            ok = ok && run(m_conn, QStringLiteral("VACUUM ANALYZE %1").arg(t));
        // Nor the pages the call before left to write: a checkpoint falling
        // inside one call would cost it a second at 100,000 rows. (Without
        // the right to ask for one, the server's own checkpoints stay.)
        PQclear(PQexec(m_conn, "CHECKPOINT"));
        return ok;
    }

private:
    PGconn* m_conn;
    QStringList m_tables;
    QString m_kept;
    bool m_ok = false;
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The least, the median and the most seconds of the calls of one figure.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(const std::vector<double>& seconds)
{
    if (seconds.empty())
        return {};
    const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
    return {*least, median(seconds), *most};
}

// Counters NAME_min, NAME_s (the median) and NAME_max of a figure.
inline void reportSpread(benchmark::State& state, const std::string& name, const Spread& s)
{
    state.counters[name + "_min"] = s.min;
    state.counters[name + "_s"] = s.median;
    state.counters[name + "_max"] = s.max;
}

struct Medians
{
    double import = 0;      // seconds, with the audit triggers
    double importBare = 0;  // seconds, without them
    double copy = 0;
    double copyBare = 0;
    // The same figures' least, median and most.
    Spread importSpread, importBareSpread, copySpread, copyBareSpread;
    int calls = 0;
    bool ok = false;
};

// `calls` rounds of four calls, each after the tables were given back: the
// import and COPY, each with the audit triggers and without them, their order
// turned by one every round so that a load on the machine falls on each
// alike: the median seconds of each. A call returns false when it failed.
inline Medians timeAlike(TableState& state, int calls, const std::function<bool()>& import,
                         const std::function<bool()>& copy)
{
    constexpr int kArms = 4;  // import, COPY; then both without the audit
    std::vector<double> seconds[kArms];
    bool ok = state.ok();
    for (int round = 0; round < calls && ok; ++round) {
        for (int k = 0; k < kArms && ok; ++k) {
            const int arm = (round + k) % kArms;
            const bool audited = arm < 2;
            ok = state.restore() && state.setAudit(audited);
            bool done = false;
            const double s = secondsOf([&] { done = arm % 2 == 0 ? import() : copy(); });
            ok = state.setAudit(true) && ok && done;
            seconds[arm].push_back(s);
        }
    }
    // The tables as the benchmark made them, for what it checks afterwards.
    ok = state.restore() && ok;
    return {median(seconds[0]), median(seconds[2]), median(seconds[1]), median(seconds[3]),
            spreadOf(seconds[0]), spreadOf(seconds[2]), spreadOf(seconds[1]), spreadOf(seconds[3]), calls, ok};
}

// COPY of rows into a table in a transaction of its own (see
// copybaseline::copyIn and copyAndApply for `overwriting`).
inline bool copyCommitted(PGconn* conn, const QString& table, const QString& idColumn, const QString& columns,
                          const QStringList& rows, bool overwriting)
{
    if (!run(conn, QStringLiteral("BEGIN")))
        return false;
    const bool ok = overwriting ? copybaseline::copyAndApply(conn, table, idColumn, columns, rows)
                                : copybaseline::copyIn(conn, table, columns, rows);
    return run(conn, ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

// An import of measurements (one press, committed) timed beside COPY of its
// rows into its table alike, from the table as it is now. `rows` are the
// rows' values as the import's statements write them (see copybaseline).
inline Medians timeAgainstCopyOf(TestDatabase& db, PGconn* conn, const QString& table, const QString& idColumn,
                                 const QString& columns, const QStringList& rows, int calls,
                                 const std::function<bool()>& import)
{
    TableState tables(db.conn(), {table});
    const bool overwriting = copybaseline::overwrites(conn, table, rows);
    return timeAlike(tables, calls, import,
                     [&] { return copyCommitted(conn, table, idColumn, columns, rows, overwriting); });
}

// The import beside COPY, both with the audit triggers and without them
// (least, median and most seconds of each), and the import's share of COPY
// without them beside its goal (the write path's own cost against COPY's);
// the audit's own cost (COPY with it less COPY without it, and the import's
// alike) and COPY with it against COPY without it beside its goal; the share
// with the audit as before, which the audit's cost flatters. The number of
// calls each figure was taken over.
inline void reportShareOfCopy(benchmark::State& state, int rows, const Medians& m, double goal = 0.8)
{
    constexpr double kAuditGoal = 2.0;
    const auto rate = [rows](double s) { return s > 0 ? rows / s : 0; };
    const auto share = [](double copy, double import) { return import > 0 ? copy / import : 0; };
    state.counters["import_rows_per_s"] = rate(m.import);
    state.counters["copy_rows_per_s"] = rate(m.copy);
    reportSpread(state, "import", m.importSpread);
    reportSpread(state, "copy", m.copySpread);
    reportSpread(state, "bare_import", m.importBareSpread);
    reportSpread(state, "bare_copy", m.copyBareSpread);
    state.counters["audit_s"] = m.copy - m.copyBare;
    state.counters["import_audit_s"] = m.import - m.importBare;
    state.counters["audited_to_bare_copy"] = m.copyBare > 0 ? m.copy / m.copyBare : 0;
    state.counters["audited_to_bare_goal"] = kAuditGoal;
    state.counters["share_of_copy_audited"] = share(m.copy, m.import);
    state.counters["share_of_copy"] = share(m.copyBare, m.importBare);
    // The same the other way round: the import's time in COPYs.
    state.counters["import_to_copy_audited"] = m.copy > 0 ? m.import / m.copy : 0;
    state.counters["import_to_copy"] = m.copyBare > 0 ? m.importBare / m.copyBare : 0;
    state.counters["share_goal"] = goal;
    state.counters["calls_each"] = m.calls;
}

} // namespace importtiming
