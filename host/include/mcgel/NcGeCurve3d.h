/*
 * Describes a bounded curve by a parameter range and two mappings, parameter to point and point to
 * parameter. The base class builds its end points and closest-point query from those virtual calls
 * alone, so a new curve type gets them by supplying evalPoint, paramOf and the two bounds.
 * Segments run over the fixed range 0 to 1, while arcs use their stored angles as the range.
 */
#pragma once

// Bounded curves in space: line segments and circular arcs, with parameters.

#include "NcGeMatrix3d.h"

class NcGeCurve3d {
public:
    virtual ~NcGeCurve3d() = default;
    virtual NcGePoint3d evalPoint(double param) const = 0;
    // The parameter of a point on the curve; for points off it, of the closest point.
    virtual double paramOf(const NcGePoint3d& point, const NcGeTol& tol = McGeContext::gTol) const = 0;
    // Virtual but not pure, so a curve type may keep this test or replace it. The default
    // tolerance is repeated on the paramOf overrides because C++ takes default arguments from the
    // static type of the call.
    virtual bool isOn(const NcGePoint3d& point, const NcGeTol& tol = McGeContext::gTol) const;
    virtual double startParam() const = 0;
    virtual double endParam() const = 0;
    NcGePoint3d startPoint() const { return evalPoint(startParam()); }
    NcGePoint3d endPoint() const { return evalPoint(endParam()); }
    // Goes through the parameter and back, so it is right only while paramOf answers the closest
    // point's parameter for points off the curve.
    NcGePoint3d closestPointTo(const NcGePoint3d& point) const { return evalPoint(paramOf(point)); }
};

// Parameter 0 at the start, 1 at the end.
class NcGeLineSeg3d : public NcGeCurve3d {
public:
    NcGeLineSeg3d() = default;
    NcGeLineSeg3d(const NcGePoint3d& start, const NcGePoint3d& end) : m_start(start), m_end(end) {}
    NcGeLineSeg3d& set(const NcGePoint3d& start, const NcGePoint3d& end) { m_start = start; m_end = end; return *this; }
    NcGePoint3d evalPoint(double param) const override;
    double paramOf(const NcGePoint3d& point, const NcGeTol& tol = McGeContext::gTol) const override;
    double startParam() const override { return 0.0; }
    double endParam() const override { return 1.0; }
    double length() const { return m_start.distanceTo(m_end); }
    // Halfway in parameter is halfway in distance here because a segment's parameter runs evenly
    // from start to end.
    NcGePoint3d midPoint() const { return evalPoint(0.5); }

private:
    NcGePoint3d m_start, m_end;
};

// Parameter = angle in radians from the reference vector, counter-clockwise about the normal.
class NcGeCircArc3d : public NcGeCurve3d {
public:
    NcGeCircArc3d() = default;
    NcGeCircArc3d(const NcGePoint3d& center, const NcGeVector3d& normal, double radius);   // full circle
    NcGeCircArc3d(const NcGePoint3d& center, const NcGeVector3d& normal, const NcGeVector3d& refVec,
                  double radius, double startAngle, double endAngle);
    // The arc through three points.
    NcGeCircArc3d(const NcGePoint3d& start, const NcGePoint3d& mid, const NcGePoint3d& end);

    NcGePoint3d evalPoint(double param) const override;
    double paramOf(const NcGePoint3d& point, const NcGeTol& tol = McGeContext::gTol) const override;
    double startParam() const override { return m_startAngle; }
    double endParam() const override { return m_endAngle; }
    NcGePoint3d center() const { return m_center; }
    NcGeVector3d normal() const { return m_normal; }
    NcGeVector3d refVec() const { return m_ref; }
    double radius() const { return m_radius; }
    double startAng() const { return m_startAngle; }
    double endAng() const { return m_endAngle; }
    // Needs angles in radians with the end not below the start, or the length comes out negative.
    // Radius 2 from 0 to pi/2 gives about 3.14.
    double length() const { return m_radius * (m_endAngle - m_startAngle); }

private:
    NcGePoint3d m_center;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
    NcGeVector3d m_ref = NcGeVector3d::kXAxis;
    // A default-constructed arc is degenerate: radius 0 and an empty angle range, at the origin in
    // the XY plane.
    double m_radius = 0, m_startAngle = 0, m_endAngle = 0;
};
