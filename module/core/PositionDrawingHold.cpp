#include "core/PositionDrawingHold.h"

#include "core/LockHolders.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/WriterRowLock.h"

namespace {

// The hold row of the position as this session sees it.
struct HoldRow
{
    bool found = false, mine = false, alive = false;
    DrawingHolder holder;
    HoldingSession session;
};

const char* const kReadHold =
    "SELECT h.backend_pid = pg_catalog.pg_backend_pid() "
    "AND h.backend_start IS NOT DISTINCT FROM public.drawing_hold_session_start(), "
    "public.drawing_hold_alive(h.backend_pid, h.held_by, h.backend_start), h.held_by, coalesce(h.held_from, ''), "
    "floor(extract(epoch FROM h.held_since))::bigint, h.backend_pid::text, "
    "coalesce(extract(epoch FROM h.backend_start)::text, '') "
    "FROM position_drawing_holds h WHERE h.position_id = $1";

// Taken when nobody's live session has it (or from that session too, when
// taken over); the server stamps the row with this session.
const char* const kTakeHold =
    "INSERT INTO position_drawing_holds AS h (position_id) VALUES ($1) ON CONFLICT (position_id) "
    "DO UPDATE SET held_since = EXCLUDED.held_since "
    "WHERE $2::boolean OR NOT public.drawing_hold_alive(h.backend_pid, h.held_by, h.backend_start) "
    "RETURNING h.backend_pid::text, coalesce(extract(epoch FROM h.backend_start)::text, '')";

const char* const kReleaseHold =
    "DELETE FROM position_drawing_holds WHERE position_id = $1 AND backend_pid = pg_catalog.pg_backend_pid() "
    "AND backend_start IS NOT DISTINCT FROM public.drawing_hold_session_start() RETURNING position_id";

// Whether the database keeps holds as this version of the module takes them,
// or why the question was refused.
RowsRead<bool> holdsKeptRead(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT pg_catalog.to_regprocedure('public.drawing_hold_alive(integer, text, timestamp "
                             "with time zone)') IS NOT NULL"));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    return r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

// Whether the database keeps holds; false with why in error when it does
// not, or when the question was refused (then `refused` is set).
bool holdsKept(PGconn* conn, QString* error, bool* refused = nullptr)
{
    const RowsRead<bool> kept = holdsKeptRead(conn);
    if (kept && *kept)
        return true;
    if (error)
        *error = kept ? QStringLiteral("база данных проекта не обновлена до удержания чертежей позиций") : kept.why();
    if (refused)
        *refused = !kept;
    return false;
}

// Why the hold could not be read or taken, in words: a wait beyond the
// bound names who keeps the position's row or its hold's.
ServerRefusal holdRefusal(PGconn* conn, int positionId, const sql::Result& r)
{
    if (r.sqlState() != QLatin1String("55P03"))
        return serverRefusal(conn, r);
    // A table locked whole keeps even the question of whose rows it holds
    // waiting: asked of the catalogue first.
    const QString whole =
        wholeTableHoldersText(conn, {QStringLiteral("positions"), QStringLiteral("position_drawing_holds")});
    if (!whole.isEmpty())
        return {QStringLiteral("данные заняты дольше допустимого ожидания: %1").arg(whole)};
    QVector<int> held;
    QString who = rowHoldersText(conn, QStringLiteral("positions"), QStringLiteral("position_id"), {positionId}, &held);
    if (held.isEmpty())
        who = rowHoldersText(conn, QStringLiteral("position_drawing_holds"), QStringLiteral("position_id"), {positionId},
                             &held);
    // Neither row is held: a table is (locked whole, or against writers), named with who keeps it.
    if (held.isEmpty()) {
        const QString tables = lockWaitHoldersText(conn);
        if (!tables.isEmpty())
            return {QStringLiteral("данные заняты дольше допустимого ожидания: %1").arg(tables)};
    }
    return {QStringLiteral("позицию в БД занимает %1 дольше допустимого ожидания").arg(who)};
}

QString holdRefusalText(PGconn* conn, int positionId, const sql::Result& r)
{
    return holdRefusal(conn, positionId, r).words;
}

// The hold row of the position as this session sees it (an empty one when
// there is none), or why it could not be read.
RowsRead<HoldRow> readHold(PGconn* conn, int positionId)
{
    const sql::Result r = sql::execParams(conn, QLatin1String(kReadHold), {positionId});
    if (!r.tuplesOk())
        return holdRefusal(conn, positionId, r);
    HoldRow row;
    if (r.rows() == 0)
        return row;
    row.found = true;
    row.mine = r.text(0, 0) == QLatin1String("t");
    row.alive = r.text(0, 1) == QLatin1String("t");
    row.holder = {r.text(0, 2), r.text(0, 3), QDateTime::fromSecsSinceEpoch(r.text(0, 4).toLongLong())};
    row.session = {r.text(0, 5), r.text(0, 6)};
    return row;
}

// The insert that takes a free hold (or a live one, taken over): Held, or
// HeldElsewhere when another session's live hold stays.
DrawingHold writeHold(PGconn* conn, int positionId, bool takeOver, HoldingSession* session, QString* error)
{
    // The position's row the hold refers to is taken by a statement of its
    // own first: the insert then waits for nothing more than another hold's
    // row, so that each wait is one statement's and the command's bound counts
    // them together (a statement waits anew for each lock it meets). A host
    // loading beside it waits at the position's row as well, before its own
    // hold's row could keep this one waiting.
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    if (own) {
        const sql::Result begun = sql::exec(conn, QStringLiteral("BEGIN"));
        if (!begun.commandOk()) {
            if (error)
                *error = serverRefusal(conn, begun).words;
            return DrawingHold::Unavailable;
        }
    }
    const auto refused = [&](const sql::Result& r) {
        if (own)
            sql::exec(conn, QStringLiteral("ROLLBACK"));
        if (error)
            *error = holdRefusalText(conn, positionId, r);
        return DrawingHold::Unavailable;
    };
    const sql::Result position = sql::execParams(
        conn, QStringLiteral("SELECT 1 FROM positions WHERE position_id = $1 FOR KEY SHARE"), {positionId});
    if (!position.tuplesOk())
        return refused(position);
    const sql::Result r = sql::execParams(conn, QLatin1String(kTakeHold),
                                          {positionId, takeOver ? QStringLiteral("true") : QStringLiteral("false")});
    if (!r.tuplesOk())
        return refused(r);
    if (own) {
        const sql::Result committed = sql::exec(conn, QStringLiteral("COMMIT"));
        if (!committed.commandOk()) {
            if (error)
                *error = serverRefusal(conn, committed).words;
            return DrawingHold::Unavailable;
        }
    }
    if (r.rows() == 0)
        return DrawingHold::HeldElsewhere;
    if (session)
        *session = {r.text(0, 0), r.text(0, 1)};
    return DrawingHold::Held;
}

} // namespace

