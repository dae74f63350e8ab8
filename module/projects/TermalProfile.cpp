/*
 * Reads a temperature profile from the database, builds the statements that insert or update its
 * header and line geometry, and turns its points into a polyline. read() runs both selects before
 * it touches a member, so a refused statement leaves the profile unchanged. The insert and update
 * texts share headerValues(), whose order has to match the column list in both.
 */
#include "projects/TermalProfile.h"

#include "NrxDbGate.h"
#include "core/MapDrawing.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"

namespace {

// Registered while statics are initialised, so that queued signals can carry the pointer by its
// type name.
const int registeredTermalPointer = qRegisterMetaType<TermalProfileClass*>("TermalProfileClass*");

PGconn* conn() { return projectContext().connection(); }

// QString::number ignores the user's locale, so the decimal separator is a point, as SQL expects:
// 12.5 gives "12.5000".
QString fixed4(double v) { return QString::number(v, 'f', 4); }

NcDbPolyline* polylineThrough(const QVector<TermalProfilePoint>& points)
{
    auto* polyline = new NcDbPolyline(unsigned(points.size()));
    // The 0.0 is the bulge, which makes each segment straight; z is dropped because the vertices
    // are 2D.
    for (int i = 0; i < points.size(); ++i)
        polyline->addVertexAt(unsigned(i), NcGePoint2d(points[i].x, points[i].y), 0.0);
    return polyline;
}

} // namespace

TermalProfileClass::TermalProfileClass() : StoredProfile(QStringLiteral("termal_profiles"), 1) {}

void copyTermalProfilePoints(TermalProfileClass* profile, const QVector<TermalProfilePoint>& points)
{
    if (profile)
        profile->points = points;
}

RowsRead<bool> TermalProfileClass::read()
{
    if (profile_id == -1)
        return false;
    const sql::Result header = sql::exec(
        conn(), QStringLiteral("select profile_id,position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                               "byelevation,tofooter from termal_profiles where profile_id=%1 ")
                    .arg(profile_id));
    if (!header.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), header);
    if (header.rows() == 0)
        return false;
    // The left join on ts_elements keeps a point even when its element has no row there.
    const sql::Result r = sql::exec(
        conn(), QStringLiteral("select element_id, element_name, x, y, z, h, param, dist from termal_profiles_points "
                               "left join termal_profiles using(profile_id) left join ts_elements using(element_id) "
                               "where profile_id = %1 order by param ")
                    .arg(profile_id));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    // Both results are in hand from here on, so header and points change together.
    position_id = header.toInt(0, 1, -1);
    name = header.text(0, 2);
    origin = NcGePoint3d(header.toDouble(0, 3), header.toDouble(0, 4), 0);
    hscale = header.toDouble(0, 5);
    vscale = header.toDouble(0, 6);
    pkstep = header.toDouble(0, 7);
    byelevation = header.toInt(0, 8) != 0;
    tofooter = header.toInt(0, 9) != 0;
    points.clear();
    for (int i = 0; i < r.rows(); ++i) {
        TermalProfilePoint p;
        readElementPlace(r, i, &p);
        p.param = r.toDouble(i, 6);
        p.dist = r.toDouble(i, 7);
        p.valid = true;
        points.append(p);
    }
    loaded = true;
    return true;
}

// Position 7 with origin (10, 20), the default scales and step and both flags off gives
// 7,$1,'10.0000','20.0000','1.0000','10.0000','100.0000',0,0. The name stays out as $1, which has
// to be bound when the statement is run.
QString TermalProfileClass::headerValues() const
{
    // %1 position, $1 name, then origin, scales, step and flags as the table stores them.
    return QStringLiteral("%1,$1,'%2','%3','%4','%5','%6',%7,%8")
        .arg(position_id)
        .arg(fixed4(origin.x), fixed4(origin.y), fixed4(hscale), fixed4(vscale), fixed4(pkstep))
        .arg(byelevation ? 1 : 0)
        .arg(tofooter ? 1 : 0);
}

QString TermalProfileClass::insertStatement() const
{
    return QStringLiteral("insert into termal_profiles (position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                          "byelevation,tofooter,geom)  values(%1, ST_GeomFromText('LINESTRING(%2)', 9999)) "
                          "returning profile_id")
        .arg(headerValues(), lineStringCoordinates(points));
}

QString TermalProfileClass::updateStatement() const
{
    return QStringLiteral("update termal_profiles set (position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                          "byelevation,tofooter,geom)= (%1,ST_GeomFromText('LINESTRING(%2)',9999)) where profile_id=%3")
        .arg(headerValues(), lineStringCoordinates(points))
        .arg(profile_id);
}

NcDbPolyline* TermalProfileClass::buildPolyline() const
{
    if (points.isEmpty())
        return nullptr;
    const std::wstring layer = currentLayerName().toStdWString();
    NcDbPolyline* polyline = polylineThrough(points);
    // Without a layer name the polyline keeps the layer it was created with.
    if (!layer.empty())
        polyline->setLayer(layer.c_str());
    return polyline;
}
