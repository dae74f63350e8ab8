#include "elements/SqlTransaction.h"

#include "core/ConnectionHold.h"
#include "core/Sql.h"

SqlTransaction::SqlTransaction(PGconn* conn) : m_conn(conn)
{
    if (!m_conn)
        return;
    m_nested = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    const sql::Result r = sql::exec(m_conn, m_nested ? QStringLiteral("SAVEPOINT velka_element") : QStringLiteral("BEGIN"));
    m_open = r.commandOk();
    if (m_open)
        holdConnection(m_conn);
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        rollback();
}

bool SqlTransaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    releaseConnection(m_conn);
    const sql::Result r = sql::exec(m_conn, m_nested ? QStringLiteral("RELEASE SAVEPOINT velka_element") : QStringLiteral("COMMIT"));
    // A COMMIT of a failed transaction reports success but rolls back.
    return r.commandOk() && QByteArray(PQcmdStatus(r.get())) != "ROLLBACK";
}

void SqlTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    releaseConnection(m_conn);
    if (m_nested) {
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT velka_element"));
        sql::exec(m_conn, QStringLiteral("RELEASE SAVEPOINT velka_element"));
    } else {
        sql::exec(m_conn, QStringLiteral("ROLLBACK"));
    }
}
