#pragma once

#include <QString>

namespace schemaupgrade {

// One change an older project database may lack (a constraint, a row version,
// a table), kept in a file of its own: what it brings, the question whether
// the database has it, and the statements that add it without losing a
// stored row.
struct Step
{
    // What the step brings, as the user reads it ("одна сохраненная
    // копия чертежа на позицию").
    QString description;
    // A query answering one row with true when the database has the step.
    QString presentQuery;
    // The statements that add it; they run in one transaction with the
    // other missing steps.
    QString statements;
    // A query answering one text naming what the statements are about to
    // change (what they remove or move), asked just before they run; empty
    // when the description says it all.
    QString detailQuery = QString();
};

// A step from the texts its file writes: its description (UTF-8), its check
// and its statements.
inline Step textStep(const char* description, const QString& presentQuery, const QString& statements)
{
    return {QString::fromUtf8(description), presentQuery, statements};
}

// The opening of a check that asks first whether a table has a column.
inline QString columnPresent(const char* table, const char* column)
{
    return QStringLiteral("\nSELECT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute\n"
                          "                WHERE attrelid = '%1'::pg_catalog.regclass AND attname = '%2'\n"
                          "                  AND NOT attisdropped)")
        .arg(QLatin1String(table), QLatin1String(column));
}

} // namespace schemaupgrade
