/*
 * Separates positions from displacements: subtracting two points gives a vector, adding a vector
 * to a point gives a point, and two points cannot be added. Each type carries plain public
 * coordinates that start at zero. Comparisons, including == and !=, go through a tolerance that
 * defaults to the shared McGeContext::gTol. Changing that global therefore changes the outcome of
 * later comparisons throughout the program. The matrix type is only declared ahead here, since its
 * own header needs these types first.
 */
#pragma once

// Points and vectors in the plane and in space.

#include "NcArray.h"
#include "NcGeTol.h"

// A forward declaration is enough because the matrix is used only by reference here; including its
// header would make the two include each other.
class NcGeMatrix3d;

class NcGeVector2d {
public:
    double x = 0, y = 0;
    NcGeVector2d() = default;
    NcGeVector2d(double ax, double ay) : x(ax), y(ay) {}
    static const NcGeVector2d kXAxis, kYAxis;

    double length() const;
    NcGeVector2d normal() const;
    NcGeVector2d& normalize();
    double angle() const;   // of the vector to the X axis, 0..2pi
    double dotProduct(const NcGeVector2d& v) const { return x * v.x + y * v.y; }
    // The sign tells the turn: positive when v lies counter-clockwise of this vector, zero when
    // they are parallel. (1,0) with (0,1) gives 1, and swapped gives -1. The size is the area of
    // the parallelogram they span.
    double crossProduct(const NcGeVector2d& v) const { return x * v.y - y * v.x; }
    NcGeVector2d& rotateBy(double angle);
    // The limit is inclusive, so a vector exactly as long as the tolerance counts as zero. Test
    // this before dividing by a length.
    bool isZeroLength(const NcGeTol& tol = McGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isEqualTo(const NcGeVector2d& v, const NcGeTol& tol = McGeContext::gTol) const;

    NcGeVector2d operator+(const NcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    NcGeVector2d operator-(const NcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    NcGeVector2d operator-() const { return {-x, -y}; }
    NcGeVector2d operator*(double s) const { return {x * s, y * s}; }
    // Tolerant equality is not transitive: a may equal b and b equal c while a and c differ. It is
    // thus no basis for hashing or for exact grouping.
    bool operator==(const NcGeVector2d& v) const { return isEqualTo(v); }
    bool operator!=(const NcGeVector2d& v) const { return !isEqualTo(v); }
};

class NcGePoint2d {
public:
    double x = 0, y = 0;
    NcGePoint2d() = default;
    NcGePoint2d(double ax, double ay) : x(ax), y(ay) {}
    static const NcGePoint2d kOrigin;

    double distanceTo(const NcGePoint2d& p) const;
    // Measures the straight distance, not each coordinate by itself. With a point tolerance of
    // 0.1, an offset of (0.08, 0.08) is about 0.113 away and so counts as different. The default
    // argument is read at each call, so it follows the current gTol.
    bool isEqualTo(const NcGePoint2d& p, const NcGeTol& tol = McGeContext::gTol) const { return distanceTo(p) <= tol.equalPoint(); }
    NcGeVector2d asVector() const { return {x, y}; }

    NcGePoint2d operator+(const NcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    NcGePoint2d operator-(const NcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    NcGeVector2d operator-(const NcGePoint2d& p) const { return {x - p.x, y - p.y}; }
    bool operator==(const NcGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const NcGePoint2d& p) const { return !isEqualTo(p); }
};

class NcGeVector3d {
public:
    double x = 0, y = 0, z = 0;
    NcGeVector3d() = default;
    NcGeVector3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    static const NcGeVector3d kXAxis, kYAxis, kZAxis, kIdentity;

    double length() const;
    NcGeVector3d normal() const;
    NcGeVector3d& normalize();
    // Zero for perpendicular vectors and negative when they point more than 90 degrees apart. It
    // equals the cosine of the angle only if both have length 1.
    double dotProduct(const NcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: X cross Y gives Z, and swapping the operands flips the sign. Parallel vectors
    // give the zero vector, which has no direction to normalise.
    NcGeVector3d crossProduct(const NcGeVector3d& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    NcGeVector3d perpVector() const;   // the X axis of the plane with this normal (arbitrary-axis rule)
    NcGeVector3d& transformBy(const NcGeMatrix3d& m);
    NcGeVector3d& rotateBy(double angle, const NcGeVector3d& axis);
    double angleTo(const NcGeVector3d& v) const;
    bool isZeroLength(const NcGeTol& tol = McGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isEqualTo(const NcGeVector3d& v, const NcGeTol& tol = McGeContext::gTol) const;
    // Drops z without projecting along any other direction, so it suits only vectors already
    // expressed in the wanted plane's coordinates.
    NcGeVector2d convert2d() const { return {x, y}; }

    NcGeVector3d operator+(const NcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    NcGeVector3d operator-(const NcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    NcGeVector3d operator-() const { return {-x, -y, -z}; }
    NcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    bool operator==(const NcGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const NcGeVector3d& v) const { return !isEqualTo(v); }
};

class NcGePoint3d {
public:
    double x = 0, y = 0, z = 0;
    NcGePoint3d() = default;
    NcGePoint3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    static const NcGePoint3d kOrigin;

    double distanceTo(const NcGePoint3d& p) const;
    NcGePoint3d& transformBy(const NcGeMatrix3d& m);
    bool isEqualTo(const NcGePoint3d& p, const NcGeTol& tol = McGeContext::gTol) const { return distanceTo(p) <= tol.equalPoint(); }
    // Gives the displacement from the origin to this point, for arithmetic that points themselves
    // do not offer.
    NcGeVector3d asVector() const { return {x, y, z}; }
    NcGePoint2d convert2d() const { return {x, y}; }

    NcGePoint3d operator+(const NcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    NcGePoint3d operator-(const NcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    NcGeVector3d operator-(const NcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    // Changes this point in place, unlike +, which leaves both operands alone and returns a new
    // point.
    NcGePoint3d& operator+=(const NcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    bool operator==(const NcGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const NcGePoint3d& p) const { return !isEqualTo(p); }
};

// Overloaded for points and vectors, so the operand's type picks the function; convert with
// asVector first when a position is to be treated as a displacement.
NcGePoint3d operator*(const NcGeMatrix3d& m, const NcGePoint3d& p);
NcGeVector3d operator*(const NcGeMatrix3d& m, const NcGeVector3d& v);

class NcGeScale3d {
public:
    // Starts at 1, not 0, so that a default scale leaves sizes unchanged.
    double sx = 1, sy = 1, sz = 1;
    NcGeScale3d() = default;
    // Explicit, so that a bare number is not silently taken as a uniform scale.
    explicit NcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
    NcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
};

using NcGePoint2dArray = NcArray<NcGePoint2d>;
using NcGePoint3dArray = NcArray<NcGePoint3d>;
using NcGeVector3dArray = NcArray<NcGeVector3d>;
using NcGeDoubleArray = NcArray<double>;

// Spellings the module's signatures use.
using AcGePoint3d = NcGePoint3d;
using AcGeVector3d = NcGeVector3d;
using AcGePoint2d = NcGePoint2d;
using AcGePoint3dArray = NcGePoint3dArray;
using McGeVector2d = NcGeVector2d;
using McGePoint2d = NcGePoint2d;
using McGePoint3d = NcGePoint3d;
using McGeVector3d = NcGeVector3d;
