#pragma once

#include <QString>
#include <libpq-fe.h>

namespace sql {

// Call after a session added rows to a table whose rows other rows of the same
// session refer to (elements and their props, a contour and its points...).
//
// The server checks every row of the referring table by a lookup of its
// parent row that it plans once per session and keeps. Planned while the
// parent table held a page or two (a new project; an import whose first
// statement was ended after a hundred rows by a question), the kept plan
// reads the whole table for every row checked later: every statement slower
// than the one before, the rows of an import costing the square of their
// number. So, each time the rows the session added to the table have doubled,
// the session's kept plans are dropped ("DISCARD PLANS": any role may, inside
// a transaction too) and planned again at their next use, at the table's size
// then; only until the session has added a few thousand rows to it (plans
// made at that size look rows up by key and stay right as it grows): a few
// times a session. The connection must be idle (no statement in flight); a
// refusal shows in the caller's next statement.
void rowsAddedTo(PGconn* conn, const QString& table, long long rows);

} // namespace sql
