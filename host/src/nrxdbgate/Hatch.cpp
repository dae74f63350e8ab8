/*
 * Holds a hatch as loops of plane points with bulges, plus a normal and an elevation that place
 * the plane in the world. Loops come from given vertices or are copied from circles and polylines,
 * so later changes to those do not reach the hatch. Points go from plane to world through toWorld,
 * which both transformBy and getGeomExtents use. evaluateHatch only records whether there are
 * loops.
 */
#include "NcDbHatch.h"
#include "BulgeArc.h"
#include "NcDbCurves.h"
#include "ObjectRegistry.h"

#include <QString>

NCRX_DEFINE_MEMBERS(NcDbHatch, NcDbEntity)

namespace {

// Whether the pattern's name (what stands before a comma, spaces around it left out) is SOLID in
// any case. A map draws a hatch for each of 100,000 marks: a name in ASCII is read where it lies.
bool namesSolid(const wchar_t* name)
{
    const wchar_t* end = name;
    bool ascii = true;
    for (; *end && *end != L','; ++end)
        ascii = ascii && *end < 0x80;
    // Other text goes to QString, which trims it and compares without regard to case.
    if (!ascii) {
        const QString pattern = QString::fromWCharArray(name, int(end - name)).trimmed();
        return pattern.compare(QLatin1String("SOLID"), Qt::CaseInsensitive) == 0;
    }
    const wchar_t* from = name;
    while (from < end && QChar::isSpace(uint(*from)))
        ++from;
    while (end > from && QChar::isSpace(uint(end[-1])))
        --end;
    static const char solid[] = "solid";
    if (end - from != 5)
        return false;
    // Setting bit 0x20 turns 'S' (0x53) into 's' (0x73); with characters below 0x80, just the two
    // cases of each letter match.
    for (int i = 0; i < 5; ++i)
        if ((from[i] | 0x20) != wchar_t(solid[i]))
            return false;
    return true;
}

} // namespace

