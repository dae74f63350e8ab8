/*
 * Gives lines, circles, arcs and the two kinds of polyline one set of curve queries, so that a
 * caller can ask for points, parameters and lengths through NcDbCurve without knowing the shape. A
 * parameter is the common coin: each curve type defines its range and turns it into a point or a
 * length, and the base adds queries by point and for the ends. Results come back through reference
 * arguments, with a status to test first. The heavy polyline keeps a whole light polyline inside
 * and forwards its geometry to it. Lines and circles hold rarely set values behind a pointer,
 * where null means the default.
 */
#pragma once

// Curves and points: lines, circles, arcs, light polylines, points.
// Curve parameters: a line runs from 0 to its length's end 1; circles and arcs use the angle in
// radians; a light polyline uses the vertex index plus the fraction along the segment.

#include "NcDbHeldApart.h"
#include "NcDbObject.h"
#include "NcGeCurve3d.h"
#include "NcGeLinear2d.h"

class NcDbCurve : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbCurve)

    virtual bool isClosed() const { return false; }
    virtual Nc::ErrorStatus getStartParam(double& param) const = 0;
    virtual Nc::ErrorStatus getEndParam(double& param) const = 0;
    virtual Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const = 0;
    // Has a body in the base, unlike its pure neighbours: the line, circle and arc below use it as
    // it is, while the polylines put their own in its place.
    virtual Nc::ErrorStatus getParamAtPoint(const NcGePoint3d& point, double& param) const;
    virtual Nc::ErrorStatus getDistAtParam(double param, double& dist) const = 0;
    // Not virtual, like the two end point queries below: a new curve type supplies the virtual
    // queries and does not override these.
    Nc::ErrorStatus getDistAtPoint(const NcGePoint3d& point, double& dist) const;
    Nc::ErrorStatus getStartPoint(NcGePoint3d& point) const;
    Nc::ErrorStatus getEndPoint(NcGePoint3d& point) const;
    // Never extends the curve; fails for an empty curve.
    virtual Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const = 0;

protected:
    // Protected, as is the copy constructor: a curve is made or copied only as part of a derived
    // type.
    NcDbCurve() = default;
    NcDbCurve(const NcDbCurve&) = default;
};

class NcDbLine : public NcDbCurve {
public:
    NCRX_DECLARE_MEMBERS(NcDbLine)
    NCDB_DECLARE_CLONE(NcDbLine)
    NcDbLine() = default;
    // The points are taken unchecked, so equal ones give a line of no length; code that divides by
    // the length or needs a direction has to allow for that.
    NcDbLine(const NcGePoint3d& start, const NcGePoint3d& end) : m_start(start), m_end(end) {}

    NcGePoint3d startPoint() const { return m_start; }
    NcGePoint3d endPoint() const { return m_end; }
    Nc::ErrorStatus setStartPoint(const NcGePoint3d& p) { m_start = p; return Nc::eOk; }
    Nc::ErrorStatus setEndPoint(const NcGePoint3d& p) { m_end = p; return Nc::eOk; }
    // Null m_rare stands for the defaults, so reading allocates nothing; the value written here
    // must stay equal to the initial one in Rare.
    NcGeVector3d normal() const { return m_rare ? m_rare->normal : NcGeVector3d::kZAxis; }
    // The pointer to member names the field to set, so that one helper serves both the normal and
    // the thickness.
    void setNormal(const NcGeVector3d& n) { setHeldApart(m_rare, &Rare::normal, n); }
    double thickness() const { return m_rare ? m_rare->thickness : 0; }
    void setThickness(double t) { setHeldApart(m_rare, &Rare::thickness, t); }

    Nc::ErrorStatus getStartParam(double& param) const override;
    Nc::ErrorStatus getEndParam(double& param) const override;
    // The parameter is a fraction of the line, not a length: from (0,0,0) to (3,4,0), parameter
    // 0.5 is the point (1.5,2,0), at distance 2.5 from the start.
    Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const override;
    Nc::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const override;
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    // Written out because a unique_ptr cannot be copied: the copy gets a Rare of its own, or none
    // where the other has none, so that changing one line later leaves the other alone. A member
    // added to the class must be added here too.
    NcDbLine(const NcDbLine& other)
        : NcDbCurve(other), m_start(other.m_start), m_end(other.m_end),
          m_rare(other.m_rare ? std::make_unique<Rare>(*other.m_rare) : nullptr)
    {
    }
    // What most lines leave at its default (a plan draws a leader line at each of a million
    // marks): held apart, once set.
    struct Rare {
        // Once either field is set the block exists and both are read from it: a line given only a
        // thickness still answers the Z axis because of this initial value.
        NcGeVector3d normal = NcGeVector3d::kZAxis;
        double thickness = 0;
    };
    NcGePoint3d m_start, m_end;
    std::unique_ptr<Rare> m_rare;
};

