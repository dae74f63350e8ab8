#pragma once

#include <QString>
#include <libpq-fe.h>

// Why a connection to a project database failed, in words a user can act on.
// The password file holds one password per database, so for a database that
// is gone libpq finds none and says only that no password was supplied. Then
// the server is asked (with the password stored for the same user on another
// of its databases) whether the database still exists; when it does not, the
// text says so. Otherwise it is libpq's or the server's own message.
QString connectionFailureText(PGconn* failed, const QString& host, const QString& port, const QString& database,
                              const QString& user, const QString& password);
