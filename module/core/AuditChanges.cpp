/*
 * Finds, with one query, the newest audit_log entry for each of a set of row keys and returns
 * user, time and application name in a hash; a read that fails gives an empty hash, not an error.
 */
#include "core/AuditChanges.h"

#include "core/PersonText.h"
#include "core/Sql.h"

QString AuditChange::who() const
{
    return personText(user, from);
}

QHash<QString, AuditChange> lastAuditChanges(PGconn* conn, const QString& table, const QString& keyColumn,
                                             const QStringList& keys, const QStringList& operations)
{
    QHash<QString, AuditChange> changes;
    if (!conn || keys.isEmpty())
        return changes;
    // PostgreSQL refuses further queries in a transaction once one has failed, so inside an open
    // transaction the query gets its own savepoint; outside one, SAVEPOINT itself would be an
    // error.
    const bool inTransaction = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    if (inTransaction)
        sql::exec(conn, QStringLiteral("SAVEPOINT last_audit_changes"));
    // DISTINCT ON keeps the first row of each key, and the descending audit_id makes that the
    // newest. With a highest audit_id of 250000 only rows above 150000 are searched; an empty
    // operations list has cardinality 0 and lets every operation through.
    const sql::Result r = sql::execParams(
        conn,
        // The person (changed_from) is read from the rows found alone, as a
        // key of the row: a log made before it was kept has no such column.
        QStringLiteral("SELECT d.key, d.changed_by, floor(extract(epoch FROM d.changed_at))::bigint, "
                       "to_jsonb(l) ->> 'changed_from' FROM (SELECT DISTINCT ON (key) key, changed_by, changed_at, "
                       "audit_id FROM (SELECT coalesce(new_data, old_data) ->> $2 AS key, changed_by, changed_at, "
                       "audit_id FROM audit_log WHERE table_name = $1 AND (cardinality($4::text[]) = 0 OR operation = "
                       "ANY($4::text[])) AND audit_id > (SELECT coalesce(max(audit_id), 0) - 100000 FROM audit_log)) a "
                       "WHERE key = ANY($3::text[]) ORDER BY key, audit_id DESC) d JOIN audit_log l USING (audit_id)"),
        {table, keyColumn, sql::textArray(keys), sql::textArray(operations)});
    if (inTransaction)
        sql::exec(conn, r.tuplesOk() ? QStringLiteral("RELEASE SAVEPOINT last_audit_changes")
                                     : QStringLiteral("ROLLBACK TO SAVEPOINT last_audit_changes"));
    if (!r.tuplesOk())
        return changes;
    for (int i = 0; i < r.rows(); ++i)
        changes.insert(r.text(i, 0),
                       {r.text(i, 1), QDateTime::fromSecsSinceEpoch(r.text(i, 2).toLongLong()), r.text(i, 3)});
    return changes;
}
