#pragma once

#include "core/RowsRead.h"

#include <QDateTime>
#include <QString>
#include <libpq-fe.h>

// One writer of a position's drawing at a time, across every computer of the
// project. The host that opens the drawing for writing holds it: its row in
// position_drawing_holds, which only those who may store drawings may write
// and which the server stamps with the session (role, application name,
// process, start). The hold lasts while that session runs and its role may
// store drawings, so a host killed or cut off leaves no hold behind once the
// server has seen its session end. Another writer cannot take a live hold;
// the administrator or the project's owner can take it over.

struct DrawingHolder
{
    QString role;  // set by the server: the session's role
    QString from;  // the session's application name: the person and computer it claims
    QDateTime since;
    // "пользователь velka (по словам его программы: ivanov, компьютер pc-1) с
    // 14.12.2026 04:20:11"; "другой пользователь" when unknown.
    QString describe() const;
};

// The server session that took a hold, to know it again after the
// connection was opened anew.
struct HoldingSession
{
    QString pid, start;
    bool isEmpty() const { return pid.isEmpty(); }
};

enum class DrawingHold {
    Held,           // this session holds it (now or before)
    HeldElsewhere,  // another session does: `holder` says who
    Free,           // nobody does
    Unavailable     // the database has no holds (not brought up to date) or refused: `error` says why
};

// Takes the hold of the position's drawing for this session, unless another
// live session has it (with takeOver, which only the administrator or the
// project's owner may ask, it is taken from that session too). A hold this
// session has already is kept as it is. `session` receives the holding session.
DrawingHold takePositionDrawingHold(PGconn* conn, int positionId, DrawingHolder* holder = nullptr,
                                    QString* error = nullptr, HoldingSession* session = nullptr,
                                    bool takeOver = false);
// Whether the database keeps holds (brought up to date to them): a hold that
// is Unavailable there was refused, not missing.
bool positionDrawingHoldsKept(PGconn* conn);
// Who holds it now, without taking it: HeldElsewhere with the holder, Held
// when this session does, Free when nobody does (or the database keeps no
// holds); a refusal, naming who keeps the hold's row or table, when it could
// not be read: nobody is known to hold it then, nor known not to.
RowsRead<DrawingHold> positionDrawingHolder(PGconn* conn, int positionId, DrawingHolder* holder = nullptr);
// Whether this session still holds the drawing that `session` took: Held when
// it does, or when `session` was this program's session before the
// connection was opened anew and nobody took the hold since (it is taken
// again for this session, the former one ended first). Otherwise the hold is
// lost: HeldElsewhere with who holds it now, or Free.
DrawingHold keepPositionDrawingHold(PGconn* conn, int positionId, HoldingSession* session,
                                    DrawingHolder* holder = nullptr);
// Gives this session's hold up. True when the session holds the drawing no
// more (it had no hold, or its row is gone, or the database keeps no holds);
// false, with why in `error`, when the row stays: the statement was refused,
// or the connection is inside a transaction the release does not own, whose
// rollback would bring the row back.
bool releasePositionDrawingHold(PGconn* conn, int positionId, QString* error = nullptr);
// What the user reads when a release left the hold: why, and that it goes
// with this program's session or when the drawing is taken over.
QString unreleasedHoldText(int positionId, const QString& why);
// Whether the session's role is the administrator or an owner of the project,
// who may take a hold over.
bool managesProject(PGconn* conn);
