#pragma once

#include "core/Sql.h"

#include <QString>
#include <libpq-fe.h>

// Why a connection to a project database failed, in words a user can act on:
// a wrong password, no server at that address and port, no such database or
// user, no right to connect. The password file holds one password per
// database, so for a database that is gone libpq finds none and says only that
// no password was supplied; then the server is asked (with the password stored
// for the same user on another of its databases) whether the database still
// exists. Only a failure not recognised carries libpq's or the server's own
// text, as details for the administrator; the connection string never shows.
QString connectionFailureText(PGconn* failed, const QString& host, const QString& port, const QString& database,
                              const QString& user, const QString& password);
// The same for a connection that took TLS settings of its own (the
// administration dialog's), not the open project's.
QString connectionFailureText(PGconn* failed, const sql::ConnectionSecurity& security, const QString& host,
                              const QString& port, const QString& database, const QString& user,
                              const QString& password);

// Which server, database (left out when empty) and user a connection goes to,
// for the user to read (the connection string itself is never shown).
QString connectionTargetText(const QString& host, const QString& port, const QString& database, const QString& user);
