#pragma once

#include "core/RowsRead.h"
#include "core/Sql.h"

#include <libpq-fe.h>

// Groups the statements that write one element so that they land together or
// not at all. Inside a transaction the caller already runs, a savepoint does
// the same job without ending the caller's transaction. Without commit() the
// work is rolled back when the object goes.
class SqlTransaction
{
public:
    explicit SqlTransaction(PGconn* conn);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // False when the transaction could not be started: write nothing then.
    bool isOpen() const { return m_open; }
    bool commit();
    void rollback();
    // Why the transaction could not begin or commit, in words, as
    // serverRefusal says the statement's refusal: a lost connection only when
    // the connection is gone; a lock wait, a serialization failure or a
    // refused statement before the commit named as such.
    ServerRefusal refusal() const;

private:
    PGconn* m_conn;
    sql::Result m_failure;
    bool m_nested = false;
    bool m_open = false;
};
