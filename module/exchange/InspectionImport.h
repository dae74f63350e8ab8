#pragma once

#include <QJsonObject>
#include <QString>
#include <libpq-fe.h>

struct InspectionImportResult {
    int written = 0;
    int failed = 0;
    int repeated = 0;  // records that repeat one written before them, passed over
    bool committed = false;
    // Why the server itself failed, in words, stopping the import with nothing
    // written; empty when it did not.
    QString stopped;
};

// The line that ends a committed import: how many records were written and
// how many were not, never success when none was.
QString inspectionImportOutcome(const InspectionImportResult& result);

// Writes the groups of an import document into the inspection tables for the
// cycle, printing each group, failure and photograph on the command line.
// Runs in one transaction with a savepoint around each record: its row, its
// well update and its photograph land together or not at all, and a record
// refused is named by its group, its number in the group and its element_id,
// with the field and value at fault. Prints the final count after the
// commit, or why nothing was saved.
InspectionImportResult importInspectionDocument(PGconn* conn, const QJsonObject& root, int cycleId);

// Reads an import file (gzip by its suffix, plain otherwise), parses it and
// imports it; prints the file's failure and writes nothing when it cannot be
// read or is no JSON object.
InspectionImportResult importInspectionFile(PGconn* conn, const QString& path, int cycleId);

// The command VELKA_IMPORT_INSPECTIONS.
void cmdImportInspections();
