#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>

// The rows of a query as JSON objects, one member per result column, each
// value by the export's value encoding. A failed query prints
// "Ошибка выполнения SQL: …" and gives an empty array.
QJsonArray queryToJsonArray(PGconn* conn, const QString& statement, const QVector<QVariant>& params = {});

// The export document of one cycle: the project's tree with its elements and
// their sheets, the cycles, the states and the stored drawing lines.
QJsonObject buildExportDocument(PGconn* conn, int projectId, int cycleId, bool analyticOnly);

// Builds the document, writes it gzip-compressed to exportFileName(path) and
// prints the outcome; true when the file was written.
bool exportInspections(PGconn* conn, int projectId, int cycleId, bool analyticOnly, const QString& path);

// The command VELKA_EXPORT_INSPECTIONS.
void cmdExportInspections();
