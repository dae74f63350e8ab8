/*
 * Builds, combines and inverts 4x4 transforms for 3D geometry. Points are treated as columns: the
 * upper left 3x3 part holds the axes, the last column holds the translation, and the setters leave
 * the bottom row at 0 0 0 1. In a product the right matrix therefore acts first. Setters overwrite
 * the whole matrix and return it for chaining, and the static factories run them on a fresh one.
 */
#include "NcGeMatrix3d.h"

#include <cmath>
#include <cstring>

const NcGeMatrix3d NcGeMatrix3d::kIdentity;

NcGeMatrix3d::NcGeMatrix3d() { setToIdentity(); }

NcGeMatrix3d& NcGeMatrix3d::setToIdentity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            entry[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

NcGeMatrix3d& NcGeMatrix3d::setToTranslation(const NcGeVector3d& v)
{
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

NcGeMatrix3d& NcGeMatrix3d::setToScaling(double factor, const NcGePoint3d& center)
{
    setToIdentity();
    for (int i = 0; i < 3; ++i)
        entry[i][i] = factor;
    // Follows from p' = c + f (p - c). With factor 2 and centre x = 3, the offset is -3, so x = 5
    // goes to 7 and x = 3 stays.
    entry[0][3] = center.x * (1 - factor);
    entry[1][3] = center.y * (1 - factor);
    entry[2][3] = center.z * (1 - factor);
    return *this;
}

NcGeMatrix3d& NcGeMatrix3d::setToRotation(double angle, const NcGeVector3d& axis, const NcGePoint3d& center)
{
    // The terms below hold only for an axis of unit length. A quarter turn about z gives -1 at
    // [0][1] and 1 at [1][0], which turns x into y.
    const NcGeVector3d u = axis.normal();
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    setToIdentity();
    entry[0][0] = t * u.x * u.x + c;
    entry[0][1] = t * u.x * u.y - s * u.z;
    entry[0][2] = t * u.x * u.z + s * u.y;
    entry[1][0] = t * u.x * u.y + s * u.z;
    entry[1][1] = t * u.y * u.y + c;
    entry[1][2] = t * u.y * u.z - s * u.x;
    entry[2][0] = t * u.x * u.z - s * u.y;
    entry[2][1] = t * u.y * u.z + s * u.x;
    entry[2][2] = t * u.z * u.z + c;
    // Keep the centre fixed: p' = R (p - c) + c.
    const NcGeVector3d rc = *this * center.asVector();
    // For a quarter turn about z around (1, 0, 0), the rotated centre is (0, 1, 0), so the
    // translation is (1, -1, 0) and the centre maps to itself.
    entry[0][3] = center.x - rc.x;
    entry[1][3] = center.y - rc.y;
    entry[2][3] = center.z - rc.z;
    return *this;
}

NcGeMatrix3d& NcGeMatrix3d::setCoordSystem(const NcGePoint3d& origin, const NcGeVector3d& xAxis,
                                           const NcGeVector3d& yAxis, const NcGeVector3d& zAxis)
{
    setToIdentity();
    // The axes become columns, so (1, 0, 0) maps to origin + xAxis. They are stored as given,
    // neither normalised nor checked for being perpendicular.
    const NcGeVector3d axes[3] = {xAxis, yAxis, zAxis};
    for (int c = 0; c < 3; ++c) {
        entry[0][c] = axes[c].x;
        entry[1][c] = axes[c].y;
        entry[2][c] = axes[c].z;
    }
    entry[0][3] = origin.x;
    entry[1][3] = origin.y;
    entry[2][3] = origin.z;
    return *this;
}

void NcGeMatrix3d::getCoordSystem(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis,
                                  NcGeVector3d& zAxis) const
{
    origin = {entry[0][3], entry[1][3], entry[2][3]};
    xAxis = {entry[0][0], entry[1][0], entry[2][0]};
    yAxis = {entry[0][1], entry[1][1], entry[2][1]};
    zAxis = {entry[0][2], entry[1][2], entry[2][2]};
}

NcGeMatrix3d& NcGeMatrix3d::setToPlaneToWorld(const NcGeVector3d& normal)
{
    const NcGeVector3d z = normal.normal();
    const NcGeVector3d x = z.perpVector();
    // z x x gives y, which makes the system right-handed. The direction of x within the plane is
    // whatever perpVector picks.
    const NcGeVector3d y = z.crossProduct(x).normal();
    return setCoordSystem(NcGePoint3d::kOrigin, x, y, z);
}

NcGeMatrix3d& NcGeMatrix3d::setToWorldToPlane(const NcGeVector3d& normal)
{
    // Inverting the opposite transform makes both directions share the same choice of x axis.
    setToPlaneToWorld(normal);
    return invert();
}

NcGeMatrix3d& NcGeMatrix3d::setToAlignCoordSys(const NcGePoint3d& fromOrigin, const NcGeVector3d& fromX,
                                               const NcGeVector3d& fromY, const NcGeVector3d& fromZ,
                                               const NcGePoint3d& toOrigin, const NcGeVector3d& toX,
                                               const NcGeVector3d& toY, const NcGeVector3d& toZ)
{
    // The inverse of the first system turns a point into local coordinates, and the second places
    // them anew. With equal axes and origins x = 1 and x = 5, the point x = 2 has local x = 1 and
    // lands at 6.
    NcGeMatrix3d from, to;
    from.setCoordSystem(fromOrigin, fromX, fromY, fromZ);
    to.setCoordSystem(toOrigin, toX, toY, toZ);
    *this = to * from.inverse();
    return *this;
}

NcGeMatrix3d NcGeMatrix3d::translation(const NcGeVector3d& v) { return NcGeMatrix3d().setToTranslation(v); }
NcGeMatrix3d NcGeMatrix3d::scaling(double f, const NcGePoint3d& c) { return NcGeMatrix3d().setToScaling(f, c); }
NcGeMatrix3d NcGeMatrix3d::rotation(double a, const NcGeVector3d& axis, const NcGePoint3d& c)
{
    return NcGeMatrix3d().setToRotation(a, axis, c);
}
NcGeMatrix3d NcGeMatrix3d::worldToPlane(const NcGeVector3d& n) { return NcGeMatrix3d().setToWorldToPlane(n); }
NcGeMatrix3d NcGeMatrix3d::planeToWorld(const NcGeVector3d& n) { return NcGeMatrix3d().setToPlaneToWorld(n); }

double NcGeMatrix3d::det() const
{
    // Only the 3x3 part counts, so translation has no effect. Uniform scaling by 2 gives 8, and a
    // mirroring transform gives a negative value.
    const auto& e = entry;
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0])
         + e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool NcGeMatrix3d::isSingular(const NcGeTol& tol) const { return std::fabs(det()) <= tol.equalPoint(); }

NcGeMatrix3d& NcGeMatrix3d::invert()
{
    // Affine inverse: invert the 3x3 part, then the translation.
    const double d = det();
    // A matrix without an inverse is left unchanged and no error is reported, so callers that care
    // must test isSingular or det first.
    if (d == 0.0)
        return *this;
    // e refers to this matrix's own entries, so results are collected in inv and r, and *this is
    // replaced only at the end.
    const auto& e = entry;
    double inv[3][3];
    inv[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
    inv[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
    inv[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
    inv[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
    inv[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
    inv[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
    inv[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
    inv[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
    inv[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
    const double t[3] = {e[0][3], e[1][3], e[2][3]};
    NcGeMatrix3d r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.entry[i][j] = inv[i][j];
        // Undoing p' = M p + t gives p = inv p' - inv t. Scaling by 2 with translation 6 inverts
        // to 0.5 and -3, so 8 goes back to 1.
        r.entry[i][3] = -(inv[i][0] * t[0] + inv[i][1] * t[1] + inv[i][2] * t[2]);
    }
    *this = r;
    return *this;
}

NcGeMatrix3d NcGeMatrix3d::inverse() const
{
    // Works on a copy, so for a singular matrix the result equals the original.
    NcGeMatrix3d m(*this);
    return m.invert();
}

double NcGeMatrix3d::scale() const
{
    // Takes the longest of the three axis columns, so axes of length 1, 2 and 3 give 3. The length
    // drops the sign, and a mirrored matrix still gives a positive scale.
    double s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::fmax(s, std::sqrt(entry[0][c] * entry[0][c] + entry[1][c] * entry[1][c] + entry[2][c] * entry[2][c]));
    return s;
}

NcGeMatrix3d NcGeMatrix3d::operator*(const NcGeMatrix3d& right) const
{
    // The sums go into a separate matrix, so either operand may be the one being assigned to, as
    // in the operators below.
    NcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += entry[i][k] * right.entry[k][j];
            r.entry[i][j] = sum;
        }
    return r;
}

NcGeMatrix3d& NcGeMatrix3d::operator*=(const NcGeMatrix3d& right) { return *this = *this * right; }
// The new matrix acts after the existing transform here, and before it in postMultiplyBy.
NcGeMatrix3d& NcGeMatrix3d::preMultiplyBy(const NcGeMatrix3d& left) { return *this = left * *this; }
NcGeMatrix3d& NcGeMatrix3d::postMultiplyBy(const NcGeMatrix3d& right) { return *this = *this * right; }

// Compares entry by entry, so the translation is held to the vector tolerance as well.
bool NcGeMatrix3d::isEqualTo(const NcGeMatrix3d& m, const NcGeTol& tol) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalVector())
                return false;
    return true;
}
