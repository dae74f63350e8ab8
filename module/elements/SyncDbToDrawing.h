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

// True when a drawing is open; otherwise says so on the command line.
bool drawingIsOpenForSync();
