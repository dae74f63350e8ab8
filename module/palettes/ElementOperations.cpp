/*
 * Runs the delete, update and name-lookup statements for single elements over a libpq connection.
 * PostgreSQL takes no parameter for a table name, so the name is put into the statement's text,
 * and each of these functions first checks it against the fixed list through isElementTable.
 */
#include "palettes/ElementOperations.h"

#include "core/Sql.h"

namespace {

// PQcmdTuples gives the count as text: "1" after one changed row, "0" when no row matched, which
// makes the result false although the statement ran.
bool changedRows(const sql::Result& res) { return res.commandOk() && QByteArray(PQcmdTuples(res.get())).toInt() > 0; }

} // namespace

const QStringList& elementTableNames()
{
    // Built once and kept for the program's life, so the returned reference stays valid.
    static const QStringList tables = {
        QStringLiteral("rp_elements"), QStringLiteral("dm_elements"), QStringLiteral("ts_elements"),
        QStringLiteral("tss_elements"), QStringLiteral("ggs_elements"), QStringLiteral("tsg_elements"),
        QStringLiteral("igs_elements")};
    return tables;
}

bool isElementTable(const QString& table) { return elementTableNames().contains(table); }

bool deleteElement(PGconn* conn, const ElementKey& element, sql::Result* refused)
{
    if (!conn || !isElementTable(element.table))
        return false;
    sql::Result r =
        sql::execParams(conn, QStringLiteral("delete from %1 where element_id=$1").arg(element.table), {element.id});
    if (r.commandOk())
        return true;
    // Filled only when the server was asked; after a null connection or an unknown table it is
    // left as the caller passed it.
    if (refused)
        *refused = std::move(r);
    return false;
}

bool updateElementType(PGconn* conn, const ElementKey& element, const QString& typeId)
{
    if (!conn || !isElementTable(element.table))
        return false;
    return changedRows(sql::execParams(
        conn, QStringLiteral("update %1 set type_id=$1 where element_id=$2").arg(element.table), {typeId, element.id}));
}

bool updateElementState(PGconn* conn, const ElementKey& element, const QString& stateId)
{
    if (!conn || !isElementTable(element.table))
        return false;
    return changedRows(sql::execParams(
        conn, QStringLiteral("update %1 set state_id=$1 where element_id=$2").arg(element.table), {stateId, element.id}));
}

bool updateElementPosition(PGconn* conn, const ElementKey& element, int positionId)
{
    if (!conn || !isElementTable(element.table))
        return false;
    return changedRows(sql::execParams(conn,
                                       QStringLiteral("update %1 set position_id=$1 where element_id = $2").arg(element.table),
                                       {positionId, element.id}));
}

bool elementNameExistsInPosition(PGconn* conn, const QString& name, const QString& table, int positionId)
{
    if (!conn || !isElementTable(table))
        return false;
    // Looks in this one table only; the same name in another element table does not count.
    const sql::Result res = sql::execParams(
        conn, QStringLiteral("select element_id from %1 where position_id=$1 and element_name=$2 ").arg(table),
        {positionId, name});
    return res.tuplesOk() && res.rows() > 0;
}
