/*
 * Looks positions up by name and inserts new ones, both through one name-to-id cache, so a name
 * once answered costs no second query. A missing position is cached as -1, while a refused read is
 * not cached and is asked again next time.
 */
#include "exchange/PositionNames.h"

#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "elements/ElementRecord.h"
#include "elements/SqlTransaction.h"

RowsRead<int> PositionNames::idOf(const QString& name)
{
    const auto known = m_ids.constFind(name);
    if (known != m_ids.constEnd())
        return *known;
    const sql::Result r = sql::execParams(m_conn, QStringLiteral("select position_id from positions where position=$1"), {name});
    if (!r.tuplesOk())
        return RowsRead<int>::refusedBy(m_conn, r);
    const int id = r.rows() > 0 ? r.toInt(0, 0, -1) : -1;
    m_ids.insert(name, id);
    return id;
}

QString PositionNames::sharedName(const QString& name) const
{
    const auto known = m_ids.constFind(name);
    return known != m_ids.constEnd() ? known.key() : name;
}

bool PositionNames::create(const QString& name, int subobjectId, int* id, QString* error)
{
    SqlTransaction unit(m_conn);
    const sql::Result r = sql::execParams(
        m_conn,
        QStringLiteral("insert into positions (position,subobject_id,appearence) values($1, $2, "
                       "(select max(appearence) + 1 from positions))returning position_id"),
        {name, subobjectId});
    int created = -1;
    // Nothing is kept until the commit has succeeded: a failure at any of these steps leaves `*id`
    // and the cache unchanged.
    if (!r.tuplesOk() || r.rows() < 1 || !parseElementIdText(r.text(0, 0), &created) || !unit.commit()) {
        *error = r.ok() ? sql::connectionError(m_conn) : r.error();
        return false;
    }
    // The elements written next refer to it.
    sql::rowsAddedTo(m_conn, QStringLiteral("positions"), 1);
    // Replaces the -1 an earlier idOf may have cached for this name.
    m_ids.insert(name, created);
    *id = created;
    return true;
}
