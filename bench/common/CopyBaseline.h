#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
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