class NcDbCircle : public NcDbCurve {
public:
    NCRX_DECLARE_MEMBERS(NcDbCircle)
    NCDB_DECLARE_CLONE(NcDbCircle)
    NcDbCircle() = default;
    // The normal goes through setNormal because the member is a pointer to a held-apart value; the
    // radius is stored as given, without passing through setRadius.
    NcDbCircle(const NcGePoint3d& center, const NcGeVector3d& normal, double radius) : m_center(center), m_radius(radius)
    {
        setNormal(normal);
    }

    NcGePoint3d center() const { return m_center; }
    Nc::ErrorStatus setCenter(const NcGePoint3d& p) { m_center = p; return Nc::eOk; }
    double radius() const { return m_radius; }
    Nc::ErrorStatus setRadius(double r);
    NcGeVector3d normal() const { return m_normal ? m_normal->normal : NcGeVector3d::kZAxis; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& n)
    {
        setHeldApart(m_normal, &Normal::normal, n);
        return Nc::eOk;
    }

    bool isClosed() const override { return true; }
    Nc::ErrorStatus getStartParam(double& param) const override;
    Nc::ErrorStatus getEndParam(double& param) const override;
    Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const override;
    // Parameters are radians, so a length is the radius times the angle: with radius 2, two
    // parameters pi/2 apart lie pi apart along the circle.
    Nc::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const override;
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    // Copies the held-apart normal into a block of the new circle's own, as the line does; a new
    // member has to be listed here as well.
    NcDbCircle(const NcDbCircle& other)
        : NcDbCurve(other), m_center(other.m_center),
          m_normal(other.m_normal ? std::make_unique<Normal>(*other.m_normal) : nullptr), m_radius(other.m_radius)
    {
    }
    // The plane most circles leave at the world's (a plan draws one at each of a million marks):
    // held apart, once set otherwise.
    struct Normal {
        // Must equal the fallback in normal(), so that a circle with a block and one without agree
        // on the default plane.
        NcGeVector3d normal = NcGeVector3d::kZAxis;
    };
    NcGePoint3d m_center;
    std::unique_ptr<Normal> m_normal;
    double m_radius = 0;
};

class NcDbArc : public NcDbCurve {
public:
    NCRX_DECLARE_MEMBERS(NcDbArc)
    NCDB_DECLARE_CLONE(NcDbArc)
    NcDbArc() = default;
    // Takes no normal: the arc lies in the world's plane until setNormal is called.
    NcDbArc(const NcGePoint3d& center, double radius, double startAngle, double endAngle)
        : m_center(center), m_radius(radius), m_start(startAngle), m_end(endAngle) {}

    NcGePoint3d center() const { return m_center; }
    Nc::ErrorStatus setCenter(const NcGePoint3d& p) { m_center = p; return Nc::eOk; }
    double radius() const { return m_radius; }
    Nc::ErrorStatus setRadius(double r) { m_radius = r; return Nc::eOk; }
    double startAngle() const { return m_start; }
    // Angles are kept exactly as given, in radians, neither wrapped nor ordered: 5.5 to 1.0 stays
    // so, and code that subtracts the start from the end must expect a negative difference.
    Nc::ErrorStatus setStartAngle(double a) { m_start = a; return Nc::eOk; }
    double endAngle() const { return m_end; }
    Nc::ErrorStatus setEndAngle(double a) { m_end = a; return Nc::eOk; }
    NcGeVector3d normal() const { return m_normal; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& n) { m_normal = n; return Nc::eOk; }
    NcGeCircArc3d geArc() const;

    Nc::ErrorStatus getStartParam(double& param) const override;
    Nc::ErrorStatus getEndParam(double& param) const override;
    Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const override;
    Nc::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const override;
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    // The default copy is enough here, since the arc holds its normal by value rather than behind
    // a pointer.
    NcDbArc(const NcDbArc&) = default;
    NcGePoint3d m_center;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
    double m_radius = 0, m_start = 0, m_end = 0;
};

