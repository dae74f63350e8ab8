#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The steps of creating a project database on a server, kept apart from the
// wizard so that they can be run and tested on their own.
namespace projectCreation {

// Where the server is and who logs in.
struct ServerLogin
{
    QString host, port, user, password;
};

// A server message: UTF-8, or Windows-1251 when it is not valid UTF-8.
QString decodeServerText(const QByteArray& bytes);

// Opens a connection to a database of the server (the values travel as
// separate parameters, never as one spliced text). The caller finishes it.
PGconn* connectTo(const ServerLogin& login, const QString& database);

// Lowercase letters, digits and underscores, not starting with a digit, at most 63.
bool isValidDatabaseName(const QString& name);
extern const char* const kDatabaseNamePattern;
// The pattern in words, shown where the name is typed.
extern const char* const kDatabaseNameRule;

// What the connection test found.
struct TestOutcome
{
    bool ok = false;          // connected, superuser, PostGIS there, database name free
    bool serverOk = false;    // connected, superuser, PostGIS there (whatever the name)
    QStringList paragraphs;   // the test's output, one paragraph each
};
// Connects to the maintenance database and checks the user, PostGIS and the name.
TestOutcome testServer(const ServerLogin& login, const QString& database);

// CREATE DATABASE with the user as owner; names go in as quoted identifiers.
bool createDatabase(const ServerLogin& login, const QString& database, QString* error);
// DROP DATABASE, closing any session still in it: only for a database that
// the caller created itself and that nothing else uses yet.
bool dropDatabase(const ServerLogin& login, const QString& database, QString* error);
// Sends the whole script, unchanged, as one simple query in the new database.
bool runSchemaScript(const ServerLogin& login, const QString& database, const QString& scriptPath, QString* error);
// Writes spatial reference 9999 with the proj4 text (a parameter). False for an
// empty text or a failed statement.
bool storeProjectProjection(PGconn* conn, const QString& proj4);

// True when the folder exists or could be made (its parent must exist).
bool createFolder(const QString& path);

// The projection list: lines "name<TAB>proj4" or "name;proj4"; other lines are skipped.
QVector<QPair<QString, QString>> readProjectionList(const QString& path, bool* found = nullptr);

extern const char* const kDefaultProj4;

} // namespace projectCreation
