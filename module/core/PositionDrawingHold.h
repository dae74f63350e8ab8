#pragma once

#include <QDateTime>
#include <QString>
#include <libpq-fe.h>

// One writer of a position's drawing at a time, across every computer of the
// project. The host that opens the drawing for writing holds it: a
// session-level advisory lock of its connection, keyed by the position (the
// project is the database), and a row of position_drawing_holds saying who
// and since when. The server frees the lock as soon as that session ends, so
// a host killed or cut off leaves no hold behind.

struct DrawingHolder
{
    QString role;
    QString from;  // the session's application name: the person and computer
    QDateTime since;
    // "пользователь velka (ivanov, компьютер pc-1) с 14.12.2026 04:20:11"; "другой
    // пользователь" when its row is not there (yet).
    QString describe() const;
};

enum class DrawingHold {
    Held,           // this session holds it (now or before)
    HeldElsewhere,  // another session does: `holder` says who
    Free,           // nobody does
    Unavailable     // the database has no holds (not brought up to date) or refused: `error` says why
};

// Takes the hold of the position's drawing for this session, unless another
// session has it. A hold this session has already is kept as it is.
DrawingHold takePositionDrawingHold(PGconn* conn, int positionId, DrawingHolder* holder = nullptr,
                                    QString* error = nullptr);
// Who holds it now, without taking it: HeldElsewhere with the holder, Held
// when this session does, Free when nobody does (or it cannot be told).
DrawingHold positionDrawingHolder(PGconn* conn, int positionId, DrawingHolder* holder = nullptr);
// Gives this session's hold up (nothing when it has none).
void releasePositionDrawingHold(PGconn* conn, int positionId);
