#include "core/LockHolders.h"

#include "core/ServerRefusal.h"

#include "core/PersonText.h"

#include <QStringList>

QString lockHoldersText(const QVector<LockSession>& sessions)
{
    QStringList names;
    for (const LockSession& session : sessions) {
        const QString name = personText(session.role, session.application);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return QStringLiteral("другой пользователь");
    return (names.size() == 1 ? QStringLiteral("пользователь ") : QStringLiteral("пользователи "))
           + names.join(QStringLiteral("; "));
}

QString writeRefusalText(PGconn* conn, const sql::Result& refused)
{
    return serverRefusal(conn, refused).words;
}

QString tableLockHoldersText(PGconn* conn, bool exclusiveOnly)
{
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