// An entity but not a curve: it has no parameters or length, so code that handles entities as
// NcDbCurve does not cover points.
class NcDbPoint : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbPoint)
    NCDB_DECLARE_CLONE(NcDbPoint)
    NcDbPoint() = default;
    explicit NcDbPoint(const NcGePoint3d& position) : m_position(position) {}
    NcGePoint3d position() const { return m_position; }
    Nc::ErrorStatus setPosition(const NcGePoint3d& p) { m_position = p; return Nc::eOk; }
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    NcDbPoint(const NcDbPoint&) = default;
    NcGePoint3d m_position;
};

// A light polyline: 2D vertices with bulges and widths in the plane of its normal at its elevation.
class NcDbPolyline : public NcDbCurve {
public:
    NCRX_DECLARE_MEMBERS(NcDbPolyline)
    NCDB_DECLARE_CLONE(NcDbPolyline)
    NcDbPolyline() = default;
    // Reserves room only: numVerts() is still 0 afterwards, and vertices must be added before an
    // index is valid. Explicit, so that a bare number does not turn into a polyline.
    explicit NcDbPolyline(unsigned int reservedVertices) { m_vertices.reserve(reservedVertices); }

    // Bulge and widths describe the segment that leaves this vertex, not the one that arrives; on
    // the last vertex they matter to the closing segment.
    struct Vertex {
        NcGePoint2d point;
        // The tangent of a quarter of the arc's angle, positive for counterclockwise: 0 is a
        // straight segment, 1 a half circle, about 0.414 a quarter circle.
        double bulge = 0;
        double startWidth = 0;
        double endWidth = 0;
    };

    // index 0 prepends, numVerts() appends; widths below 0 take the constant width.
    Nc::ErrorStatus addVertexAt(unsigned int index, const NcGePoint2d& point, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0);
    Nc::ErrorStatus removeVertexAt(unsigned int index);
    unsigned int numVerts() const { return unsigned(m_vertices.size()); }
    // This overload answers in the polyline's own plane, without elevation or normal; the type of
    // the point passed picks between the two.
    Nc::ErrorStatus getPointAt(unsigned int index, NcGePoint2d& point) const;
    Nc::ErrorStatus getPointAt(unsigned int index, NcGePoint3d& point) const;   // in world coordinates
    Nc::ErrorStatus setPointAt(unsigned int index, const NcGePoint2d& point);
    Nc::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Nc::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Nc::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Nc::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    Nc::ErrorStatus getConstantWidth(double& width) const;   // eNotApplicable when widths differ
    Nc::ErrorStatus setConstantWidth(double width);
    // A reference to the live vector, not a copy: adding or removing vertices can leave references
    // and iterators into it dangling.
    const std::vector<Vertex>& vertices() const { return m_vertices; }
    void reset(bool reuse, unsigned int numVerts);   // keeps the first numVerts vertices when reuse

    bool isClosed() const override { return m_closed; }
    // Changes the flag alone and adds no vertex. With four vertices, an open polyline has segments
    // 0 to 2; closing it adds segment 3, from vertex 3 back to vertex 0, so parameter 3.5 falls on
    // it.
    void setClosed(bool closed) { m_closed = closed; }
    double elevation() const { return m_elevation; }
    // The stored vertices stay as they are, so the whole polyline moves along its normal: with the
    // Z axis as normal, going from 0 to 5 lifts each world point by 5.
    void setElevation(double e) { m_elevation = e; }
    NcGeVector3d normal() const { return m_normal; }
    // Changes the plane and leaves the 2D vertices alone, so their world positions change with it;
    // to keep the world positions, the vertices have to be worked out anew.
    void setNormal(const NcGeVector3d& n) { m_normal = n; }
    double thickness() const { return m_thickness; }
    void setThickness(double t) { m_thickness = t; }

    // Segment i runs from vertex i to vertex i+1 (to vertex 0 for the closing one). A segment that
    // does not exist (the closing segment of an open polyline) answers kEmpty.
    NcDb::SegType segType(unsigned int index) const;
    Nc::ErrorStatus getLineSegAt(unsigned int index, NcGeLineSeg3d& segment) const;
    Nc::ErrorStatus getLineSegAt(unsigned int index, NcGeLineSeg2d& segment) const;
    Nc::ErrorStatus getArcSegAt(unsigned int index, NcGeCircArc3d& arc) const;

