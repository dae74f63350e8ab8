#pragma once

#include <QString>

// The database password lives in libpq's own password file (PGPASSFILE, else
// ~/.pgpass, mode 0600), never in the project file. libpq reads it whenever a
// connection is opened without a password.
namespace pgpass {

// The file libpq reads.
QString filePath();

// Stores the password of host:port:database:user, replacing the line of the
// same four fields; an empty password removes that line. The file is written
// whole (temporary file and rename) with mode 0600. False when it cannot be
// written.
bool store(const QString& host, const QString& port, const QString& database, const QString& user,
           const QString& password);

// The password stored for exactly these four fields (no wildcards), or a null
// string.
QString lookup(const QString& host, const QString& port, const QString& database, const QString& user);

// A password stored for this user on this server for any database (the first
// such line), or a null string.
QString lookupOnServer(const QString& host, const QString& port, const QString& user);

} // namespace pgpass
