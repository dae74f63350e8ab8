#pragma once

#include "elements/ElementKinds.h"

#include <QString>
#include <QStringList>

// Database to drawing: the element rows of a scope rewrite the element blocks
// of the open drawing. Scope levels: 0 project, 1 object, 2 subobject,
// 3 position.

// How one element family is synchronised.
struct ElementSyncKind
{
    ElementFamily family;
    QString header;           // printed before the family is handled
    QString elementTable;
    QString propsTable;
    bool tsgColumns;          // the extra column e, and the inner join on the props
    QStringList blockDefs;    // looked for in this order
    QString namesDifferText;  // %1 id, %2 drawing name, %3 database name
    QString notFoundText;     // %1 id, %2 name
    bool parseEmptyProps;     // false: only a non-empty props text is applied
};

// The seven families in the order they are handled.
const QVector<ElementSyncKind>& elementSyncKinds();

// VELKA_SYNC_DB_DWG: the current position, all families, after clearing the
// error layer.
void cmdSyncDbToDrawing();

void syncDbToDrawing(int scopeId, int scopeLevel, ElementSyncFlags flags);

// The family's element query of a scope; "" for a level outside 0 to 3.
QString buildElementSyncQuery(int scopeId, int scopeLevel, const QString& elementTable, const QString& propsTable);
QString buildTsgSyncQuery(int scopeId, int scopeLevel, const QString& elementTable, const QString& propsTable);

// The circles one run drew on the error layer, by what they mark.
struct SyncCircles
{
    int inserted = 0;     // radius 10: rows without a block, their block inserted
    int notInserted = 0;  // radius 10: rows without a block whose block could not be inserted
    int renamed = 0;      // radius 10: blocks whose name differed from the row's
    int replaced = 0;     // radii 10 and 9: blocks of another definition, replaced
    int unknownType = 0;  // radius 10: rows of a type without a block, passed over
    int erased = 0;       // radius 10: blocks of rows another user deleted, erased
    int kept = 0;         // cross 5: blocks of rows not in the database, kept
};
// The closing line that says what the run's circles mark; empty when it drew none.
QString syncCirclesText(const SyncCircles& circles);

// True when a drawing is open; otherwise says so on the command line.
bool drawingIsOpenForSync();
