#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>

class Base64Values;

// The rows of a query as JSON objects, one member per result column, each
// value by the export's value encoding; with `bytes`, the values of binary
// columns are references to their bytes kept there instead of base64 text.
// A failed query prints "Ошибка выполнения SQL: …" and gives an empty array.
QJsonArray queryToJsonArray(PGconn* conn, const QString& statement, const QVector<QVariant>& params = {},
                            Base64Values* bytes = nullptr);

// The export document of one cycle: the project's tree with its elements and
// their sheets, the cycles, the states and the stored drawing lines. With
// `bytes`, the element files and sheet photographs are references to their
// bytes kept there, written as base64 by JsonIndentedWriter.
QJsonObject buildExportDocument(PGconn* conn, int projectId, int cycleId, bool analyticOnly,
                                Base64Values* bytes = nullptr);

// Builds the document, writes its indented text (as QJsonDocument writes it)
// gzip-compressed to exportFileName(path) as the text is made, and prints the
// outcome; true when the file was written.
bool exportInspections(PGconn* conn, int projectId, int cycleId, bool analyticOnly, const QString& path);

// The command VELKA_EXPORT_INSPECTIONS.
void cmdExportInspections();
