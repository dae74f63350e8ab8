#include "core/WriterRowLock.h"

#include "core/LockHolders.h"
#include "core/LockWaitBound.h"
#include "core/RowsRead.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace {

// The sessions a query answers (its columns 1 and 2 their role and program,
// the first the id of what they hold); the ids into heldIds.
QVector<LockSession> sessionsOf(const sql::Result& who, QVector<int>* heldIds)
{
    QVector<LockSession> sessions;
    for (int i = 0; who.tuplesOk() && i < who.rows(); ++i) {
        const int id = who.toInt(i, 0);
        if (heldIds && !heldIds->contains(id))
            heldIds->append(id);
        sessions.append({who.text(i, 1), who.text(i, 2)});
    }
    return sessions;
}

// Runs a locking statement waiting at most waitMs, in a savepoint so that a
// refusal leaves the open transaction usable; answers the statement's result
// and whether it took its lock (ok tells a statement's success from its result).
sql::Result tryWithinBound(PGconn* conn, int waitMs, const std::function<sql::Result()>& lockStatement,
                           bool (sql::Result::*ok)() const, bool* locked)
{
    // A bound of its own is set for the lock alone: the connection's, as the
    // session has it, comes back after it.
    const bool own = waitMs != kConnectionLockBound;
    const QString bound =
        own ? sql::exec(conn, QStringLiteral("SELECT pg_catalog.current_setting('lock_timeout')")).text(0, 0) : QString();
    sql::exec(conn, own ? QStringLiteral("SAVEPOINT velka_writer_lock; SET LOCAL lock_timeout = %1").arg(qMax(waitMs, 1))
                        : QStringLiteral("SAVEPOINT velka_writer_lock"));
    sql::Result lock = [&] {
        // Asked without waiting: a refusal says who holds it, not that the bound ran out.
        std::optional<LockProbe> probe;
        if (waitMs == 0)
            probe.emplace();
        return lockStatement();
    }();
    *locked = (lock.*ok)();
    sql::exec(conn, *locked ? QStringLiteral("RELEASE SAVEPOINT velka_writer_lock")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT velka_writer_lock; RELEASE SAVEPOINT velka_writer_lock"));
    if (*locked && own)
        sql::execParams(conn, QStringLiteral("SELECT pg_catalog.set_config('lock_timeout', $1, true)"), {bound});
    return lock;
}

} // namespace

WriterRowLock lockRowsForWriting(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids,
                                 int waitMs)
{
    WriterRowLock out;
    const QString from = QStringLiteral("public.%1 WHERE %2 = ANY($1::integer[])")
                             .arg(sql::identifier(conn, table), sql::identifier(conn, idColumn));
    const QString idList = sql::integerArray(ids);
    const sql::Result lock = tryWithinBound(
        conn, waitMs,
        [&] {
            return sql::execParams(
                conn,
                QStringLiteral("SELECT 1 FROM %1 ORDER BY %2 FOR NO KEY UPDATE%3")
                    .arg(from, sql::identifier(conn, idColumn), waitMs == 0 ? QStringLiteral(" NOWAIT") : QString()),
                {idList});
        },
        &sql::Result::tuplesOk, &out.locked);
    if (out.locked)
        return out;
    // 55P03: the rows stayed locked; anything else is the server's refusal.
    if (lock.sqlState() != QLatin1String("55P03")) {
        out.error = writeRefusalText(conn, lock);
        return out;
    }
    out.holders = rowHoldersText(conn, table, idColumn, ids, &out.heldIds);
    return out;
}

