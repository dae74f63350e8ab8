/*
 * Keeps a private straight-segment copy of a picked polyline and measures points against it.
 * setFrom fills the copy, its extent and the closed flag together; searchBox then gives a coarse
 * box for a query, and project decides exactly which points lie in the corridor.
 */
#include "projects/ProfileLine.h"

#include "NrxDbGate.h"

#include <algorithm>
#include <cmath>

ProfileLine::ProfileLine() : m_line(new NcDbPolyline) {}

// Defined here because unique_ptr needs the complete NcDbPolyline to delete it, and the header
// only declares that class.
ProfileLine::~ProfileLine() = default;

void ProfileLine::clear()
{
    m_line.reset(new NcDbPolyline);
    m_closed = false;
    m_layer.clear();
    // An inverted extent lets the first vertex set all four bounds.
    minX = minY = std::numeric_limits<double>::infinity();
    maxX = maxY = -std::numeric_limits<double>::infinity();
}

void ProfileLine::setFrom(const NcDbPolyline& picked)
{
    // Deletes the old copy, so `picked` must not be this object's own polyline().
    clear();
    for (unsigned i = 0; i < picked.numVerts(); ++i) {
        NcGePoint2d p;
        picked.getPointAt(i, p);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        m_line->addVertexAt(m_line->numVerts(), NcGePoint2d(p.x, p.y));
    }
    m_line->setClosed(picked.isClosed());
    m_layer = QString::fromStdWString(picked.layer());
    m_closed = picked.isClosed();
    NcGePoint3d start, end;
    // Only the flag changes for an open line whose ends meet; the copy itself stays open.
    if (!m_closed && picked.numVerts() > 0 && picked.getStartPoint(start) == Nc::eOk &&
        picked.getEndPoint(end) == Nc::eOk)
        m_closed = start.distanceTo(end) < exactCorridor;
}

bool ProfileLine::isEmpty() const { return m_line->numVerts() == 0; }

int ProfileLine::vertexCount() const { return int(m_line->numVerts()); }

double ProfileLine::length() const
{
    NcGePoint3d end;
    double dist = 0;
    if (isEmpty() || m_line->getEndPoint(end) != Nc::eOk || m_line->getDistAtPoint(end, dist) != Nc::eOk)
        return 0;
    return dist;
}

ProfileLine::Box ProfileLine::searchBox(double corridor) const
{
    // With corridor 0.5 the box grows by 1, with corridor 3 by 3.
    const double grow = std::max(1.0, corridor);
    return {minX - grow, maxX + grow, minY - grow, maxY + grow};
}

bool ProfileLine::project(double x, double y, double corridor, double& param, double& dist) const
{
    if (isEmpty())
        return false;
    NcGePoint3d foot;
    if (m_line->getClosestPointTo(NcGePoint3d(x, y, 0), foot, false) != Nc::eOk)
        return false;
    // The limit itself is outside: a foot 3 and 4 away gives 5, refused for corridor 5. The
    // negated form also refuses a NaN distance.
    if (!(std::hypot(foot.x - x, foot.y - y) < corridor))
        return false;
    if (m_line->getParamAtPoint(foot, param) != Nc::eOk || m_line->getDistAtParam(param, dist) != Nc::eOk)
        return false;
    return true;
}
