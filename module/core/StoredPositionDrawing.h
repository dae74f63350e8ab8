#pragma once

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

namespace sql {
class Result;
}

// Reads the drawing stored for a position. False when the server refused the
// read (its message in error); otherwise true, with found telling whether a
// drawing is stored, and bytes and fileId holding it when one is. Given a
// holder, the server's answer moves there and bytes reads it in place, valid
// while the holder keeps it: a large drawing is not held twice.
bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId = nullptr,
                               QString* error = nullptr, sql::Result* holder = nullptr);