namespace {

// The sessions holding rows of the table locked, as a query answers them:
// the row's id, the session's role, program and process id, in that order.
// `multiKeyShare` keeps a member of a group that holds the row only for its
// key.
// `ids` null: every row of the table.
sql::Result askRowHolders(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>* ids,
                          bool multiKeyShare)
{
    const QString from = ids ? QStringLiteral("public.%1 WHERE %2 = ANY($1::integer[])")
                                   .arg(sql::identifier(conn, table), sql::identifier(conn, idColumn))
                             : QStringLiteral("public.%1 WHERE true").arg(sql::identifier(conn, table));
    const QVector<QVariant> idList = ids ? QVector<QVariant>{sql::integerArray(*ids)} : QVector<QVariant>{};
    // A row locked by one transaction names it in its xmax; a row locked by
    // several, or locked and referred to (an element inserted under the
    // position keeps its row's key), names a group of them, asked of the
    // server (the question fails on an xmax that names one: asked second).
    // The transaction named may be a savepoint's (the module takes its locks
    // under one), which the session's activity does not show: the session is
    // the one holding that transaction's own lock.
    // Only an xmax within the database's live group ids is asked about: on
    // any other the server refuses and writes "apparent wraparound" into its
    // log, which reads as corruption.
    const QString id = ids ? sql::identifier(conn, idColumn) : QStringLiteral("0");
    sql::Result one =
        sql::execKeepingTransaction(conn,
                  QStringLiteral("SELECT r.id, a.usename, a.application_name, a.pid FROM (SELECT %1 AS id, xmax FROM %2) r "
                                 "JOIN pg_catalog.pg_locks l ON l.locktype = 'transactionid' AND l.transactionid = r.xmax "
                                 "AND l.mode = 'ExclusiveLock' AND l.granted "
                                 "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                 "WHERE a.pid <> pg_catalog.pg_backend_pid() ORDER BY 1, 2, 3")
                      .arg(id, from),
                  idList);
    if (one.tuplesOk() && one.rows() > 0)
        return one;
    sql::Result group = sql::execKeepingTransaction(conn,
                     QStringLiteral("SELECT r.id, a.usename, a.application_name, a.pid FROM (SELECT %1 AS id, xmax FROM %2 "
                                    "AND pg_catalog.mxid_age(xmax) > 0 AND pg_catalog.mxid_age(xmax) <= "
                                    "(SELECT pg_catalog.mxid_age(d.datminmxid) FROM pg_catalog.pg_database d "
                                    "WHERE d.datname = pg_catalog.current_database()) OFFSET 0) r "
                                    "CROSS JOIN LATERAL pg_catalog.pg_get_multixact_members(r.xmax) m "
                                    "JOIN pg_catalog.pg_locks l ON l.locktype = 'transactionid' AND l.transactionid = m.xid "
                                    "AND l.mode = 'ExclusiveLock' AND l.granted "
                                    "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                    "WHERE a.pid <> pg_catalog.pg_backend_pid()%3 ORDER BY 1, 2, 3")
                         .arg(id, from, multiKeyShare ? QString() : QStringLiteral(" AND m.mode <> 'keysh'")),
                     idList);
    if (!group.tuplesOk() || group.rows() > 0)
        return group;
    // A savepoint released since keeps no lock of its own, and the server
    // does not say whose it was: the row is then held by a session that
    // keeps the table for its row locks or writes in a transaction begun
    // before the savepoint's (its transaction's id no later than the row's).
    QVector<QVariant> params = idList;
    params << QStringLiteral("public.%1").arg(sql::identifier(conn, table));
    return sql::execKeepingTransaction(conn,
                     QStringLiteral("SELECT DISTINCT r.id, a.usename, a.application_name, a.pid FROM (SELECT %1 AS id, xmax "
                                    "FROM %2) r JOIN pg_catalog.pg_locks l ON l.locktype = 'relation' "
                                    "AND l.relation = $%3::pg_catalog.regclass AND l.granted "
                                    "AND l.mode IN ('RowShareLock', 'RowExclusiveLock') "
                                    "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                                    "WHERE d.datname = pg_catalog.current_database()) "
                                    "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                    "WHERE a.pid <> pg_catalog.pg_backend_pid() AND r.xmax <> '0'::xid "
                                    "AND a.backend_xid IS NOT NULL "
                                    "AND pg_catalog.age(a.backend_xid) >= pg_catalog.age(r.xmax) ORDER BY 1, 2, 3")
                         .arg(id, from)
                         .arg(params.size()),
                     params);
}

} // namespace

QString rowHoldersText(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids,
                       QVector<int>* heldIds)
{
    return lockHoldersText(sessionsOf(askRowHolders(conn, table, idColumn, &ids, true), heldIds));
}

QString tableRowHoldersText(PGconn* conn, const QString& table)
{
    const QVector<LockSession> sessions = sessionsOf(askRowHolders(conn, table, QString(), nullptr, false), nullptr);
    return sessions.isEmpty() ? QString() : lockHoldersText(sessions);
}

QVector<RowHolder> rowHolders(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids)
{
    QVector<RowHolder> holders;
    const sql::Result who = askRowHolders(conn, table, idColumn, &ids, false);
    for (int i = 0; who.tuplesOk() && i < who.rows(); ++i)
        holders.append({who.toInt(i, 0), who.toInt(i, 3)});
    return holders;
}

WriterRowLock lockTableForWriting(PGconn* conn, const QString& table, int waitMs)
{
    WriterRowLock out;
    const QString name = QStringLiteral("public.%1").arg(sql::identifier(conn, table));
    const sql::Result lock = tryWithinBound(
        conn, waitMs, [&] { return sql::exec(conn, QStringLiteral("LOCK TABLE %1 IN ROW EXCLUSIVE MODE").arg(name)); },
        &sql::Result::commandOk, &out.locked);
    if (out.locked)
        return out;
    if (lock.sqlState() != QLatin1String("55P03")) {
        out.error = writeRefusalText(conn, lock);
        return out;
    }
    // The sessions holding the table in a mode that keeps writers out.
    const QVector<LockSession> names = sessionsOf(
        sql::execKeepingTransaction(conn,
                  QStringLiteral("SELECT 0, a.usename, a.application_name FROM pg_catalog.pg_locks l "
                                 "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                 "WHERE l.locktype = 'relation' AND l.relation = $1::pg_catalog.regclass AND l.granted "
                                 "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                                 "WHERE d.datname = pg_catalog.current_database()) "
                                 "AND l.pid <> pg_catalog.pg_backend_pid() AND l.mode IN ('ShareLock', "
                                 "'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock') ORDER BY 2, 3"),
                  {name}),
        nullptr);
    out.holders = lockHoldersText(names);
    return out;
}

QString tableHoldersText(PGconn* conn, const QString& table)
{
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    if (own && !sql::exec(conn, QStringLiteral("BEGIN")).commandOk())
        return QString();
    const WriterRowLock lock = lockTableForWriting(conn, table, 0);
    if (own)
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    return lock.locked || !lock.error.isEmpty() ? QString() : lock.holders;
}

QString heldBeyondBoundText(PGconn* conn, const QStringList& tables)
{
    const PGTransactionStatusType state = conn ? PQtransactionStatus(conn) : PQTRANS_UNKNOWN;
    if (!conn || PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn)
        || (state != PQTRANS_INTRANS && state != PQTRANS_IDLE))
        return QString();
    QStringList held;
    for (const QString& table : tables) {
        const QString whole = tableHoldersText(conn, table);
        if (!whole.isEmpty())
            held << QStringLiteral("таблицу %1 занимает %2").arg(table, whole);
        const QString rows = tableRowHoldersText(conn, table);
        if (!rows.isEmpty())
            held << QStringLiteral("строки таблицы %1 держит %2").arg(table, rows);
    }
    if (held.isEmpty())
        return QString();
    return QStringLiteral("%1 дольше допустимого ожидания").arg(held.join(QStringLiteral("; ")));
}
