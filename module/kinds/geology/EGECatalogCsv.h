#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The exchange file of the EGE catalogue: UTF-8, ";" between cells, a cell
// quoted as RFC 4180 quotes it (core/CsvText.h: a text of several lines, a
// ";" or a quote), a header of column names, an empty cell for NULL.

struct EgeCsvImport
{
    enum Status { Done, NotUtf8, NoMetadata, NoCodeColumn };
    Status status = Done;
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;  // lines whose entry already held what they give
    int failed = 0;  // lines refused, by a cell or by the server
    QStringList faults;  // why, one a line: "Строка 3, столбец rho: «nan» — не число"
    // Why the server itself failed, stopping the import (the lines after it
    // not tried, counted in failed); empty when it did not.
    QString stopped;
};

// Updates the entry of each line's code (both sides trimmed) or inserts a new
// entry of the project. A file without a BOM must be valid UTF-8.
EgeCsvImport importEgeCatalogCsv(PGconn* conn, const QByteArray& bytes, int projectId);

struct EgeCsvExport
{
    enum Status { Done, NoMetadata, WriteFailed };
    Status status = Done;
    int lines = 0;
    QString reason;  // WriteFailed: the system's reason
};

// Writes the entries in the given order as one whole file (core/WholeFile.h):
// a stopped export leaves the path as it was.
EgeCsvExport exportEgeCatalogCsv(PGconn* conn, const QVector<int>& egeIds, const QString& path);
