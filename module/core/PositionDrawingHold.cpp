#include "core/PositionDrawingHold.h"

#include "core/PersonText.h"
#include "core/Sql.h"

#include <QThread>

namespace {

// The advisory lock's first key; the second is the position id.
const QString kLockKey = QStringLiteral("position_drawings");

// The granted advisory lock of the position: $1 the key, $2 the position.
const char* const kLockOfPosition =
    "l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
    "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
    "AND l.classid = (hashtext($1)::bigint & 4294967295)::oid AND l.objid::bigint = $2::bigint";

bool heldHere(PGconn* conn, int positionId, bool* known = nullptr)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = pg_backend_pid() AND %1)")
            .arg(QLatin1String(kLockOfPosition)),
        {kLockKey, positionId});
    if (known)
        *known = r.tuplesOk();
    return r.tuplesOk() && r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

// The row of the session holding the lock now; false when no session holds
// it or its row is not written yet.
bool readHolder(PGconn* conn, int positionId, DrawingHolder* holder, bool* lockedElsewhere)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT l.pid, h.held_by, coalesce(h.held_from, ''), "
                       "floor(extract(epoch FROM h.held_since))::bigint FROM pg_locks l "
                       "LEFT JOIN position_drawing_holds h ON h.position_id = $2 AND h.backend_pid = l.pid "
                       "WHERE l.pid <> pg_backend_pid() AND %1 LIMIT 1")
            .arg(QLatin1String(kLockOfPosition)),
        {kLockKey, positionId});
    *lockedElsewhere = r.tuplesOk() && r.rows() > 0;
    if (!*lockedElsewhere || r.isNull(0, 1))
        return false;
    if (holder)
        *holder = {r.text(0, 1), r.text(0, 2), QDateTime::fromSecsSinceEpoch(r.text(0, 3).toLongLong())};
    return true;
}

// Another session holds the lock: who, waiting a moment for a holder that has
// the lock and is writing its row.
DrawingHold heldElsewhere(PGconn* conn, int positionId, DrawingHolder* holder, bool* lockedElsewhere)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (readHolder(conn, positionId, holder, lockedElsewhere) || !*lockedElsewhere)
            return DrawingHold::HeldElsewhere;
        QThread::msleep(20);
    }
    if (holder)
        *holder = DrawingHolder();
    return DrawingHold::HeldElsewhere;
}

} // namespace

QString DrawingHolder::describe() const
{
    if (role.isEmpty())
        return QStringLiteral("другой пользователь");
    const QString who = QStringLiteral("пользователь %1").arg(personText(role, from));
    return since.isValid() ? QStringLiteral("%1 с %2").arg(who, since.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                           : who;
}

DrawingHold takePositionDrawingHold(PGconn* conn, int positionId, DrawingHolder* holder, QString* error)
{
    bool known = false;
    if (heldHere(conn, positionId, &known))
        return DrawingHold::Held;
    if (!known) {
        if (error)
            *error = sql::connectionError(conn);
        return DrawingHold::Unavailable;
    }
    // A database without the holds table has nothing to hold by: the load
    // has named what it lacks already.
    const sql::Result table = sql::exec(conn, QStringLiteral("SELECT to_regclass('public.position_drawing_holds') IS NOT NULL"));
    if (!table.tuplesOk() || table.rows() != 1 || table.text(0, 0) != QLatin1String("t")) {
        if (error)
            *error = table.tuplesOk() ? QStringLiteral("в базе данных нет таблицы position_drawing_holds")
                                      : table.error().trimmed();
        return DrawingHold::Unavailable;
    }
    const sql::Result lock = sql::execParams(conn, QStringLiteral("SELECT pg_try_advisory_lock(hashtext($1), $2)"),
                                             {kLockKey, positionId});
    if (!lock.tuplesOk()) {
        if (error)
            *error = lock.error().trimmed();
        return DrawingHold::Unavailable;
    }
    if (lock.text(0, 0) != QLatin1String("t")) {
        bool lockedElsewhere = false;
        const DrawingHold outcome = heldElsewhere(conn, positionId, holder, &lockedElsewhere);
        // Given up between the two statements: try once more.
        if (!lockedElsewhere)
            return takePositionDrawingHold(conn, positionId, holder, error);
        return outcome;
    }
    const sql::Result row = sql::execParams(
        conn,
        QStringLiteral("INSERT INTO position_drawing_holds AS h (position_id) VALUES ($1) ON CONFLICT (position_id) "
                       "DO UPDATE SET held_by = EXCLUDED.held_by, held_from = EXCLUDED.held_from, "
                       "held_since = EXCLUDED.held_since, backend_pid = EXCLUDED.backend_pid"),
        {positionId});
    if (!row.commandOk()) {
        // A session lock outlives a failed statement: it is given back here.
        sql::execParams(conn, QStringLiteral("SELECT pg_advisory_unlock(hashtext($1), $2)"), {kLockKey, positionId});
        if (error)
            *error = row.error().trimmed();
        return DrawingHold::Unavailable;
    }
    return DrawingHold::Held;
}

DrawingHold positionDrawingHolder(PGconn* conn, int positionId, DrawingHolder* holder)
{
    if (heldHere(conn, positionId))
        return DrawingHold::Held;
    bool lockedElsewhere = false;
    const DrawingHold outcome = heldElsewhere(conn, positionId, holder, &lockedElsewhere);
    return lockedElsewhere ? outcome : DrawingHold::Free;
}

void releasePositionDrawingHold(PGconn* conn, int positionId)
{
    if (!conn || !heldHere(conn, positionId))
        return;
    sql::execParams(conn,
                    QStringLiteral("DELETE FROM position_drawing_holds WHERE position_id = $1 AND backend_pid = "
                                   "pg_backend_pid()"),
                    {positionId});
    sql::execParams(conn, QStringLiteral("SELECT pg_advisory_unlock(hashtext($1), $2)"), {kLockKey, positionId});
}
