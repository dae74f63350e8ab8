#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <libpq-fe.h>

// The physical limit of an import's write: COPY of the same rows into the
// same table, with its triggers, in one transaction that is rolled back
// afterwards so that the import meets the table as it was. `rows` are the
// rows' values as the import's statements write them ("12,3,5,'2023-06-01',
// 101.2346,2": read as CSV with ' as the quote and NULL as null). Returns rows
// per second, or 0 when the server refused.
inline double copyRowsPerSecond(PGconn* conn, const QString& table, const QString& columns, const QStringList& rows)
{
    QByteArray data;
    data.reserve(rows.size() * 48);
    for (const QString& row : rows)
        data += row.toUtf8() + '\n';
    PQclear(PQexec(conn, "BEGIN"));
    const auto start = std::chrono::steady_clock::now();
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PQclear(PQexec(conn, "ROLLBACK"));
    return ok && seconds > 0 ? rows.size() / seconds : 0;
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
