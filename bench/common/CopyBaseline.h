#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <libpq-fe.h>

namespace copybaseline {

inline bool run(PGconn* conn, const QString& statement)
{
    PGresult* r = PQexec(conn, statement.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
}

inline bool copyIn(PGconn* conn, const QString& table, const QString& columns, const QStringList& rows)
{
    QByteArray data;
    data.reserve(rows.size() * 48);
    for (const QString& row : rows)
        data += row.toUtf8() + '\n';
    const QByteArray statement = QStringLiteral("COPY %1 (%2) FROM STDIN WITH (FORMAT csv, QUOTE '''', NULL 'NULL')")
                                     .arg(table, columns)
                                     .toUtf8();
    PGresult* r = PQexec(conn, statement.constData());
    bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (ok)
        ok = PQputCopyData(conn, data.constData(), data.size()) == 1 && PQputCopyEnd(conn, nullptr) == 1;
    if (ok) {
        r = PQgetResult(conn);
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(conn)))
            PQclear(r);
    }
    return ok;
}

// Whether a row's element and cycle (its first two values) repeat in the rows
// or have a stored row in the table.
inline bool overwrites(PGconn* conn, const QString& table, const QStringList& rows)
{
    QSet<QString> pairs;
    QStringList elements, cycles;
    for (const QString& row : rows) {
        const QStringList values = row.split(QLatin1Char(','));
        const QString pair = values.value(0) + QLatin1Char(',') + values.value(1);
        if (pairs.contains(pair))
            return true;
        pairs.insert(pair);
        elements << values.value(0);
        cycles << values.value(1);
    }
    const QString query = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 t JOIN unnest('{%2}'::integer[], '{%3}'::integer[])"
                                         " p(e, c) ON t.element_id = p.e AND t.cycle_id = p.c)")
                              .arg(table, elements.join(QLatin1Char(',')), cycles.join(QLatin1Char(',')));
    PGresult* r = PQexec(conn, query.toUtf8().constData());
    const bool stored = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    return stored;
}

// The rows applied as an import with "Да для всех" applies them, but set-wise
// from a copy on the server: the stored row of a pair is overwritten with the
// pair's last row, a new pair is inserted from its first row and, when it
// repeats, overwritten with its last. Never more statements' worth of rows
// than the import's own (one insert per new pair, one update per later row).
inline bool copyAndApply(PGconn* conn, const QString& table, const QString& idColumn, const QString& columns,
                         const QStringList& rows)
{
    QStringList last;
    for (const QString& c : columns.split(QLatin1Char(',')))
        last << QStringLiteral("l.") + c.trimmed();
    const QString lastRow = last.join(QLatin1Char(','));
    return run(conn, QStringLiteral("CREATE TEMP TABLE baseline_rows ON COMMIT DROP AS SELECT %1 FROM %2 WITH NO DATA;"
                                    "ALTER TABLE baseline_rows ADD COLUMN ord bigserial")
                         .arg(columns, table)) &&
           copyIn(conn, QStringLiteral("baseline_rows"), columns, rows) &&
           run(conn, QStringLiteral("CREATE TEMP TABLE baseline_last ON COMMIT DROP AS"
                                    " SELECT DISTINCT ON (element_id, cycle_id) *,"
                                    " count(*) OVER (PARTITION BY element_id, cycle_id) AS n,"
                                    " (SELECT min(s.%3) FROM %2 s WHERE s.element_id = r.element_id"
                                    "  AND s.cycle_id = r.cycle_id) AS stored"
                                    " FROM baseline_rows r ORDER BY element_id, cycle_id, ord DESC;"
                                    "UPDATE %2 t SET (%1) = ROW(%4) FROM baseline_last l WHERE t.%3 = l.stored;"
                                    "INSERT INTO %2 (%1) SELECT %1 FROM (SELECT DISTINCT ON (element_id, cycle_id) *"
                                    "  FROM baseline_rows ORDER BY element_id, cycle_id, ord) f"
                                    " WHERE NOT EXISTS (SELECT 1 FROM baseline_last l WHERE l.element_id = f.element_id"
                                    "  AND l.cycle_id = f.cycle_id AND l.stored IS NOT NULL) ORDER BY ord;"
                                    "UPDATE %2 t SET (%1) = ROW(%4) FROM baseline_last l WHERE l.stored IS NULL AND l.n > 1"
                                    " AND t.element_id = l.element_id AND t.cycle_id = l.cycle_id")
                         .arg(columns, table, idColumn, lastRow));
}

} // namespace copybaseline