Nc::ErrorStatus NcDbHatch::setNormal(const NcGeVector3d& normal)
{
    if (normal.isZeroLength())
        return Nc::eInvalidInput;
    m_normal = normal.normal();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::setPattern(HatchPatternType type, const wchar_t* name)
{
    if (!name || !*name)
        return Nc::eInvalidInput;
    m_patternType = type;
    m_patternName = name;
    // Solid needs both the predefined type and the name; SOLID under another type does not count.
    m_solid = type == kPreDefined && namesSolid(name);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::appendLoop(int loopType, const NcGePoint2dArray& vertices, const NcGeDoubleArray& bulges)
{
    // Two vertices are enough, since two bulged segments can close a loop. Bulges are either left
    // out or given one for each vertex.
    if (vertices.length() < 2 || (!bulges.isEmpty() && bulges.length() != vertices.length()))
        return Nc::eInvalidInput;
    Loop loop;
    loop.type = loopType;
    loop.vertices.assign(vertices.begin(), vertices.end());
    loop.bulges.assign(std::size_t(vertices.length()), 0.0);
    for (int i = 0; i < bulges.length(); ++i)
        loop.bulges[std::size_t(i)] = bulges[i];
    m_loops.push_back(std::move(loop));
    m_evaluated = false;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::appendLoop(int loopType, const NcDbObjectIdArray& boundaryIds)
{
    // Collected apart first, so a bad id halfway leaves the hatch's own loops as they were.
    std::vector<Loop> loops;
    for (const NcDbObjectId& id : boundaryIds) {
        NcDbObject* o = ncdbregistry::find(id.handle());
        if (!o || o->isErased())
            return Nc::eInvalidInput;
        Loop loop;
        loop.type = loopType;
        if (auto* c = NcDbCircle::cast(o)) {
            const NcGePoint3d p = c->center();
            // A circle becomes two half circles, as bulge 1 is the tangent of a quarter of 180
            // degrees: centre (5, 0) and radius 2 give (3, 0) and (7, 0).
            loop.vertices = {NcGePoint2d(p.x - c->radius(), p.y), NcGePoint2d(p.x + c->radius(), p.y)};
            loop.bulges = {1.0, 1.0};
        } else if (auto* pl = NcDbPolyline::cast(o); pl && pl->numVerts() >= 2) {
            for (const auto& v : pl->vertices()) {
                loop.vertices.push_back(v.point);
                loop.bulges.push_back(v.bulge);
            }
        } else {
            return Nc::eInvalidInput;
        }
        loops.push_back(std::move(loop));
    }
    if (loops.empty())
        return Nc::eInvalidInput;
    m_loops.insert(m_loops.end(), loops.begin(), loops.end());
    m_evaluated = false;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::getLoopAt(int index, int& loopType, NcGePoint2dArray& vertices, NcGeDoubleArray& bulges) const
{
    if (index < 0 || index >= numLoops())
        return Nc::eInvalidIndex;
    const Loop& loop = m_loops[std::size_t(index)];
    loopType = loop.type;
    vertices.removeAll();
    bulges.removeAll();
    for (const auto& p : loop.vertices)
        vertices.append(p);
    for (double b : loop.bulges)
        bulges.append(b);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::removeLoopAt(int index)
{
    if (index < 0 || index >= numLoops())
        return Nc::eInvalidIndex;
    m_loops.erase(m_loops.begin() + index);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::evaluateHatch(bool)
{
    m_evaluated = !m_loops.empty();
    return m_evaluated ? Nc::eOk : Nc::eInvalidInput;
}

NcGePoint3d NcDbHatch::toWorld(const NcGePoint2d& p) const
{
    const NcGePoint3d local(p.x, p.y, m_elevation);
    if (m_normal.isEqualTo(NcGeVector3d::kZAxis))
        return local;
    return NcGeMatrix3d::planeToWorld(m_normal) * local;
}

Nc::ErrorStatus NcDbHatch::transformBy(const NcGeMatrix3d& xform)
{
    // The loops stay in the hatch's plane: only transforms that keep the plane are applied to them.
    NcGeVector3d n = xform * m_normal;
    // A transform that flattens the normal to nothing is refused before a loop is changed.
    if (n.isZeroLength())
        return Nc::eInvalidInput;
    n.normalize();
    const NcGeMatrix3d newToPlane = n.isEqualTo(NcGeVector3d::kZAxis) ? NcGeMatrix3d() : NcGeMatrix3d::worldToPlane(n);
    double elevation = m_elevation;
    bool first = true;
    for (Loop& loop : m_loops)
        for (NcGePoint2d& v : loop.vertices) {
            // toWorld reads the old normal and elevation, so both members must keep their values
            // until the last vertex is done.
            const NcGePoint3d w = newToPlane * (xform * toWorld(v));
            v = NcGePoint2d(w.x, w.y);
            // One vertex gives the elevation, as the points share a plane; with no vertices the
            // old value stays.
            if (first)
                elevation = w.z;
            first = false;
        }
    // A mirroring turns arcs the other way round: bulge 0.5 becomes -0.5.
    if (xform.det() < 0)
        for (Loop& loop : m_loops)
            for (double& b : loop.bulges)
                b = -b;
    m_normal = n;
    m_elevation = elevation;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbHatch::getGeomExtents(NcDbExtents& extents) const
{
    // The arcs of bulged segments reach beyond their ends.
    NcDbExtents e;
    for (const Loop& loop : m_loops)
        for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
            e.addPoint(toWorld(loop.vertices[i]));
            // The modulo joins the last vertex to the first: of 4 vertices, index 3 pairs with 0.
            bulgearc::addSegment(e, loop.vertices[i], loop.vertices[(i + 1) % loop.vertices.size()],
                                 i < loop.bulges.size() ? loop.bulges[i] : 0.0,
                                 [this](const NcGePoint2d& p) { return toWorld(p); });
        }
    // Without a vertex the caller's extents are left untouched.
    if (!e.isValid())
        return Nc::eInvalidInput;
    extents = e;
    return Nc::eOk;
}
