#include "elements/ElementRowLocks.h"

sql::Result lockElementRowsInIdOrder(PGconn* conn, const QString& table, const QVector<int>& ids)
{
    return sql::execParams(
        conn,
        QStringLiteral("SELECT element_id FROM %1 WHERE element_id = ANY($1::integer[]) ORDER BY element_id FOR UPDATE")
            .arg(sql::identifier(conn, table)),
        {sql::integerArray(ids)});
}
