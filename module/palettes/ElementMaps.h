#pragma once

#include "core/RowsRead.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <libpq-fe.h>

// The choices of the element list's cell editors: type or state id -> name
// (keys ordered by UTF-16 code units) and position id -> name.
using StringMap = QMap<QString, QString>;
using ComboData = QMap<int, QString>;

// Registers the two under the names "StringMap" and "ComboData" (once, before first use).
void registerElementMapTypes();

// The map of a two-column query (key, value), or why the server refused it
// (naming who holds the table): a refusal never passes for no names.
RowsRead<StringMap> readStringMap(PGconn* conn, const QString& query);
