#pragma once

#include <QtGlobal>

#include <libpq-fe.h>

class NcApDocument;
class NcDbObject;

// A drawing is a copy of the database's element rows. Each element block keeps
// the version of its row it was drawn from or last written with, so a write
// from the block is made only while the row still has that version; the
// drawing keeps the highest version of the rows it was drawn from, for the
// writes of blocks that carry no version of their own.

// -1 when the block carries no version (drawn before versions were kept).
qint64 blockRowVersion(const NcDbObject* reference);
// Writes the version into the block opened for write; a negative one is not written.
void setBlockRowVersion(NcDbObject* reference, qint64 version);

// The drawing's version of the rows it holds; -1 when it has none.
qint64 drawingRowsVersion(NcApDocument* doc);
void setDrawingRowsVersion(NcApDocument* doc, qint64 version);

// The newest version among the position's element rows (0 when it has none;
// -1 when it cannot be read): the version a drawing made now from the
// template is drawn at.
qint64 newestPositionRowVersion(PGconn* conn, int positionId);
