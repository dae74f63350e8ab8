#pragma once

#include "core/Sql.h"
#include "elements/ElementKey.h"

#include <QString>
#include <QStringList>
#include <libpq-fe.h>

// The element statements of the element list. An element is its key: the
// key's table must be one of the seven element tables (anything else is
// refused without a statement); names and ids go in as parameters.

// The seven element tables, RP first.
const QStringList& elementTableNames();
bool isElementTable(const QString& table);

// True when the statement ran, also when no row matched. A refusal leaves
// the server's result in refused.
bool deleteElement(PGconn* conn, const ElementKey& element, sql::Result* refused = nullptr);
// True when a row was changed.
bool updateElementType(PGconn* conn, const ElementKey& element, const QString& typeId);
bool updateElementState(PGconn* conn, const ElementKey& element, const QString& stateId);
bool updateElementPosition(PGconn* conn, const ElementKey& element, int positionId);
// True when an element of that table has the name in the position (a failed query: false).
bool elementNameExistsInPosition(PGconn* conn, const QString& name, const QString& table, int positionId);
