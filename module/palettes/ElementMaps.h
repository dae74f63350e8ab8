#pragma once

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

// Fills the map from a two-column query (key, value). A query that succeeds
// empties the map first; one that fails leaves it as it was and returns false.
bool loadStringMap(PGconn* conn, const QString& query, StringMap& map);
