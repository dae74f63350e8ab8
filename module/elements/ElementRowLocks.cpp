#include "elements/ElementRowLocks.h"

#include "core/SqlBinaryArray.h"

sql::Result lockElementRowsInIdOrder(PGconn* conn, const QString& table, const QVector<int>& ids)
{
    // In binary: the server reads the ids as they are instead of parsing their
    // texts (100,000 of them took it tens of milliseconds).
    sql::BinaryArray sent(sql::BinaryArray::Integer, ids.size());
    for (const int id : ids)
        sent.add(qint32(id));
    return sql::execParams(
        conn,
        QStringLiteral("SELECT element_id FROM %1 WHERE element_id = ANY($1::integer[]) ORDER BY element_id FOR UPDATE")
            .arg(sql::identifier(conn, table)),
        {sent.bytes()});
}
