#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

class ProjectContext;
class QWidget;

// Backup of the project database with PostgreSQL's pg_dump, run as a child
// process: plain SQL with INSERT statements, written to the chosen file only
// when the dump succeeds.

struct PgDumpConnection
{
    QString host, port, user, password, database;
    // What the copy leaves out (backupScope): schemas, and when it leaves out
    // an extension, the extensions it keeps; both empty: the whole database.
    QStringList schemasLeftOut, extensionsKept;
};

PgDumpConnection pgDumpConnectionOf(const ProjectContext& context);

// -h host -p port -U user --inserts --no-privileges --no-owner
// --lock-wait-timeout=<the bound of one statement's wait of the module's
// sessions, sql::lockWaitMs()>ms --dbname=dbname='...': the database name travels quoted inside a connection
// string, so that neither a leading "-" nor a "key=value" in it can be read as
// anything but the name. A backup names no role: it restores on any server,
// whoever was deleted since, and gives nobody a right in the copy. Each
// schema left out is an --exclude-schema, each extension kept an
// --extension, their names quoted as pg_dump's patterns take a name as it
// stands; every value is an argument of its own, never read by a shell.
QStringList pgDumpArguments(const PgDumpConnection& connection);

// What a backup of the project holds: schema public (the project), the
// server's, the schemas the administrators' extensions live in and those the
// administrators made. A user's schema, and one the upgrade moved what a user
// made to ("public_of_<user>", "<schema>_of_<user>"), are left out: restored by the administrator, a function of theirs would be his
// (SECURITY DEFINER: run with his rights by whoever calls it) and their
// tables' triggers would run as him while the rows are restored, so they are
// left out, and so is an extension a user made. Fills the connection's
// schemasLeftOut and extensionsKept (none without a connection); false with
// why in `error`, in the system's words, when the server does not answer.
bool backupScope(PGconn* conn, PgDumpConnection* connection, QString* error);

// The host's environment with PGPASSWORD set (also when the password is empty).
QProcessEnvironment pgDumpEnvironment(const QString& password);

// The programs to try, in order: the one remembered from the last successful
// backup, "pg_dump" from the program search path, then the pg_dump of every
// installed PostgreSQL version, newest first.
QStringList pgDumpCandidates();
// Where the user is sent to look for pg_dump when no candidate worked.
QString pgDumpSearchFolder();

enum class PgDumpStatus { NotStarted, Succeeded, Failed, Cancelled, WriteFailed };

struct PgDumpResult
{
    PgDumpStatus status = PgDumpStatus::NotStarted;
    int exitCode = -1;
    QByteArray errorOutput;  // pg_dump's standard error
    QString writeError;      // why the file could not be written
};

// What every backup ends with: the triggers pg_dump leaves out (those of
// tables that belong to an extension, the audit trigger of PostGIS's
// spatial_ref_sys, with schema-qualified names), the project's functions that
// nobody but their owner may call, and the rights every user of the server
// (PUBLIC) would have in the restored database taken back (connecting,
// temporary tables, creating large objects): until the administrator gives
// rights, only administrators connect to the copy. Empty without a
// connection; empty with why in `error`, in the system's words, when the
// server does not answer (a lost connection among them): a copy without it
// would restore with rights the project did not give.
QByteArray backupTrailer(PGconn* conn, QString* error);

// The tables and sequences of the database that the session's user may not
// read, joined by ", " (empty when he may read all), of what a backup holds
// (backupScope): pg_dump would stop at the first of them. Empty with why in `error` when the server does not answer.
QString unreadableForBackup(PGconn* conn, QString* error);

// One run of a program as pg_dump into filePath, followed by trailer. The file
// is readable by its owner only. A cancellable progress dialog (parented to
// progressParent) shows while it runs; a run that fails, is cancelled or
// cannot be written leaves no file behind (an existing file at that path
// stays as it was).
PgDumpResult dumpDatabase(const QString& program, const PgDumpConnection& connection,
                          const QString& filePath, QWidget* progressParent,
                          const QByteArray& trailer = QByteArray());

// Tries the programs in order until one attempt is final; when none is, asks
// the user for the program and tries that one once.
void backupWithPrograms(const QString& filePath, QWidget* parent, const QStringList& programs);

// One attempt with message boxes parented to parent. True when the attempt is
// final (success, a reported failure, a cancellation); false when the next
// program should be tried (it did not start, or does not fit the server).
bool runPgDump(const QString& filePath, QWidget* parent, const QString& program);
