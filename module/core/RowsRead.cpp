/*
 * Runs a query directly or, inside a transaction that is still usable, between a savepoint and its
 * release.
 */
#include "core/RowsRead.h"

#include "core/Sql.h"

#include <libpq-fe.h>

namespace sql {

Result execKeepingTransaction(PGconn* conn, const QString& query, const QVector<QVariant>& params)
{
    // SAVEPOINT is an error outside a transaction block and in one that has already failed.
    if (!conn || PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return execParams(conn, query, params);
    exec(conn, QStringLiteral("SAVEPOINT velka_read"));
    Result r = execParams(conn, query, params);
    // ROLLBACK TO leaves the savepoint itself in place, so it is released as well.
    exec(conn, r.tuplesOk() ? QStringLiteral("RELEASE SAVEPOINT velka_read")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT velka_read; RELEASE SAVEPOINT velka_read"));
    return r;
}

} // namespace sql
