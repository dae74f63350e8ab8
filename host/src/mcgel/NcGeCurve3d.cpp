/*
 * Evaluates 3D segments and circular arcs at a parameter and finds the parameter belonging to a
 * point. isOn joins the two: it evaluates the curve at paramOf and compares the distance with the
 * tolerance. Segments use 0 to 1; arcs use radians measured from m_ref towards m_normal x m_ref.
 */
#include "NcGeCurve3d.h"

#include <algorithm>
#include <cmath>

bool NcGeCurve3d::isOn(const NcGePoint3d& point, const NcGeTol& tol) const
{
    return evalPoint(paramOf(point, tol)).distanceTo(point) <= tol.equalPoint();
}

NcGePoint3d NcGeLineSeg3d::evalPoint(double param) const { return m_start + (m_end - m_start) * param; }

double NcGeLineSeg3d::paramOf(const NcGePoint3d& point, const NcGeTol&) const
{
    const NcGeVector3d d = m_end - m_start;
    const double len2 = d.dotProduct(d);
    if (len2 == 0.0)
        return 0.0;
    // On a segment from x = 0 to x = 10, a point at x = 4 gives 40 / 100 = 0.4, and one at x = 15
    // is clamped to 1.
    return std::clamp((point - m_start).dotProduct(d) / len2, 0.0, 1.0);
}

NcGeCircArc3d::NcGeCircArc3d(const NcGePoint3d& center, const NcGeVector3d& normal, double radius)
    : m_center(center), m_normal(normal.normal()), m_ref(normal.perpVector()), m_radius(radius), m_endAngle(2 * M_PI)
{
}

NcGeCircArc3d::NcGeCircArc3d(const NcGePoint3d& center, const NcGeVector3d& normal, const NcGeVector3d& refVec,
                             double radius, double startAngle, double endAngle)
    : m_center(center), m_normal(normal.normal()), m_ref(refVec.normal()), m_radius(radius),
      m_startAngle(startAngle), m_endAngle(endAngle)
{
    // Whole turns at once: adding one turn at a time never ends for huge angles.
    if (m_endAngle < m_startAngle)
        m_endAngle += 2 * M_PI * std::ceil((m_startAngle - m_endAngle) / (2 * M_PI));
    // Catches an end that rounding has still left below the start.
    if (m_endAngle < m_startAngle)
        m_endAngle = m_startAngle + 2 * M_PI;
}

NcGeCircArc3d::NcGeCircArc3d(const NcGePoint3d& start, const NcGePoint3d& mid, const NcGePoint3d& end)
{
    // Circumcentre of the three points in their plane.
    const NcGeVector3d a = start - end, b = mid - end;
    const NcGeVector3d axb = a.crossProduct(b);
    const double d = 2 * axb.dotProduct(axb);
    // Collinear or coincident points define no circle; only the centre is set then.
    if (d == 0.0) {
        m_center = start;
        return;
    }
    const NcGeVector3d c = (b * a.dotProduct(a) - a * b.dotProduct(b)).crossProduct(axb) * (1.0 / d);
    m_center = end + c;
    m_normal = axb.normal();
    m_radius = c.length();
    // The start point becomes angle 0. Centre, normal, reference and start angle must all be set
    // before paramOf is called, since it reads them.
    m_ref = (start - m_center).normal();
    m_startAngle = 0;
    m_endAngle = paramOf(end);
    if (m_endAngle <= 0)
        m_endAngle += 2 * M_PI;
}

NcGePoint3d NcGeCircArc3d::evalPoint(double param) const
{
    const NcGeVector3d y = m_normal.crossProduct(m_ref);
    return m_center + m_ref * (m_radius * std::cos(param)) + y * (m_radius * std::sin(param));
}

double NcGeCircArc3d::paramOf(const NcGePoint3d& point, const NcGeTol&) const
{
    const NcGeVector3d v = point - m_center;
    const NcGeVector3d y = m_normal.crossProduct(m_ref);
    double a = std::atan2(v.dotProduct(y), v.dotProduct(m_ref));
    // atan2 returns -pi to pi, so the angle is moved up by whole turns: with start 4, an angle of
    // 1 becomes about 7.28.
    if (a < m_startAngle)
        a += 2 * M_PI * std::ceil((m_startAngle - a) / (2 * M_PI));
    if (a > m_startAngle + 2 * M_PI)
        a -= 2 * M_PI * std::ceil((a - m_startAngle - 2 * M_PI) / (2 * M_PI));
    return std::clamp(a, m_startAngle, m_startAngle + 2 * M_PI);
}
