/*
 * Computes lengths, unit vectors, angles and tolerance comparisons for 2D and 3D points and
 * vectors, and applies matrices to the 3D ones. The two operator* functions at the end do the
 * matrix arithmetic. Both transformBy methods assign their result back, and the 3D rotateBy builds
 * a rotation matrix and goes through transformBy. The normal methods normalize a copy, while
 * normalize, rotateBy and transformBy change the object and return it for chaining.
 */
#include "NcGePoint.h"
#include "NcGeMatrix3d.h"

#include <cmath>

NcGeTol McGeContext::gTol;

const NcGeVector2d NcGeVector2d::kXAxis(1, 0);
const NcGeVector2d NcGeVector2d::kYAxis(0, 1);
const NcGePoint2d NcGePoint2d::kOrigin(0, 0);
const NcGeVector3d NcGeVector3d::kXAxis(1, 0, 0);
const NcGeVector3d NcGeVector3d::kYAxis(0, 1, 0);
const NcGeVector3d NcGeVector3d::kZAxis(0, 0, 1);
const NcGeVector3d NcGeVector3d::kIdentity(0, 0, 0);
const NcGePoint3d NcGePoint3d::kOrigin(0, 0, 0);

double NcGeVector2d::length() const { return std::hypot(x, y); }

NcGeVector2d NcGeVector2d::normal() const
{
    NcGeVector2d v(*this);
    return v.normalize();
}

NcGeVector2d& NcGeVector2d::normalize()
{
    const double len = length();
    // A zero vector is left as it is, since dividing by its length would give NaN; callers can get
    // a result that isn't of unit length.
    if (len > 0) { x /= len; y /= len; }
    return *this;
}

double NcGeVector2d::angle() const
{
    const double a = std::atan2(y, x);
    // atan2 gives -pi to pi, so the lower half plane is shifted up by a turn: (0, -1) gives -pi/2,
    // returned as 3pi/2.
    return a < 0 ? a + 2 * M_PI : a;
}

NcGeVector2d& NcGeVector2d::rotateBy(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // The new x waits in nx because the next line still needs the old one.
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    return *this;
}

bool NcGeVector2d::isEqualTo(const NcGeVector2d& v, const NcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

double NcGePoint2d::distanceTo(const NcGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }

double NcGeVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

NcGeVector3d NcGeVector3d::normal() const
{
    NcGeVector3d v(*this);
    return v.normalize();
}

NcGeVector3d& NcGeVector3d::normalize()
{
    const double len = length();
    if (len > 0) { x /= len; y /= len; z /= len; }
    return *this;
}

NcGeVector3d NcGeVector3d::perpVector() const
{
    // The drawing-exchange arbitrary-axis rule, so that object coordinate systems agree with other programs.
    const NcGeVector3d n = normal();
    const double limit = 1.0 / 64.0;
    // Near the Z axis, kZAxis x n would almost vanish and lose its direction, so Y is crossed
    // instead: n = (0, 0, 1) gives (1, 0, 0).
    NcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? kYAxis.crossProduct(n) : kZAxis.crossProduct(n);
    return ax.normalize();
}

NcGeVector3d& NcGeVector3d::transformBy(const NcGeMatrix3d& m)
{
    *this = m * *this;
    return *this;
}

NcGeVector3d& NcGeVector3d::rotateBy(double angle, const NcGeVector3d& axis)
{
    return transformBy(NcGeMatrix3d::rotation(angle, axis));
}

double NcGeVector3d::angleTo(const NcGeVector3d& v) const
{
    // Needs no unit vectors, as both arguments scale alike, and gives 0 to pi without a sign.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

bool NcGeVector3d::isEqualTo(const NcGeVector3d& v, const NcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

double NcGePoint3d::distanceTo(const NcGePoint3d& p) const { return (*this - p).length(); }

NcGePoint3d& NcGePoint3d::transformBy(const NcGeMatrix3d& m)
{
    *this = m * *this;
    return *this;
}

NcGePoint3d operator*(const NcGeMatrix3d& m, const NcGePoint3d& p)
{
    // Column 3 holds the translation; the bottom row isn't read, so there is no perspective
    // divide.
    const auto& e = m.entry;
    return {e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
            e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
            e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]};
}

NcGeVector3d operator*(const NcGeMatrix3d& m, const NcGeVector3d& v)
{
    // Leaves out column 3: a direction doesn't move, though a scaling matrix changes its length.
    const auto& e = m.entry;
    return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z,
            e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
            e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z};
}