// The highest id of the table: what an import is about to meet is every row
// up to it (see copyRowsPerSecond).
inline int storedRowsUpTo(PGconn* conn, const QString& table, const QString& idColumn)
{
    PGresult* r = PQexec(conn, QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(idColumn, table).toUtf8().constData());
    const int last = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toInt() : 0;
    PQclear(r);
    return last;
}

// The physical limit of an import's write: the same rows into the same table,
// with its triggers and the rows the import met, in one transaction, by COPY.
// Called after the import on the same (warm) connection: in a transaction
// that is rolled back, the table is emptied and given back the rows it held
// before the import (those with ids up to `storedUpTo`, see storedRowsUpTo),
// untimed, and then the rows are written, timed; the faster of two such runs
// counts. Where the rows only add new pairs they are copied into the table;
// where a row overwrites (its element and cycle are stored, or repeat in the
// rows) they are copied into a temporary table and applied from there (see
// copyAndApply), since COPY only inserts. `rows` are the rows' values as the
// import's statements write them ("12,3,5,'2023-06-01',101.2346,2": read as
// CSV with ' as the quote and NULL as null). Returns rows per second, or 0
// when the server refused.
inline double copyRowsPerSecond(PGconn* conn, const QString& table, const QString& idColumn, const QString& columns,
                                const QStringList& rows, int storedUpTo)
{
    PQclear(PQexec(conn, "BEGIN"));
    double best = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        copybaseline::run(conn, QStringLiteral("SAVEPOINT baseline"));
        const bool reset =
            copybaseline::run(conn, QStringLiteral("CREATE TEMP TABLE baseline_kept AS SELECT * FROM %1 WHERE %2 <= %3;"
                                                   "TRUNCATE %1;"
                                                   "INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM baseline_kept")
                                        .arg(table, idColumn)
                                        .arg(storedUpTo));
        const bool apply = copybaseline::overwrites(conn, table, rows);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = reset && (apply ? copybaseline::copyAndApply(conn, table, idColumn, columns, rows)
                                        : copybaseline::copyIn(conn, table, columns, rows));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        copybaseline::run(conn, QStringLiteral("ROLLBACK TO SAVEPOINT baseline"));
        if (ok && seconds > 0)
            best = std::max(best, rows.size() / seconds);
    }
    PQclear(PQexec(conn, "ROLLBACK"));
    return best;
}

// Reports the read, the write and COPY of the same rows in rows per second,
// and the write's share of COPY (the goal is 0.8 or more).
template <class State>
void reportAgainstCopy(State& state, int rows, double readSeconds, double writeSeconds, double copyRate)
{
    state.counters["read_rows_per_s"] = rows / readSeconds;
    state.counters["read_us_per_line"] = readSeconds * 1e6 / rows;
    state.counters["write_rows_per_s"] = rows / writeSeconds;
    state.counters["copy_rows_per_s"] = copyRate;
    state.counters["write_share_of_copy"] = copyRate > 0 ? (rows / writeSeconds) / copyRate : 0;
}

// The values and columns of the records as their statements write them.
template <class Records>
QStringList rowValuesOf(const Records& records)
{
    QStringList rows;
    rows.reserve(records.size());
    for (const auto* r : records)
        rows << r->rowValues();
    return rows;
}
