#pragma once

#include "core/RowsRead.h"
#include "elements/DrawingRowsWrite.h"
#include "elements/ElementKinds.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>
#include <set>

// Drawing to database: the element blocks of the open position drawing write
// their values into their rows (Position and Drawing modes), or the drawing
// itself is stored as the position's drawing (Dwg mode).

enum class DrawingSyncMode { Position, Drawing, Dwg };

// The texts and statements of one element family.
struct DrawingSyncFamily
{
    ElementFamily family;
    QString table;
    QString notInDatabaseText;         // %1 id
    QString notInPositionText;         // %1 id
    QString repeatedIdDrawingText;     // %1 id
    QString repeatedIdPositionText;    // %1 id
    QString repeatedNameText;          // %1 name
    QString deleteQuestion;            // %1 count
};

// The seven families in the order their sets are filled.
const QVector<DrawingSyncFamily>& drawingSyncFamilies();
// The families in the order rows without blocks are offered for deletion.
const QVector<ElementFamily>& drawingSyncDeletionOrder();

// The ids of one family for one run.
struct DrawingSyncSets
{
    std::set<int> positionIds;
    std::set<int> databaseIds;
    std::set<int> seenIds;
    // Every id of a block of the family in the drawing, accepted or not: its
    // row is not one erased from the drawing.
    std::set<int> presentIds;
    std::set<QString> seenNames;
    // The accepted blocks and what they hold, written after the walk.
    QVector<NcDbObjectId> blocks;
    QVector<DrawnElement> drawn;
};

// The ids of the query's first column; an id the rows repeat is reported
// and kept once. The server's refusal when the query fails.
RowsRead<std::set<int>> loadElementIdSet(PGconn* conn, const QString& query, const QVector<QVariant>& params = {});

// The sets of every family for the current position: the position's own ids
// only where the mode uses them (not to store the drawing). The refusal of
// the first read that failed, when one did: then nothing of the drawing can
// be checked against the rows.
RowsRead<QMap<ElementFamily, DrawingSyncSets>> loadDrawingSyncSets(int positionId,
                                                                   DrawingSyncMode mode = DrawingSyncMode::Position);

// What a sync whose read of the rows failed says: why, and that it wrote
// nothing into the database or the drawing.
QString syncReadRefusedText(const QString& why);

// Reads the states' colours (a block's state is its colour; storing the drawing
// asks none), clears the error marks and walks model space: reports and marks
// the blocks the mode refuses, then writes the accepted ones into their rows in
// one transaction (all or none) and prints one summary. False when the colours
// or model space cannot be read (then said, and nothing done) or the write
// failed (nothing is then asked or deleted after it).
bool analyseDrawingBlocks(DrawingSyncMode mode, QMap<ElementFamily, DrawingSyncSets>& sets);

// Asks, family by family, whether the position's rows whose blocks the
// drawing held and no longer has are deleted; names the position's rows the
// drawing never held, which are not its to delete.
void offerRowsWithoutBlocks(const QMap<ElementFamily, DrawingSyncSets>& sets);

// Stores the open drawing as the current position's drawing.
void storeDrawingOfPosition();

// VELKA_SYNC_DWG_DB.
void syncDrawingToDatabase();
