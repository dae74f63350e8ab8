/*
 * Runs either a transaction of its own or a savepoint inside the caller's, chosen once in the
 * constructor; commit and rollback follow that choice. m_open ties the steps together: it is set
 * with holdConnection and cleared with releaseConnection, so one hold gets one release, and a
 * second commit or rollback does nothing.
 */
#include "elements/SqlTransaction.h"

#include "core/ConnectionHold.h"
#include "core/ServerRefusal.h"

SqlTransaction::SqlTransaction(PGconn* conn) : m_conn(conn)
{
    if (!m_conn)
        return;
    m_nested = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    sql::Result r = sql::exec(m_conn, m_nested ? QStringLiteral("SAVEPOINT velka_element") : QStringLiteral("BEGIN"));
    m_open = r.commandOk();
    if (m_open)
        holdConnection(m_conn);
    else
        m_failure = std::move(r);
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
    sql::Result r = sql::exec(m_conn, m_nested ? QStringLiteral("RELEASE SAVEPOINT velka_element") : QStringLiteral("COMMIT"));
    // A COMMIT of a failed transaction reports success but rolls back.
    if (r.commandOk() && QByteArray(PQcmdStatus(r.get())) != "ROLLBACK")
        return true;
    m_failure = std::move(r);
    return false;
}

ServerRefusal SqlTransaction::refusal() const
{
    if (!m_conn)
        return {QStringLiteral("нет соединения с базой данных"), true};
    return serverRefusal(m_conn, m_failure);
}

void SqlTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    releaseConnection(m_conn);
    if (m_nested) {
        // ROLLBACK TO undoes the work but leaves the savepoint defined; RELEASE then removes it
        // and the caller's transaction goes on.
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT velka_element"));
        sql::exec(m_conn, QStringLiteral("RELEASE SAVEPOINT velka_element"));
    } else {
        sql::exec(m_conn, QStringLiteral("ROLLBACK"));
    }
}
