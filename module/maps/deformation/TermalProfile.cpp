/*
 * Stores, reads and draws a named line through thermometric wells. The header goes to
 * termal_profiles, the wells to termal_profiles_points, and profile_id ties the two together.
 * Reading takes two queries, header first; inserting and updating build the SQL text here and hand
 * it, with the point rows, to the shared stored-profile helpers. Both drawing methods take their
 * vertices from points in list order, so the order set by load() or by the caller is the shape of
 * the line.
 */
#include "maps/deformation/TermalProfile.h"

#include "NrxDbGate.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/MapDrawing.h"
#include "maps/deformation/DeformationProfile.h"

namespace {

// Runs during static initialisation, so Qt knows the pointer type by this name before any code
// needs it at run time.
const int registeredTermalPointer = qRegisterMetaType<TermalProfileClass*>("TermalProfileClass*");

PGconn* conn() { return projectContext().connection(); }

// Fixed notation never yields an exponent, and QString::number always writes a dot, so the text
// fits SQL under any locale; 3.33333 becomes 3.3333.
QString fixed4(double v) { return QString::number(v, 'f', 4); }

NcDbPolyline* polylineThrough(const QVector<TermalProfilePoint>& points)
{
    auto* polyline = new NcDbPolyline(unsigned(points.size()));
    // The bulge of 0.0 makes each segment straight. The vertices are planar, so z does not reach
    // the polyline.
    for (int i = 0; i < points.size(); ++i)
        polyline->addVertexAt(unsigned(i), NcGePoint2d(points[i].x, points[i].y), 0.0);
    return polyline;
}

} // namespace

void copyTermalProfilePoints(TermalProfileClass* profile, const QVector<TermalProfilePoint>& points)
{
    // Replaces the points and leaves the header fields alone; a null profile is ignored.
    if (profile)
        profile->points = points;
}

bool TermalProfileClass::load()
{
    // -1 marks a profile that has no stored row, so there is nothing to query; loaded keeps its
    // earlier value here.
    if (profile_id == -1)
        return false;
    {
        const sql::Result header = sql::exec(
            conn(), QStringLiteral("select profile_id,position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                                   "byelevation,tofooter from termal_profiles where profile_id=%1 ")
                        .arg(profile_id));
        if (!header.tuplesOk() || header.rows() == 0) {
            loaded = false;
            return false;
        }
        position_id = header.toInt(0, 1, -1);
        name = header.text(0, 2);
        origin = NcGePoint3d(header.toDouble(0, 3), header.toDouble(0, 4), 0);
        hscale = header.toDouble(0, 5);
        vscale = header.toDouble(0, 6);
        pkstep = header.toDouble(0, 7);
        byelevation = header.toInt(0, 8) != 0;
        tofooter = header.toInt(0, 9) != 0;
    }
    // The left join to ts_elements keeps a point row even if its element is gone. Sorting by param
    // fixes the order of the wells, and with it the order of the polyline's vertices.
    const sql::Result r = sql::exec(
        conn(), QStringLiteral("select element_id, element_name, x, y, z, h, param, dist from termal_profiles_points "
                               "left join termal_profiles using(profile_id) left join ts_elements using(element_id) "
                               "where profile_id = %1 order by param ")
                    .arg(profile_id));
    // The header fields have already been replaced by now while points still holds its earlier
    // content, so after a refusal the object is a mix and loaded is false.
    if (!r.tuplesOk()) {
        loaded = false;
        return false;
    }
    points.clear();
    for (int i = 0; i < r.rows(); ++i) {
        TermalProfilePoint p;
        p.element_id = r.toInt(i, 0, -1);
        p.name = r.text(i, 1);
        p.x = r.toDouble(i, 2);
        p.y = r.toDouble(i, 3);
        p.z = r.toDouble(i, 4);
        p.h = r.toDouble(i, 5);
        p.param = r.toDouble(i, 6);
        p.dist = r.toDouble(i, 7);
        p.valid = true;
        points.append(p);
    }
    loaded = true;
    return true;
}

// The name stays a $1 parameter and is never pasted in, so quotes or percent signs in it cannot
// disturb the statement. Position 7 with default settings gives
// 7,$1,'0.0000','0.0000','1.0000','10.0000','100.0000',0,0. The order must match the column lists
// in insert() and update().
QString TermalProfileClass::headerValues() const
{
    // %1 position, $1 name, then origin, scales, step and flags as the table stores them.
    return QStringLiteral("%1,$1,'%2','%3','%4','%5','%6',%7,%8")
        .arg(position_id)
        .arg(fixed4(origin.x), fixed4(origin.y), fixed4(hscale), fixed4(vscale), fixed4(pkstep))
        .arg(byelevation ? 1 : 0)
        .arg(tofooter ? 1 : 0);
}

bool TermalProfileClass::insert()
{
    m_lastError.clear();
    if (position_id == -1)
        return false;
    if (points.isEmpty()) {
        m_lastError = QStringLiteral("В профиле нет ни одного элемента");
        return false;
    }
    // The point rows are passed as a function because they need the profile's id, which the
    // database returns after the header row is inserted. The helper receives profile_id and
    // m_lastError by address to fill in.
    return insertStoredProfile(
        QStringLiteral("insert into termal_profiles (position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                       "byelevation,tofooter,geom)  values(%1, ST_GeomFromText('LINESTRING(%2)', 9999)) "
                       "returning profile_id")
            .arg(headerValues(), lineStringCoordinates(points)),
        name, QStringLiteral("termal_profiles_points"), [this](int id) { return profilePointValues(id, points); },
        &profile_id, &m_lastError);
}