    Nc::ErrorStatus getStartParam(double& param) const override;
    Nc::ErrorStatus getEndParam(double& param) const override;
    Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const override;
    Nc::ErrorStatus getParamAtPoint(const NcGePoint3d& point, double& param) const override;
    Nc::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const override;
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    // Needed for copying: NcDb2dPolyline holds a polyline by value, and without access to the
    // private copy constructor below its own defaulted one would be deleted.
    friend class NcDb2dPolyline;
    NcDbPolyline(const NcDbPolyline&) = default;
    unsigned int numSegments() const;
    NcGePoint3d toWorld(const NcGePoint2d& p) const;
    // The way back from toWorld; the result has two coordinates, so a point's height off the plane
    // is lost.
    NcGePoint2d toPlane(const NcGePoint3d& p) const;
    // Point and length of segment i at fraction t.
    NcGePoint2d segmentPoint(unsigned int i, double t) const;
    double segmentLength(unsigned int i) const;
    // Takes a point in plane coordinates, so a world point goes through toPlane first; the second
    // result comes back in distance.
    double segmentParamOf(unsigned int i, const NcGePoint2d& p, double& distance) const;

    std::vector<Vertex> m_vertices;
    bool m_closed = false;
    // The constant width is what a vertex added with a negative width takes.
    double m_elevation = 0, m_thickness = 0, m_constantWidth = 0;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
};

// A heavy 2D polyline: vertices with bulges in the plane of its normal at its elevation. Curve
// queries follow the light polyline's (parameter = vertex index + fraction).
class NcDb2dPolyline : public NcDbCurve {
public:
    NCRX_DECLARE_MEMBERS(NcDb2dPolyline)
    NCDB_DECLARE_CLONE(NcDb2dPolyline)
    NcDb2dPolyline() = default;
    // Vertices in world coordinates (their heights are taken from the first one).
    NcDb2dPolyline(const NcGePoint3dArray& vertices, bool closed = false);

    Nc::ErrorStatus appendVertex(const NcGePoint3d& point, double bulge = 0.0);
    // A vertex given in the polyline's own plane (its coordinate system), as a file holds it.
    Nc::ErrorStatus appendPlaneVertex(const NcGePoint2d& point, double bulge = 0.0)
    {
        // The index equal to the count appends. No widths are passed, so the vertex takes the
        // shape's constant width, which starts at 0.
        return m_shape.addVertexAt(m_shape.numVerts(), point, bulge);
    }
    unsigned int numVerts() const { return m_shape.numVerts(); }
    Nc::ErrorStatus getPointAt(unsigned int index, NcGePoint3d& point) const { return m_shape.getPointAt(index, point); }
    Nc::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const { return m_shape.getBulgeAt(index, bulge); }
    bool isClosed() const override { return m_shape.isClosed(); }
    void makeClosed() { m_shape.setClosed(true); }
    void makeOpen() { m_shape.setClosed(false); }
    double elevation() const { return m_shape.elevation(); }
    void setElevation(double e) { m_shape.setElevation(e); }
    NcGeVector3d normal() const { return m_shape.normal(); }
    // Reaches the shape's plane only: vertices already added keep their plane coordinates and turn
    // with the new normal.
    void setNormal(const NcGeVector3d& n) { m_shape.setNormal(n); }
    // Read-only access to what this class does not forward, such as widths and segments.
    const NcDbPolyline& shape() const { return m_shape; }

    Nc::ErrorStatus getStartParam(double& p) const override { return m_shape.getStartParam(p); }
    Nc::ErrorStatus getEndParam(double& p) const override { return m_shape.getEndParam(p); }
    Nc::ErrorStatus getPointAtParam(double param, NcGePoint3d& point) const override { return m_shape.getPointAtParam(param, point); }
    // Has to be forwarded although the base has a body for it: without this line the base's
    // version would answer instead of the light polyline's.
    Nc::ErrorStatus getParamAtPoint(const NcGePoint3d& point, double& param) const override { return m_shape.getParamAtPoint(point, param); }
    Nc::ErrorStatus getDistAtParam(double param, double& dist) const override { return m_shape.getDistAtParam(param, dist); }
    Nc::ErrorStatus getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend = false) const override
    {
        return m_shape.getClosestPointTo(given, closest, extend);
    }
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override { return m_shape.transformBy(xform); }
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override { return m_shape.getGeomExtents(extents); }

private:
    NcDb2dPolyline(const NcDb2dPolyline&) = default;
    // Held by value, so it is never null and is copied and destroyed with this polyline; closed
    // flag, elevation and normal are kept only here.
    NcDbPolyline m_shape;
};
