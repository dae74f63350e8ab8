#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// Project databases made by an older module lack what later versions rely on
// (a constraint, a row version, a table). Each such change is one step: a
// query that tells whether the database already has it and the statements
// that add it without losing a stored row. resources/database.sql creates new
// projects with every step already in place.
namespace schemaupgrade {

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

// Every step, oldest first.
const QVector<Step>& steps();

// The steps this database lacks; a query that fails counts its step as missing.
QVector<Step> missingSteps(PGconn* conn);

struct Outcome
{
    bool upToDate = false;      // every step is present (now or before)
    QStringList applied;        // descriptions of the steps added now
    QStringList missing;        // descriptions of the steps still missing
    QString error;              // the server's refusal when adding failed
};

// Adds the missing steps in one transaction. A user not allowed to change the
// schema (or any failure) leaves the database as it was and names what is
// missing in the outcome.
Outcome upgrade(PGconn* conn);

// The lines the project load prints for an outcome: nothing when nothing was
// missing; else what was added, or what is missing and how to bring the
// database up to date.
QString report(const Outcome& outcome);

} // namespace schemaupgrade
