/*
 * Writes profiles and their point rows to the database over the project's connection, and draws a
 * profile as a polyline. Insert and update follow the same path: open a transaction, run the
 * header statement, write the points, and commit as the last step. StoredProfileRecord::save first
 * asks storedInPosition which of the two applies.
 */
#include "projects/StoredProfile.h"

#include "NrxDbGate.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "elements/SqlTransaction.h"
#include "elements/SyncErrorMarks.h"

namespace {

PGconn* conn() { return projectContext().connection(); }

bool insertPointRows(const QString& table, const QString& values, QString* error)
{
    // The values text must hold at least one group, such as "(7,12,0.5000,3.2500)", or the
    // statement is not valid SQL; StoredProfile checks for points before it gets here.
    const sql::Result r =
        sql::exec(conn(), QStringLiteral("insert into %1(profile_id, element_id, param, dist) values ").arg(table) + values);
    if (!r.commandOk()) {
        *error = r.error();
        return false;
    }
    return true;
}

} // namespace

bool insertStoredProfile(const QString& insertSql, const QString& name, const QString& pointsTable,
                         const std::function<QString(int)>& pointValues, int* profileId, QString* error)
{
    SqlTransaction transaction(conn());
    if (!transaction.isOpen())
        return false;
    const sql::Result r = sql::execParams(conn(), insertSql, {name});
    // The insert must return a row, because the new id is taken from it; a plain insert without
    // "returning" ends here.
    if (!r.tuplesOk() || r.rows() == 0) {
        *error = r.error();
        return false;
    }
    const int id = r.toInt(0, 0, -1);
    // Its points refer to it (the profile table is the points table's name without "_points").
    sql::rowsAddedTo(conn(), QString(pointsTable).remove(QStringLiteral("_points")), 1);
    // The order matters: the point rows need the new id, and the commit runs only once they are
    // in. The caller's id is set after that, so a failed insert leaves it as it was.
    if (id == -1 || !insertPointRows(pointsTable, pointValues(id), error) || !transaction.commit())
        return false;
    *profileId = id;
    return true;
}

bool updateStoredProfile(const QString& updateSql, const QString& name, const QString& pointsTable,
                         const QString& pointValues, int profileId, QString* error)
{
    SqlTransaction transaction(conn());
    if (!transaction.isOpen())
        return false;
    const sql::Result r = sql::execParams(conn(), updateSql, {name});
    if (!r.commandOk()) {
        *error = r.error();
        return false;
    }
    // Old points go first, so a profile cut from ten points to six keeps none of the former ten.
    // The deletion shares the transaction with the new rows and takes effect only with the commit.
    const sql::Result cleared =
        sql::exec(conn(), QStringLiteral("delete from %1 where profile_id = %2").arg(pointsTable).arg(profileId));
    if (!cleared.commandOk()) {
        *error = cleared.error();
        return false;
    }
    return insertPointRows(pointsTable, pointValues, error) && transaction.commit();
}

bool StoredProfileRecord::remove()
{
    return sql::exec(conn(), QStringLiteral("delete from  %1 where profile_id = %2").arg(m_table).arg(profile_id))
        .commandOk();
}

RowsRead<bool> StoredProfileRecord::storedInPosition() const
{
    // No query is needed without a position. save() then turns to insert(), which refuses position
    // -1 itself.
    if (position_id == -1)
        return false;
    const sql::Result r = sql::exec(
        conn(), QStringLiteral("select profile_id from %1 where profile_id=%2 and position_id=%3")
                    .arg(m_table)
                    .arg(profile_id)
                    .arg(position_id));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    return r.rows() == 1 && r.toInt(0, 0, -1) == profile_id;
}

void drawProfileLine(const QString& layer, const QVector<QPointF>& vertices, int colour)
{
    if (!unlockExistingLayer(layer))
        return;
    auto* polyline = new NcDbPolyline(unsigned(vertices.size()));
    // The bulge of 0.0 makes each segment straight.
    for (int i = 0; i < vertices.size(); ++i)
        polyline->addVertexAt(unsigned(i), NcGePoint2d(vertices[i].x(), vertices[i].y()), 0.0);
    const std::wstring layerName = layer.toStdWString();
    polyline->setLayer(layerName.c_str());
    polyline->setColorIndex(colour);
    NcDbObjectId id;
    // Once appended, the polyline belongs to the drawing; it is deleted here only when that
    // failed.
    if (appendToModelSpace(polyline, id) != Nc::eOk)
        delete polyline;
}
