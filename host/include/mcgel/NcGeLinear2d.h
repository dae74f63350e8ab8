/*
 * Keeps every line, ray and segment as one point plus one direction, and tells them apart only by
 * the parameter range each subclass allows along that direction. The intersection, distance and
 * closest-point queries are therefore declared once in the base class. A position is the point
 * plus t times the direction, with t between lowerBound and upperBound.
 */
#pragma once

// Straight lines in the plane: unbounded lines, rays and segments.

#include "NcGePoint.h"

class NcGeLinearEnt2d {
public:
    virtual ~NcGeLinearEnt2d() = default;

    NcGePoint2d pointOnLine() const { return m_point; }
    // Returned as stored and not necessarily of unit length: for a segment it spans the whole way
    // from start to end.
    NcGeVector2d direction() const { return m_dir; }
    // Where the two meet; false for parallel lines or a crossing outside either's extent.
    bool intersectWith(const NcGeLinearEnt2d& other, NcGePoint2d& point, const NcGeTol& tol = McGeContext::gTol) const;
    bool isOn(const NcGePoint2d& point, const NcGeTol& tol = McGeContext::gTol) const;
    double distanceTo(const NcGePoint2d& point) const;
    NcGePoint2d closestPointTo(const NcGePoint2d& point) const;
    bool isParallelTo(const NcGeLinearEnt2d& other, const NcGeTol& tol = McGeContext::gTol) const;

protected:
    NcGeLinearEnt2d() = default;
    NcGeLinearEnt2d(const NcGePoint2d& p, const NcGeVector2d& d) : m_point(p), m_dir(d) {}
    // The parameter range along m_dir (m_dir spans one unit of parameter).
    virtual double lowerBound() const = 0;
    virtual double upperBound() const = 0;
    // A bound is counted in multiples of m_dir, not in drawing units, so t must be in the same
    // measure before it is compared.
    double clampParam(double t) const;

    NcGePoint2d m_point;
    NcGeVector2d m_dir;
};

class NcGeLine2d : public NcGeLinearEnt2d {
public:
    NcGeLine2d() = default;
    NcGeLine2d(const NcGePoint2d& p, const NcGeVector2d& dir) : NcGeLinearEnt2d(p, dir) {}
protected:
    double lowerBound() const override;
    double upperBound() const override;
};

class NcGeRay2d : public NcGeLinearEnt2d {
public:
    NcGeRay2d() = default;
    NcGeRay2d(const NcGePoint2d& start, const NcGeVector2d& dir) : NcGeLinearEnt2d(start, dir) {}
    NcGeRay2d& set(const NcGePoint2d& start, const NcGeVector2d& dir) { m_point = start; m_dir = dir; return *this; }
protected:
    // Parameter 0 is the start point, so nothing behind it belongs to the ray.
    double lowerBound() const override { return 0.0; }
    double upperBound() const override;
};

class NcGeLineSeg2d : public NcGeLinearEnt2d {
public:
    NcGeLineSeg2d() = default;
    NcGeLineSeg2d(const NcGePoint2d& start, const NcGePoint2d& end) : NcGeLinearEnt2d(start, end - start) {}
    // Stores the difference, not the end point: (1,1) to (4,5) keeps direction (3,4), hence length
    // 5 and midpoint (2.5, 3). Changing m_point alone would shift the whole segment, because
    // endPoint is derived from both.
    NcGeLineSeg2d& set(const NcGePoint2d& start, const NcGePoint2d& end) { m_point = start; m_dir = end - start; return *this; }
    NcGePoint2d startPoint() const { return m_point; }
    NcGePoint2d endPoint() const { return m_point + m_dir; }
    NcGePoint2d midPoint() const { return m_point + m_dir * 0.5; }
    double length() const { return m_dir.length(); }
protected:
    double lowerBound() const override { return 0.0; }
    double upperBound() const override { return 1.0; }
};
