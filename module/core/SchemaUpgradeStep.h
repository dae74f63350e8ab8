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
};

// A step from the texts its file writes, in UTF-8: the description, the query
// and the statements as they stand.
inline Step textStep(const char* description, const char* presentQuery, const char* statements)
{
    return {QString::fromUtf8(description), QString::fromUtf8(presentQuery), QString::fromUtf8(statements)};
}

// The same with statements put together from pieces other steps share.
inline Step textStep(const char* description, const char* presentQuery, const QString& statements)
{
    return {QString::fromUtf8(description), QString::fromUtf8(presentQuery), statements};
}

} // namespace schemaupgrade
