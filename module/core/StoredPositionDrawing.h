#pragma once

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

// A drawing is stored as one value, and the server holds no value of 1 GB or
// more (its compression of a stored value wants a few bytes beyond it too);
// the statement that sends it carries the position and digests beside it. So a
// drawing may have a megabyte less.
constexpr qint64 kStoredDrawingLimit = (qint64(1) << 30) - (qint64(1) << 20);

// Whether a drawing of `size` bytes may be stored under `limit`; when not,
// says so on the command line, naming the file that keeps it, `path`.
bool drawingFitsStore(qint64 size, qint64 limit, const QString& path);

// Reads the drawing stored for a position. False when the server refused the
// read (its message in error); otherwise true, with found telling whether a
// drawing is stored, and bytes and fileId holding it when one is. A large
// drawing is held once: neither the server's answer nor the connection keeps
// a copy of it.
bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId = nullptr,
                               QString* error = nullptr);

// What the database keeps beside a position's stored drawing: its length and
// digest (as drawingDigest takes it), read without the drawing itself.
struct StoredDrawingDigest
{
    qint64 length = -1;
    QString digest;
};

// True with the stored drawing's length and digest; false when they are not
// known: no drawing stored, a database not yet upgraded to keep the digest, or
// a refused read (the caller then reads the drawing itself and says why).
bool readStoredPositionDrawingDigest(PGconn* conn, int positionId, StoredDrawingDigest* stored);
