#pragma once

#include "core/SchemaUpgradeStep.h"

#include <QString>
#include <QStringList>

namespace schemaupgrade {

// The rights no user of a project holds, whichever door gives or mends them:
// the administration dialog takes them back from the user it gives rights to,
// the upgrade and every take-back from whoever an earlier version gave them
// to. Nothing that runs code as another (TRIGGER: a trigger runs as whoever
// writes the table, a server's own trigger function as surely as a user's),
// loses rows unlogged (TRUNCATE), makes objects of a user's own (CREATE on
// the database or in schema public, TEMPORARY), resets the row versions
// shared editing relies on (UPDATE of a sequence: setval) or writes the
// audit log and its switch. What stays is what the dialog gives: reading and
// writing the tables (REFERENCES too), taking sequences' values, calling the
// project's functions.
struct RightsTakenBack
{
    QStringList database;    // on the project's database
    QStringList schema;      // on schema public
    QStringList tables;      // on every table and view of public
    QStringList sequences;   // on every sequence of public
    // The audit log, its switch and their sequences keep only reading.
};
const RightsTakenBack& rightsTakenBack();

// The statements taking them back from one role (a quoted name) in a
// project database (a quoted name), for tables made later as well: on the
// project's sequences (quoted names joined by commas, empty when there are
// none), and on the audit's tables and sequences, which lose all but reading.
QStringList revokeRightsTakenBack(const QString& database, const QString& role, const QString& sequences,
                                  const QString& auditRelations);

// The step taking them back from every user and from PUBLIC (but the
// objects' owners and the administrators), whoever granted them, default
// rights for later tables included.
Step rightsTakenBackStep();

} // namespace schemaupgrade