bool TermalProfileClass::update()
{
    m_lastError.clear();
    if (points.isEmpty()) {
        m_lastError = QStringLiteral("В профиле нет ни одного элемента");
        return false;
    }
    // The point values can be built at once here, unlike in insert(), because the id is already
    // known.
    return updateStoredProfile(
        QStringLiteral("update termal_profiles set (position_id,profile_name,origx,origy,hscale,vscale,pkstep,"
                       "byelevation,tofooter,geom)= (%1,ST_GeomFromText('LINESTRING(%2)',9999)) where profile_id=%3")
            .arg(headerValues(), lineStringCoordinates(points))
            .arg(profile_id),
        name, QStringLiteral("termal_profiles_points"), profilePointValues(profile_id, points), profile_id,
        &m_lastError);
}

bool TermalProfileClass::remove()
{
    return removeStoredProfile(QStringLiteral("termal_profiles"), profile_id);
}

bool TermalProfileClass::existsInPosition() const
{
    return storedProfileInPosition(QStringLiteral("termal_profiles"), profile_id, position_id);
}

NcDbPolyline* TermalProfileClass::buildPolyline() const
{
    if (points.isEmpty())
        return nullptr;
    const std::wstring layer = currentLayerName().toStdWString();
    NcDbPolyline* polyline = polylineThrough(points);
    // With no current layer name the polyline keeps the layer it was created with.
    if (!layer.empty())
        polyline->setLayer(layer.c_str());
    return polyline;
}

void TermalProfileClass::drawPolyline(const QString& layer) const
{
    if (!unlockExistingLayer(layer))
        return;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return;
    NcDbPolyline* polyline = polylineThrough(points);
    const std::wstring name = layer.toStdWString();
    polyline->setLayer(name.c_str());
    polyline->setColorIndex(1);
    NcDbObjectId id;
    // Once appended, the polyline belongs to the database and must be closed, not deleted. If the
    // append fails it still belongs to this method, which has to free it.
    if (space->appendNcDbEntity(id, polyline) == Nc::eOk)
        polyline->close();
    else
        delete polyline;
    space->close();
}
