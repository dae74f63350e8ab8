/*
 * Answers closest point, distance, parallel and intersection queries for 2D linear entities. Each
 * is m_point + t * m_dir, and the kinds differ in the bounds they put on t. isOn relies on
 * distanceTo, which relies on closestPointTo and its clamped t.
 */
#include "NcGeLinear2d.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

double NcGeLine2d::lowerBound() const { return -kInf; }
double NcGeLine2d::upperBound() const { return kInf; }
double NcGeRay2d::upperBound() const { return kInf; }

double NcGeLinearEnt2d::clampParam(double t) const
{
    if (t < lowerBound()) return lowerBound();
    if (t > upperBound()) return upperBound();
    return t;
}

NcGePoint2d NcGeLinearEnt2d::closestPointTo(const NcGePoint2d& point) const
{
    const double len2 = m_dir.dotProduct(m_dir);
    if (len2 == 0.0)
        return m_point;
    // t counts lengths of m_dir, not units: from (0, 0) with direction (2, 0), the point (3, 4)
    // gives 6 / 4 = 1.5, so (3, 0).
    const double t = clampParam((point - m_point).dotProduct(m_dir) / len2);
    return m_point + m_dir * t;
}

double NcGeLinearEnt2d::distanceTo(const NcGePoint2d& point) const { return point.distanceTo(closestPointTo(point)); }

bool NcGeLinearEnt2d::isOn(const NcGePoint2d& point, const NcGeTol& tol) const
{
    return distanceTo(point) <= tol.equalPoint();
}

bool NcGeLinearEnt2d::isParallelTo(const NcGeLinearEnt2d& other, const NcGeTol& tol) const
{
    const NcGeVector2d a = m_dir.normal(), b = other.m_dir.normal();
    // With unit vectors this is the sine of the angle, so opposite directions count as parallel
    // too.
    return std::fabs(a.crossProduct(b)) <= tol.equalVector();
}

bool NcGeLinearEnt2d::intersectWith(const NcGeLinearEnt2d& other, NcGePoint2d& point, const NcGeTol& tol) const
{
    if (m_dir.isZeroLength(tol) || other.m_dir.isZeroLength(tol))
        return false;
    const double denom = m_dir.crossProduct(other.m_dir);
    if (std::fabs(denom) <= tol.equalVector() * m_dir.length() * other.m_dir.length())
        return false;
    const NcGeVector2d d = other.m_point - m_point;
    // Direction (2, 0) from (0, 0) and (0, 1) from (3, -1) give t = 3 / 2 and u = 2 / 2, both
    // meaning (3, 0).
    const double t = d.crossProduct(other.m_dir) / denom;
    const double u = d.crossProduct(m_dir) / denom;
    // Allow the tolerance, measured in length along each line, at the ends.
    const double tTol = tol.equalPoint() / m_dir.length();
    const double uTol = tol.equalPoint() / other.m_dir.length();
    if (t < lowerBound() - tTol || t > upperBound() + tTol || u < other.lowerBound() - uTol || u > other.upperBound() + uTol)
        return false;
    // The output point is written only on success.
    point = m_point + m_dir * t;
    return true;
}
