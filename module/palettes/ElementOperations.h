#pragma once

#include "core/Sql.h"

#include <QString>
#include <QStringList>
#include <libpq-fe.h>

// The element statements of the element list. The table must be one of the
// seven element tables (anything else is refused without a statement); names
// and ids go in as parameters.

// The seven element tables, RP first.
const QStringList& elementTableNames();
bool isElementTable(const QString& table);

// True when the statement ran, also when no row matched. A refusal leaves
// the server's result in refused.
bool deleteElement(PGconn* conn, int elementId, const QString& table, sql::Result* refused = nullptr);
// True when a row was changed.
bool updateElementType(PGconn* conn, int elementId, const QString& table, const QString& typeId);
bool updateElementState(PGconn* conn, int elementId, const QString& table, const QString& stateId);
bool updateElementPosition(PGconn* conn, int elementId, const QString& table, int positionId);
// True when an element of that table has the name in the position (a failed query: false).
bool elementNameExistsInPosition(PGconn* conn, const QString& name, const QString& table, int positionId);
