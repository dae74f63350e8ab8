#pragma once

#include "elements/ElementKey.h"
#include "elements/ElementRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The drawing → database sync's write: the name, kind, place, rotation, scale
// and dynamic properties of every accepted block go into their rows in one
// transaction, one set-wise statement per element table, so that the rows are
// written all or none and as fast as the server writes them. A row another
// user changed since the drawing was drawn from it (its version is not the
// one the block keeps), or whose new name another element of the position
// holds, is left as it is and reported.

struct DrawnElement
{
    int elementId = 0;
    ElementRecord record;   // as read from the block, with the block's row version
};

struct DrawnElementsOutcome
{
    bool ok = false;        // false: nothing was written (error says why)
    QString error;
    bool connectionLost = false;
    int written = 0;
    // The written rows and the versions they have now, for the blocks.
    QHash<ElementKey, qint64> versions;
    // The written rows whose values or properties the write changed (a row
    // already as the block draws it keeps its version and its properties).
    QSet<ElementKey> changed;
    // One line per row left as it is, what differs between the drawing and the row.
    QStringList refused;
};

// The elements of one table.
struct DrawnTable
{
    QString table;
    QString propsTable;
    QVector<DrawnElement> elements;
};
// Writes every table in one transaction: all rows or none. drawingVersion:
// the version of the rows the drawing was drawn from (-1 unknown); a block
// that keeps no version of its own is written only while its row is not
// later than that.
DrawnElementsOutcome writeDrawnTables(PGconn* conn, const QVector<DrawnTable>& tables, qint64 drawingVersion);
