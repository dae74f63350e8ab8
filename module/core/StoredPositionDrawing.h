#pragma once

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

// Reads the drawing stored for a position. False when the server refused the
// read (its message in error); otherwise true, with found telling whether a
// drawing is stored, and bytes and fileId holding it when one is.
bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId = nullptr,
                               QString* error = nullptr);