bool positionDrawingHoldsKept(PGconn* conn)
{
    return holdsKept(conn, nullptr);
}

QString DrawingHolder::describe() const
{
    if (role.isEmpty())
        return lockHoldersText({});
    const QString who = lockHoldersText({{role, from}});
    return since.isValid() ? QStringLiteral("%1 с %2").arg(who, since.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                           : who;
}

DrawingHold takePositionDrawingHold(PGconn* conn, int positionId, DrawingHolder* holder, QString* error,
                                    HoldingSession* session, bool takeOver)
{
    // A database without holds has nothing to hold by: the load has named
    // what it lacks already.
    if (!holdsKept(conn, error))
        return DrawingHold::Unavailable;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const RowsRead<HoldRow> read = readHold(conn, positionId);
        if (!read) {
            if (error)
                *error = read.why();
            return DrawingHold::Unavailable;
        }
        const HoldRow& row = *read;
        if (row.mine) {
            if (session)
                *session = row.session;
            return DrawingHold::Held;
        }
        if (row.alive && !takeOver) {
            if (holder)
                *holder = row.holder;
            return DrawingHold::HeldElsewhere;
        }
        const DrawingHold taken = writeHold(conn, positionId, takeOver, session, error);
        // Taken by another session between the two statements: who, asked again.
        if (taken != DrawingHold::HeldElsewhere)
            return taken;
    }
    if (holder)
        *holder = DrawingHolder();
    return DrawingHold::HeldElsewhere;
}

