#pragma once

#include "core/Sql.h"

#include <QString>
#include <QVector>
#include <libpq-fe.h>

// Locks rows of an element table FOR UPDATE until the end of the transaction,
// in element_id order whatever order the ids come in. Every writer that holds
// several element rows at once takes them this way: two writers of
// overlapping rows then wait for each other instead of deadlocking. The
// result is the statement's (the ids of the rows found).
sql::Result lockElementRowsInIdOrder(PGconn* conn, const QString& table, const QVector<int>& ids);
