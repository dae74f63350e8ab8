#include "core/WriterRowLock.h"

#include "core/Sql.h"

WriterRowLock lockRowsForWriting(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids,
                                 int waitMs)
{
    WriterRowLock out;
    const QString from = QStringLiteral("public.%1 WHERE %2 = ANY($1::integer[])")
                             .arg(sql::identifier(conn, table), sql::identifier(conn, idColumn));
    const QString idList = sql::integerArray(ids);
    sql::exec(conn, QStringLiteral("SAVEPOINT velka_writer_lock; SET LOCAL lock_timeout = %1").arg(qMax(waitMs, 1)));
    const sql::Result lock = sql::execParams(
        conn,
        QStringLiteral("SELECT 1 FROM %1 ORDER BY %2 FOR NO KEY UPDATE%3")
            .arg(from, sql::identifier(conn, idColumn), waitMs > 0 ? QString() : QStringLiteral(" NOWAIT")),
        {idList});
    out.locked = lock.tuplesOk();
    if (out.locked) {
        sql::exec(conn, QStringLiteral("SET LOCAL lock_timeout TO DEFAULT; RELEASE SAVEPOINT velka_writer_lock"));
        return out;
    }
    sql::exec(conn, QStringLiteral("ROLLBACK TO SAVEPOINT velka_writer_lock; RELEASE SAVEPOINT velka_writer_lock"));
    // 55P03: the rows stayed locked; anything else is the server's refusal.
    if (lock.sqlState() != QLatin1String("55P03")) {
        out.error = lock.error().trimmed();
        return out;
    }
    // A row locked by one transaction names it in its xmax.
    const sql::Result who = sql::execParams(
        conn,
        QStringLiteral("SELECT r.id, a.usename, a.application_name FROM (SELECT %1 AS id, xmax FROM %2) r "
                       "JOIN pg_catalog.pg_stat_activity a ON a.backend_xid = r.xmax ORDER BY 1, 2, 3")
            .arg(sql::identifier(conn, idColumn), from),
        {idList});
    QStringList names;
    for (int i = 0; who.tuplesOk() && i < who.rows(); ++i) {
        const int id = who.toInt(i, 0);
        if (!out.heldIds.contains(id))
            out.heldIds << id;
        const QString name =
            who.text(i, 2).isEmpty() ? who.text(i, 1) : QStringLiteral("%1, %2").arg(who.text(i, 1), who.text(i, 2));
        if (!names.contains(name))
            names << name;
    }
    out.holders = names.isEmpty() ? QStringLiteral("другой пользователь") : names.join(QStringLiteral("; "));
    return out;
}
