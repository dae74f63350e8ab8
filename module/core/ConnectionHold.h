#pragma once

#include <libpq-fe.h>

// A write that began a transaction on a connection holds that connection
// until it commits or rolls back. The project's connection is never reopened
// under a held session: had it been, the rest of the write would run on a
// fresh session, outside the transaction it began, and land row by row.
// Holds nest; each holdConnection is matched by one releaseConnection.
void holdConnection(PGconn* conn);
void releaseConnection(PGconn* conn);
bool connectionHeld(PGconn* conn);
