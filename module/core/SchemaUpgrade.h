#pragma once

#include "core/SchemaUpgradeStep.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// Project databases made by an older module lack what later versions rely on
// (a constraint, a row version, a table). Each such change is one step
// (core/SchemaUpgradeStep.h) in a file of its own, which writes only its
// description, its check and its statements; what runs them, in one
// transaction, and reports the outcome is here. resources/database.sql
// creates new projects with every step already in place.
namespace schemaupgrade {

// Every step, oldest first.
const QVector<Step>& steps();

// Whether the database has the step; a query that fails answers no.
bool isPresent(PGconn* conn, const Step& step);

// The steps this database lacks.
QVector<Step> missingSteps(PGconn* conn);

// Who loads the project, which decides who the steps he could not add wait for.
enum class Loader {
    Administrator,  // a superuser: adds every step, or is told why not
    ProjectOwner,   // may pass on his rights (the database's owner in earlier versions)
    User            // a writer or a reader
};

struct Outcome
{
    Loader loader = Loader::Administrator;
    bool upToDate = false;      // every step is present (now or before)
    QStringList applied;        // descriptions of the steps added now
    QStringList missing;        // descriptions of the steps still missing
    QString error;              // the server's refusal when adding failed
    // What a step added now removed or moved, by its description (the
    // triggers and schemas of users, each named).
    QMap<QString, QString> details;
    // The missing steps wait for the administrator of the server, not for the owner.
    bool administratorOnly = false;
    // The missing steps wait for other sessions that kept the project's tables.
    bool busy = false;
    // A step met another session in a deadlock (the server's own vacuum of a
    // table among them) and was taken back.
    bool deadlocked = false;
};

// Adds the missing steps in one transaction, each counted as added only when
// the database then has it. What a user is not allowed to add (or what
// fails) is left as it was and named as missing in the outcome. A user who is
// not the administrator adds only what leaves nothing of his own in the
// database (a table, a function): what he owns he could change, and it would
// run as everyone who writes the project.
Outcome upgrade(PGconn* conn);

// What a project database is taken back with, whatever door takes it back
// (the administrator's load, the administration dialog, the upgrade): the
// database and schema public for the administrator, with no session setting
// its former owner left; only the project's users connecting; no schema of a
// user's; no right given to every user of the server (PUBLIC), default
// rights included. Every step is one of steps().
const QVector<Step>& takeBackSteps();
Outcome takeBack(PGconn* conn);

// The lines the project load prints for an outcome: nothing when nothing was
// missing; else what was added, or what is missing and how to bring the
// database up to date.
QString report(const Outcome& outcome);

} // namespace schemaupgrade
