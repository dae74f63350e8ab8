/*
 * Stores a contour as one row with its line string plus a row per vertex, and reads it back. save
 * looks whether the row exists and goes on to update or insert; both run inside inTransaction and
 * share insertPoints. The outline is thus kept twice, the line string with three decimals and the
 * vertices with four, and both must be written together.
 */
#include "projects/ContourClass.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"

#include <QStringList>

namespace {

PGconn* conn()
{
    return projectContext().connection();
}

// Runs the steps between BEGIN and COMMIT; any failure rolls everything back.
template <typename Steps>
bool inTransaction(Steps steps)
{
    // The steps must use this same connection and must not call inTransaction again: PostgreSQL
    // does not nest BEGIN, and an inner commit would end the outer transaction.
    if (!sql::exec(conn(), QStringLiteral("begin")).commandOk())
        return false;
    if (steps() && sql::exec(conn(), QStringLiteral("commit")).commandOk())
        return true;
    sql::exec(conn(), QStringLiteral("rollback"));
    return false;
}

QString numberText(double v, int decimals)
{
    // QString::number writes a decimal point in every locale, as SQL and the line string need.
    return QString::number(v, 'f', decimals);
}

} // namespace

QString ContourClass::geometryText() const
{
    QStringList vertices;
    for (const ContourPoint& p : points)
        vertices << QStringLiteral("%1 %2").arg(numberText(p.x, 3), numberText(p.y, 3));
    // The rounded texts are compared, so a last vertex 0.0004 away from a first one at 0 already
    // counts as closed. The points (0,0), (5,0), (5,5) give four vertices, the last again "0.000
    // 0.000".
    if (!vertices.isEmpty() && vertices.last() != vertices.first())
        vertices << vertices.first();
    return QStringLiteral("LINESTRING(%1)").arg(vertices.join(QLatin1Char(',')));
}

RowsRead<bool> ContourClass::read()
{
    if (contour_id == -1)
        return false;
    const sql::Result header = sql::exec(conn(),
        QStringLiteral("select contour_id,position_id,contour_name from contours where contour_id=%1 ").arg(contour_id));
    if (!header.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), header);
    if (header.rows() == 0)
        return false;
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select point_id, x, y, param, dist from contours_points where contour_id = %1 order by param ")
            .arg(contour_id));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    // The members change only now that both queries have answered, so a refusal of the second
    // cannot leave a new name with old points.
    position_id = header.toInt(0, 1);
    name = header.text(0, 2);
    points.clear();
    for (int i = 0; i < r.rows(); ++i) {
        ContourPoint p;
        p.point_id = r.toInt(i, 0);
        p.x = r.toDouble(i, 1);
        p.y = r.toDouble(i, 2);
        p.param = r.toDouble(i, 3);
        p.dist = r.toDouble(i, 4);
        p.stored = true;
        points.append(p);
    }
    // A row without points still sets name and position_id, but leaves both flags false, which
    // keeps createPolyline from drawing it.
    loaded = hasGeometry = !points.isEmpty();
    return loaded;
}

// Needs at least one point, as a VALUES list without rows is a syntax error; insert and update
// check this first. The database gives the point_id.
static bool insertPoints(int contourId, const QVector<ContourPoint>& points)
{
    QStringList rows;
    for (const ContourPoint& p : points)
        rows << QStringLiteral("('%1','%2','%3','%4','%5')")
                    .arg(QString::number(contourId), numberText(p.x, 4), numberText(p.y, 4),
                         numberText(p.param, 4), numberText(p.dist, 4));
    return sql::exec(conn(), QStringLiteral("insert into contours_points(contour_id, x, y, param, dist) values ")
                                 + rows.join(QLatin1Char(',')))
        .commandOk();
}

bool ContourClass::insert()
{
    if (position_id == -1 || points.isEmpty())
        return false;
    int newId = -1;
    const bool ok = inTransaction([&] {
        const sql::Result r = sql::execParams(conn(),
            QStringLiteral("insert into contours (position_id,contour_name,geom) values ($1,$2, ST_GeomFromText($3,9999)) "
                           "returning contour_id"),
            {QString::number(position_id), name, geometryText()});
        if (!r.tuplesOk() || r.rows() == 0)
            return false;
        newId = r.toInt(0, 0);
        sql::rowsAddedTo(conn(), QStringLiteral("contours"), 1);
        return insertPoints(newId, points);
    });
    // The new id is taken over after the commit only, so a rolled back insert leaves contour_id as
    // it was.
    if (ok)
        contour_id = newId;
    return ok;
}

RowsRead<QString> ContourClass::readSameStoredContour() const
{
    // The contour's own row is left out, and of several equal outlines the one with the lowest id
    // is named. The comparison uses the outline as rounded by geometryText.
    const sql::Result r = sql::execParams(
        conn(),
        QStringLiteral("select contour_name from contours where position_id = $1 and contour_id <> $2 "
                       "and ST_Equals(geom, ST_GeomFromText($3, 9999)) order by contour_id limit 1"),
        {QString::number(position_id), QString::number(contour_id), geometryText()});
    if (!r.tuplesOk())
        return RowsRead<QString>::refusedBy(conn(), r);
    return r.rows() > 0 ? r.text(0, 0) : QString();
}

bool ContourClass::update()
{
    if (points.isEmpty())
        return false;
    return inTransaction([&] {
        // The parameters go by number, not by place in the text: $3 is the id and $4 the outline.
        const sql::Result r = sql::execParams(conn(),
            QStringLiteral("update contours set (position_id,contour_name, geom) = ($1,$2, ST_GeomFromText($4,9999)) "
                           "where contour_id=$3"),
            {QString::number(position_id), name, QString::number(contour_id), geometryText()});
        if (!r.commandOk())
            return false;
        // The vertices are replaced as a whole, so their stored rows are new ones and the point_id
        // values in points are not renewed.
        if (!sql::exec(conn(), QStringLiteral("delete from contours_points where contour_id = %1").arg(contour_id)).commandOk())
            return false;
        return insertPoints(contour_id, points);
    });
}

bool ContourClass::remove()
{
    // The object keeps its id and points after the row is gone.
    return sql::exec(conn(), QStringLiteral("delete from  contours where contour_id = %1").arg(contour_id)).commandOk();
}

RowsRead<bool> ContourClass::readExistsForPosition() const
{
    if (position_id == -1)
        return false;
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select contour_id from contours where contour_id=%1 and position_id=%2")
            .arg(QString::number(contour_id), QString::number(position_id)));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    return r.rows() == 1 && r.toInt(0, 0, -1) == contour_id;
}

bool ContourClass::save()
{
    const RowsRead<bool> exists = readExistsForPosition();
    // This tests whether the look was answered, not what it answered; taking a refusal for "no
    // such row" would insert a duplicate.
    if (!exists)
        return false;
    // A contour moved to another position_id is not found under it, so it is inserted as a new row
    // with a new id.
    return *exists ? update() : insert();
}
