/*
 * Asks the server's lock and activity views which sessions hold tables or rows, and words the
 * answer for the user. The queries yield pairs of role and application name, which lockHoldersText
 * turns into one phrase. Questions about a wait go through AskingSession, which picks a connection
 * able to run a statement; lockWaitHoldersText looks for whole-table locks first and for weaker
 * ones only when there are none.
 */
#include "core/LockHolders.h"

#include <QMap>
#include <QStringList>


#include "core/PersonText.h"

#include <QStringList>

QString lockHoldersText(const QVector<LockSession>& sessions)
{
    QStringList names;
    for (const LockSession& session : sessions) {
        const QString name = personText(session.role, session.application);
        // Compared after wording, so several sessions that read alike are named once and do not
        // make the phrase plural.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    // Also reached when the query for the sessions failed, as its rows are then not read.
    if (names.isEmpty())
        return QStringLiteral("другой пользователь");
    return (names.size() == 1 ? QStringLiteral("пользователь ") : QStringLiteral("пользователи "))
           + names.join(QStringLiteral("; "));
}

QString tableLockHoldersText(PGconn* conn, bool exclusiveOnly)
{
    // pg_locks covers all databases of the server, hence the filter on the current one; the asking
    // session's own locks are left out by its pid. The optional mode condition ends with a space
    // because the next AND follows %1 directly.
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT DISTINCT a.usename, a.application_name FROM pg_catalog.pg_locks l "
                             "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid WHERE l.granted "
                             "AND l.locktype = 'relation' %1AND l.pid <> pg_catalog.pg_backend_pid() "
                             "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                             "WHERE d.datname = pg_catalog.current_database()) ORDER BY 1, 2")
                  .arg(exclusiveOnly ? QStringLiteral("AND l.mode = 'AccessExclusiveLock' ") : QString()));
    QVector<LockSession> sessions;
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        sessions.append({r.text(i, 0), r.text(i, 1)});
    return lockHoldersText(sessions);
}

namespace {

// Whether a statement can be run on the connection now (it is neither busy
// nor in a failed transaction).
bool canAsk(PGconn* conn)
{
    // A running statement or a failed transaction shows as another state. Pipeline mode is
    // excluded because libpq's synchronous calls fail in it.
    const PGTransactionStatusType state = conn ? PQtransactionStatus(conn) : PQTRANS_UNKNOWN;
    return (state == PQTRANS_IDLE || state == PQTRANS_INTRANS) && PQpipelineStatus(conn) == PQ_PIPELINE_OFF;
}

// The session asked who holds what a session waited for: that session itself
// when it can answer, else (its transaction failed with the wait) a short
// session of the same user on the same database, which leaves the waiting
// session's own locks out as that one would.
class AskingSession
{
public:
    explicit AskingSession(PGconn* waiting) : m_waiting(waiting)
    {
        // The waiting connection is preferred, as it costs no new login. A second one is opened
        // only for a failed transaction, where the server refuses further queries until a
        // rollback; a busy or broken connection gets none.
        if (canAsk(waiting)) {
            m_asked = waiting;
        } else if (waiting && PQstatus(waiting) == CONNECTION_OK
                   && PQtransactionStatus(waiting) == PQTRANS_INERROR) {
            const auto text = [](const char* value) { return QString::fromUtf8(value ? value : ""); };
            m_own = sql::connect(text(PQhost(waiting)), text(PQport(waiting)), text(PQdb(waiting)),
                                 text(PQuser(waiting)), text(PQpass(waiting)), 3);
            // If the second connection fails, m_asked stays null, and the callers answer with an
            // empty text.
            if (PQstatus(m_own) == CONNECTION_OK)
                m_asked = m_own;
        }
    }
    ~AskingSession()
    {
        // libpq wants PQfinish even for a connection that failed to open. The waiting connection
        // belongs to the caller and stays open.
        if (m_own)
            PQfinish(m_own);
    }
    // A copy would finish m_own a second time.
    AskingSession(const AskingSession&) = delete;
    AskingSession& operator=(const AskingSession&) = delete;

