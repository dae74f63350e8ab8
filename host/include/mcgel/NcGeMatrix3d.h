/*
 * Holds the sixteen entries of a transformation openly, indexed by row and then column, with the
 * translation in the last column. The setTo methods rebuild an existing matrix and return a
 * reference for chaining, while the static functions of similar names return a new matrix.
 * Transformations are combined by multiplication and applied to points and vectors by the
 * operators declared with those types.
 */
#pragma once

// A 4x4 affine transformation of space (column vectors: p' = M p).

#include "NcGePoint.h"

class NcGeMatrix3d {
public:
    // Has no initialiser of its own, so the constructor has to fill it. Code that writes entries
    // directly must keep the bottom row at 0 0 0 1 for the matrix to stay affine.
    double entry[4][4];

    NcGeMatrix3d();   // identity
    static const NcGeMatrix3d kIdentity;

    NcGeMatrix3d& setToIdentity();
    NcGeMatrix3d& setToTranslation(const NcGeVector3d& v);
    NcGeMatrix3d& setToScaling(double factor, const NcGePoint3d& center = NcGePoint3d::kOrigin);
    NcGeMatrix3d& setToRotation(double angle, const NcGeVector3d& axis, const NcGePoint3d& center = NcGePoint3d::kOrigin);
    NcGeMatrix3d& setCoordSystem(const NcGePoint3d& origin, const NcGeVector3d& xAxis,
                                 const NcGeVector3d& yAxis, const NcGeVector3d& zAxis);
    NcGeMatrix3d& setToWorldToPlane(const NcGeVector3d& normal);
    NcGeMatrix3d& setToPlaneToWorld(const NcGeVector3d& normal);
    NcGeMatrix3d& setToAlignCoordSys(const NcGePoint3d& fromOrigin, const NcGeVector3d& fromX, const NcGeVector3d& fromY,
                                     const NcGeVector3d& fromZ, const NcGePoint3d& toOrigin, const NcGeVector3d& toX,
                                     const NcGeVector3d& toY, const NcGeVector3d& toZ);

    static NcGeMatrix3d translation(const NcGeVector3d& v);
    static NcGeMatrix3d scaling(double factor, const NcGePoint3d& center = NcGePoint3d::kOrigin);
    static NcGeMatrix3d rotation(double angle, const NcGeVector3d& axis, const NcGePoint3d& center = NcGePoint3d::kOrigin);
    static NcGeMatrix3d worldToPlane(const NcGeVector3d& normal);
    static NcGeMatrix3d planeToWorld(const NcGeVector3d& normal);

    void getCoordSystem(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis, NcGeVector3d& zAxis) const;
    // Reads the last column of the top three rows: a matrix that moves by (5, 0, 2) has 5 in
    // entry[0][3] and 2 in entry[2][3].
    NcGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

    NcGeMatrix3d& invert();
    NcGeMatrix3d inverse() const;
    double det() const;
    bool isSingular(const NcGeTol& tol = McGeContext::gTol) const;
    double scale() const;   // largest axis scale factor
    NcGeMatrix3d& preMultiplyBy(const NcGeMatrix3d& left);
    NcGeMatrix3d& postMultiplyBy(const NcGeMatrix3d& right);
    // Order matters: with column vectors the right factor acts first, so (A * B) * p applies B to
    // p and then A.
    NcGeMatrix3d operator*(const NcGeMatrix3d& right) const;
    NcGeMatrix3d& operator*=(const NcGeMatrix3d& right);
    bool isEqualTo(const NcGeMatrix3d& m, const NcGeTol& tol = McGeContext::gTol) const;
    // Equality is within the default tolerance, so matrices that differ by rounding can still
    // compare equal.
    bool operator==(const NcGeMatrix3d& m) const { return isEqualTo(m); }
    // Neither index is checked; row and column must both be 0 to 3.
    double operator()(int row, int column) const { return entry[row][column]; }
    double& operator()(int row, int column) { return entry[row][column]; }
};