RowsRead<DrawingHold> positionDrawingHolder(PGconn* conn, int positionId, DrawingHolder* holder)
{
    const RowsRead<bool> kept = holdsKeptRead(conn);
    if (!kept)
        return kept.refusal();
    // Nobody holds what the database cannot keep.
    if (!*kept)
        return DrawingHold::Free;
    const RowsRead<HoldRow> read = readHold(conn, positionId);
    if (!read)
        return read.refusal();
    const HoldRow& row = *read;
    if (row.mine)
        return DrawingHold::Held;
    if (!row.alive)
        return DrawingHold::Free;
    if (holder)
        *holder = row.holder;
    return DrawingHold::HeldElsewhere;
}

DrawingHold keepPositionDrawingHold(PGconn* conn, int positionId, HoldingSession* session, DrawingHolder* holder)
{
    if (!holdsKept(conn, nullptr))
        return DrawingHold::Unavailable;
    RowsRead<HoldRow> read = readHold(conn, positionId);
    if (!read)
        return DrawingHold::Unavailable;
    HoldRow row = *read;
    if (row.mine)
        return DrawingHold::Held;
    const bool former = row.found && !session->isEmpty() && row.session.pid == session->pid
                        && row.session.start == session->start;
    if (former) {
        // This program's session before the connection was opened anew: the
        // server may not have seen it end yet (a cut network), so it is ended.
        if (row.alive) {
            sql::execParams(conn, QStringLiteral("SELECT pg_catalog.pg_terminate_backend($1::integer, 2000)"),
                            {row.session.pid});
            read = readHold(conn, positionId);
            if (!read)
                return DrawingHold::Unavailable;
            row = *read;
        }
        if (!row.alive && writeHold(conn, positionId, false, session, nullptr) == DrawingHold::Held)
            return DrawingHold::Held;
        read = readHold(conn, positionId);
        if (!read)
            return DrawingHold::Unavailable;
        row = *read;
    }
    if (holder && row.found)
        *holder = row.holder;
    return row.alive ? DrawingHold::HeldElsewhere : DrawingHold::Free;
}

bool releasePositionDrawingHold(PGconn* conn, int positionId, QString* error)
{
    // A session that is gone has taken its hold along.
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return true;
    // A delete inside another piece of work's transaction would be given up
    // only with it, and come back at its rollback.
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    if (state != PQTRANS_IDLE) {
        if (error)
            *error = state == PQTRANS_ACTIVE ? QStringLiteral("соединение с БД занято другим запросом")
                                             : QStringLiteral("соединение с БД занято незавершенной транзакцией");
        return false;
    }
    QString why;
    bool refused = false;
    if (!holdsKept(conn, &why, &refused)) {
        if (refused && error)
            *error = why;
        return !refused;
    }
    const sql::Result r = sql::execParams(conn, QLatin1String(kReleaseHold), {positionId});
    if (!r.tuplesOk()) {
        if (error)
            *error = holdRefusalText(conn, positionId, r);
        return false;
    }
    if (r.rows() > 0)
        return true;
    // Nothing deleted: this session has no row of the position, or the row
    // is still there for a reason the server did not tell.
    const RowsRead<HoldRow> row = readHold(conn, positionId);
    if (!row) {
        if (error)
            *error = row.why();
        return false;
    }
    if (row->mine && error)
        *error = QStringLiteral("строка удержания осталась в БД");
    return !row->mine;
}

QString unreleasedHoldText(int positionId, const QString& why)
{
    return QStringLiteral("\nУдержание чертежа позиции ID=%1 этой программой не снято: %2. Другие пользователи "
                          "смогут редактировать чертеж после закрытия этой программы, или когда его заберет "
                          "администратор или владелец проекта.\n")
        .arg(positionId)
        .arg(why);
}

bool managesProject(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT pg_catalog.has_database_privilege(pg_catalog.current_database(), "
                             "'CONNECT WITH GRANT OPTION')"));
    return r.tuplesOk() && r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}
