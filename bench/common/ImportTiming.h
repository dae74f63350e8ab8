#pragma once

// What the import benchmarks share: a test database set up on the project
// context, and the import timed beside COPY of the same rows alike, so that
// the share of COPY means what it says: the same number of calls of each, in
// turn, every call from the same table state (the tables given back as they
// were and vacuumed before it, untimed), each call its own committed
// transaction, and the median of each.

#include "common/CopyBaseline.h"
#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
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
    // The audit log is one of them: every call writes it.
    TableState(PGconn* conn, const QStringList& tables) : m_conn(conn), m_tables(tables + QStringList{QStringLiteral("audit_log")})
    {
        m_ok = true;
        for (int i = 0; i < m_tables.size(); ++i)
            m_ok = m_ok && run(m_conn, QStringLiteral("DROP TABLE IF EXISTS bench_kept_%1; CREATE TABLE bench_kept_%1 AS "
                                                      "SELECT * FROM %2")
                                           .arg(i)
                                           .arg(m_tables[i]));
    }
    bool ok() const { return m_ok; }

    bool restore()
    {
        QString statement = QStringLiteral("BEGIN; SET LOCAL session_replication_role = replica;");
        for (const QString& t : m_tables)
            statement += QStringLiteral("DELETE FROM %1;").arg(t);
        for (int i = 0; i < m_tables.size(); ++i)
            statement += QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM bench_kept_%2;").arg(m_tables[i]).arg(i);
        statement += QStringLiteral("COMMIT");
        bool ok = run(m_conn, statement);
        for (const QString& t : m_tables)
            ok = ok && run(m_conn, QStringLiteral("VACUUM ANALYZE %1").arg(t));
        return ok;
    }

private:
    PGconn* m_conn;
    QStringList m_tables;
    bool m_ok = false;
};

struct Medians
{
    double import = 0;  // seconds
    double copy = 0;
    int calls = 0;
    bool ok = false;
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `calls` imports and as many COPYs, in turn (the import first in even
// rounds, COPY first in odd ones), each after the tables were given back:
// the median seconds of each. A call returns false when it failed.
inline Medians timeAlike(TableState& state, int calls, const std::function<bool()>& import,
                         const std::function<bool()>& copy)
{
    std::vector<double> imports, copies;
    bool ok = state.ok();
    for (int round = 0; round < calls && ok; ++round) {
        for (int k = 0; k < 2 && ok; ++k) {
            const bool importTurn = (round + k) % 2 == 0;
            ok = state.restore();
            bool done = false;
            const double s = secondsOf([&] { done = importTurn ? import() : copy(); });
            ok = ok && done;
            (importTurn ? imports : copies).push_back(s);
        }
    }
    // The tables as the benchmark made them, for what it checks afterwards.
    ok = state.restore() && ok;
    return {median(imports), median(copies), calls, ok};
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

// The import's share of COPY beside its goal, with both rates and the number
// of calls each median was taken over.
inline void reportShareOfCopy(benchmark::State& state, int rows, const Medians& m, double goal = 0.8)
{
    state.counters["import_rows_per_s"] = m.import > 0 ? rows / m.import : 0;
    state.counters["copy_rows_per_s"] = m.copy > 0 ? rows / m.copy : 0;
    state.counters["share_of_copy"] = m.import > 0 ? m.copy / m.import : 0;
    state.counters["share_goal"] = goal;
    state.counters["calls_each"] = m.calls;
}

} // namespace importtiming