    PGconn* get() const { return m_asked; }
    // The pid of the waiting session, not of the one asked: with pg_backend_pid() a second
    // connection would leave out only itself and could name the waiting session as a holder. libpq
    // keeps this number on the client, so it can be read in a failed transaction too.
    QVariant waitingPid() const { return PQbackendPID(m_waiting); }

private:
    PGconn* m_waiting;
    PGconn* m_own = nullptr;
    // Borrowed: either m_waiting or m_own, or null when nobody can be asked.
    PGconn* m_asked = nullptr;
};

QString wholeTableHoldersText(const AskingSession& session, const QStringList& only)
{
    if (!session.get())
        return QString();
    // An empty list of names is passed as a null $1, for which the query's IS NULL test admits
    // every table.
    const sql::Result r = sql::execParams(
        session.get(), QStringLiteral("SELECT c.relname, a.usename, a.application_name FROM pg_catalog.pg_locks l "
                             "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                             "JOIN pg_catalog.pg_class c ON c.oid = l.relation "
                             "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE l.granted AND l.locktype = 'relation' AND l.mode = 'AccessExclusiveLock' "
                             "AND l.pid <> $2::integer AND n.nspname = 'public' "
                             "AND c.relkind IN ('r', 'p') AND ($1::text[] IS NULL OR c.relname = ANY($1::text[])) "
                             "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                             "WHERE d.datname = pg_catalog.current_database()) ORDER BY 1, 2, 3"),
        {only.isEmpty() ? QVariant() : QVariant(sql::textArray(only)), session.waitingPid()});
    QStringList tables;
    QMap<QString, QVector<LockSession>> held;
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
        // Tested before held[...] below, which creates the entry. Rows (a, u1), (a, u2), (b, u1)
        // give the tables a and b, with two sessions under a.
        if (!held.contains(r.text(i, 0)))
            tables << r.text(i, 0);
        held[r.text(i, 0)].append({r.text(i, 1), r.text(i, 2)});
    }
    QStringList parts;
    // One arg call fills both places at once, so a percent sign in a name is not taken for a
    // placeholder.
    for (const QString& table : qAsConst(tables))
        parts << QStringLiteral("таблицу %1 держит %2").arg(table, lockHoldersText(held.value(table)));
    return parts.join(QStringLiteral("; "));
}

} // namespace

QString wholeTableHoldersText(PGconn* conn, const QStringList& only)
{
    // The temporary lives until the text is built, so a second connection is closed only after the
    // query.
    return wholeTableHoldersText(AskingSession(conn), only);
}

QString lockWaitHoldersText(PGconn* conn)
{
    // Shared by both queries below, so a failed transaction costs at most one extra connection.
    const AskingSession session(conn);
    if (!session.get())
        return QString();
    const QString whole = wholeTableHoldersText(session, QStringList());
    if (!whole.isEmpty())
        return whole;
    // Kinds: 1 a table locked against writers, 2 rows locked or written by an
    // open transaction (it holds an id of its own).
    const sql::Result r = sql::execParams(
        session.get(), QStringLiteral("SELECT DISTINCT CASE WHEN l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock') "
                             "THEN 1 ELSE 2 END, c.relname, a.usename, a.application_name FROM pg_catalog.pg_locks l "
                             "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                             "JOIN pg_catalog.pg_class c ON c.oid = l.relation "
                             "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE l.granted AND l.locktype = 'relation' AND l.pid <> $1::integer "
                             "AND n.nspname = 'public' AND c.relkind IN ('r', 'p') "
                             "AND (l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock') "
                             "OR (l.mode IN ('RowShareLock', 'RowExclusiveLock') AND a.backend_xid IS NOT NULL)) "
                             "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                             "WHERE d.datname = pg_catalog.current_database()) ORDER BY 1, 2, 3, 4"),
        {session.waitingPid()});
    QStringList tables;
    QMap<QString, QVector<LockSession>> held;
    // 0 until the first row sets it. The query sorts by kind, so rows (1, t1), (2, t2) stop at the
    // second and only t1 is named, while a result of kind 2 alone is read to its end.
    int kind = 0;
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
        // A table locked against writers is what a writer waited for: rows of others are named only without one.
        if (kind != 0 && r.toInt(i, 0) != kind)
            break;
        kind = r.toInt(i, 0);
        if (!held.contains(r.text(i, 1)))
            tables << r.text(i, 1);
        held[r.text(i, 1)].append({r.text(i, 2), r.text(i, 3)});
    }
    QStringList parts;
    // One wording fits all the tables, since the loop above lets through rows of a single kind.
    for (const QString& table : qAsConst(tables))
        parts << (kind == 1 ? QStringLiteral("таблицу %1 держит %2") : QStringLiteral("строки таблицы %1 держит %2"))
                     .arg(table, lockHoldersText(held.value(table)));
    return parts.join(QStringLiteral("; "));
}
