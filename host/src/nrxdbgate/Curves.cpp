/*
 * Answers geometric questions about lines, circles, arcs, points and polylines, and moves them by
 * a matrix. The curves share one scheme: getStartParam and getEndParam give a range of a single
 * number, which getPointAtParam and getDistAtParam turn into a position or a length. That number
 * is a length on a line, an angle on a circle or arc, and segment index plus fraction on a
 * polyline. Polylines keep 2D vertices in a plane set by a normal and an elevation, and toWorld
 * and toPlane carry points across. When an arc or polyline is transformed, its world points must
 * be taken before the stored plane changes.
 */
#include "NcDbCurves.h"
#include "BulgeArc.h"

#include <algorithm>
#include <cmath>

NCRX_DEFINE_MEMBERS(NcDbCurve, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbLine, NcDbCurve)
NCRX_DEFINE_MEMBERS(NcDbCircle, NcDbCurve)
NCRX_DEFINE_MEMBERS(NcDbArc, NcDbCurve)
NCRX_DEFINE_MEMBERS(NcDbPoint, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbPolyline, NcDbCurve)
NCRX_DEFINE_MEMBERS(NcDb2dPolyline, NcDbCurve)

// ---------------------------------------------------------------- curve

Nc::ErrorStatus NcDbCurve::getParamAtPoint(const NcGePoint3d& point, double& param) const
{
    // Generic: sample, then refine by bisection on the distance.
    double a = 0, b = 0;
    // Any failure to get the range is reported as degenerate geometry, whatever status the range
    // call itself gave.
    if (getStartParam(a) != Nc::eOk || getEndParam(b) != Nc::eOk)
        return Nc::eDegenerateGeometry;
    // The 257 samples, both ends included, only have to find the right neighbourhood, so that the
    // refinement below does not settle in another dip of the distance.
    const int n = 256;
    double best = a, bestDist = -1;
    for (int i = 0; i <= n; ++i) {
        const double t = a + (b - a) * i / n;
        NcGePoint3d p;
        // The status is not looked at, since t stays between the curve's own first and last
        // parameter.
        getPointAtParam(t, p);
        const double d = p.distanceTo(point);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = t;
        }
    }
    // The search narrows to one sample step on either side of the best sample, cut off at the
    // ends. For a range of 0 to 256 and a best sample at 10, that is 9 to 11.
    double lo = std::max(a, best - (b - a) / n), hi = std::min(b, best + (b - a) / n);
    // Each round compares two inner points and drops the outer third next to the farther one.
    // Sixty rounds leave (2/3)^60 of the bracket, about 3e-11.
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        NcGePoint3d p1, p2;
        getPointAtParam(m1, p1);
        getPointAtParam(m2, p2);
        if (p1.distanceTo(point) < p2.distanceTo(point))
            hi = m2;
        else
            lo = m1;
    }
    param = (lo + hi) / 2;
    NcGePoint3d on;
    getPointAtParam(param, on);
    // param is written either way; the status tells whether the point lies on the curve to within
    // 1e-6 drawing units.
    return on.distanceTo(point) <= 1e-6 ? Nc::eOk : Nc::eInvalidInput;
}

// Goes by way of the parameter, so a point off the curve returns the status of getParamAtPoint and
// leaves dist untouched.
Nc::ErrorStatus NcDbCurve::getDistAtPoint(const NcGePoint3d& point, double& dist) const
{
    double param = 0;
    const Nc::ErrorStatus es = getParamAtPoint(point, param);
    if (es != Nc::eOk)
        return es;
    return getDistAtParam(param, dist);
}

// Evaluates the curve at its first parameter. If there is no range, that status is passed on and
// point is not written.
Nc::ErrorStatus NcDbCurve::getStartPoint(NcGePoint3d& point) const
{
    double p = 0;
    const Nc::ErrorStatus es = getStartParam(p);
    return es != Nc::eOk ? es : getPointAtParam(p, point);
}

Nc::ErrorStatus NcDbCurve::getEndPoint(NcGePoint3d& point) const
{
    double p = 0;
    const Nc::ErrorStatus es = getEndParam(p);
    return es != Nc::eOk ? es : getPointAtParam(p, point);
}

// ---------------------------------------------------------------- line

Nc::ErrorStatus NcDbLine::getStartParam(double& p) const { p = 0; return Nc::eOk; }
// The parameter is the length from the start: a line from (0,0,0) to (3,4,0) runs from 0 to 5.
Nc::ErrorStatus NcDbLine::getEndParam(double& p) const { p = m_start.distanceTo(m_end); return Nc::eOk; }

Nc::ErrorStatus NcDbLine::getPointAtParam(double param, NcGePoint3d& point) const
{
    const double len = m_start.distanceTo(m_end);
    // The slack admits a parameter that rounding has pushed just past an end.
    if (param < -1e-9 || param > len + 1e-9)
        return Nc::eInvalidInput;
    // On a line from (0,0,0) to (3,4,0), parameter 2.5 is the fraction 0.5 and gives (1.5,2,0). A
    // line of no length would divide by zero, so it answers with its start.
    point = len > 0 ? m_start + (m_end - m_start) * (param / len) : m_start;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbLine::getDistAtParam(double param, double& dist) const
{
    // The parameter is already a length, so nothing is converted; its range is not checked here.
    dist = param;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbLine::getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool extend) const
{
    const NcGeVector3d d = m_end - m_start;
    const double len2 = d.dotProduct(d);
    // Projects the point as a fraction of the line. From (0,0,0) to (10,0,0), the point (4,3,0)
    // gives 40/100 = 0.4 and so (4,0,0). A line of no length gets 0, its start.
    double t = len2 > 0 ? (given - m_start).dotProduct(d) / len2 : 0;
    if (!extend)
        t = std::clamp(t, 0.0, 1.0);
    closest = m_start + d * t;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbLine::transformBy(const NcGeMatrix3d& m)
{
    m_start.transformBy(m);
    m_end.transformBy(m);
    setNormal((m * normal()).normal());
    return Nc::eOk;
}

Nc::ErrorStatus NcDbLine::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    e.addPoint(m_start);
    e.addPoint(m_end);
    return Nc::eOk;
}

// ---------------------------------------------------------------- circle and arc

Nc::ErrorStatus NcDbCircle::setRadius(double r)
{
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(r > 0))
        return Nc::eInvalidInput;
    m_radius = r;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbCircle::getStartParam(double& p) const { p = 0; return Nc::eOk; }
// The parameter is an angle in radians over one full turn, so both ends of the range fall on the
// same point.
Nc::ErrorStatus NcDbCircle::getEndParam(double& p) const { p = 2 * M_PI; return Nc::eOk; }

Nc::ErrorStatus NcDbCircle::getPointAtParam(double param, NcGePoint3d& point) const
{
    point = NcGeCircArc3d(m_center, normal(), m_radius).evalPoint(param);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbCircle::getDistAtParam(double param, double& dist) const
{
    // Length is angle times radius: with radius 2, parameter pi gives about 6.28.
    dist = param * m_radius;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbCircle::getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool) const
{
    NcGeCircArc3d arc(m_center, normal(), m_radius);
    closest = arc.evalPoint(arc.paramOf(given));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbCircle::transformBy(const NcGeMatrix3d& m)
{
    // The new radius is the length of a transformed radius vector, so a scale of 2 doubles it and
    // a rotation leaves it. It must be computed before setNormal and m_radius change, as it is
    // built from both.
    const NcGeVector3d radiusVector = m * (normal().perpVector() * m_radius);
    m_center.transformBy(m);
    setNormal((m * normal()).normal());
    m_radius = radiusVector.length();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbCircle::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    e.addPoint(m_center - NcGeVector3d(m_radius, m_radius, 0));
    e.addPoint(m_center + NcGeVector3d(m_radius, m_radius, 0));
    return Nc::eOk;
}

NcGeCircArc3d NcDbArc::geArc() const
{
    // Angle zero lies along perpVector of the normal. transformBy measures its new angles from the
    // same direction, so the two must stay in step.
    return NcGeCircArc3d(m_center, m_normal, m_normal.perpVector(), m_radius, m_start, m_end);
}

Nc::ErrorStatus NcDbArc::getStartParam(double& p) const { p = m_start; return Nc::eOk; }
// Asks the built arc instead of returning m_end, because transformBy can store an end angle
// smaller than the start angle.
Nc::ErrorStatus NcDbArc::getEndParam(double& p) const { p = geArc().endAng(); return Nc::eOk; }

Nc::ErrorStatus NcDbArc::getPointAtParam(double param, NcGePoint3d& point) const
{
    point = geArc().evalPoint(param);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbArc::getDistAtParam(double param, double& dist) const
{
    // Measured from the start angle: an arc of radius 3 that starts at 1 radian gives 3 at
    // parameter 2.
    dist = (param - m_start) * m_radius;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbArc::getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool) const
{
    const NcGeCircArc3d arc = geArc();
    const double t = arc.paramOf(given);
    // Only the upper end is tested, so this counts on paramOf giving an angle at or past the
    // start. For a point facing the gap, the nearer end point is the answer.
    if (t <= arc.endAng())
        closest = arc.evalPoint(t);
    else {
        const NcGePoint3d s = arc.startPoint(), e = arc.endPoint();
        closest = s.distanceTo(given) < e.distanceTo(given) ? s : e;
    }
    return Nc::eOk;
}

Nc::ErrorStatus NcDbArc::transformBy(const NcGeMatrix3d& m)
{
    const NcGeCircArc3d arc = geArc();
    // The ends are kept as world points, worked out while centre, normal, radius and angles are
    // still the old ones.
    const NcGePoint3d s = m * arc.startPoint(), e = m * arc.endPoint();
    const NcGeVector3d radiusVector = m * (m_normal.perpVector() * m_radius);
    m_center.transformBy(m);
    m_normal = (m * m_normal).normal();
    m_radius = radiusVector.length();
    // perpVector chooses its own direction for the new normal, which need not be the old one
    // transformed. The old angles would then mean other points, so both are measured anew in the
    // axes x and y.
    const NcGeVector3d x = m_normal.perpVector(), y = m_normal.crossProduct(x);
    m_start = std::atan2((s - m_center).dotProduct(y), (s - m_center).dotProduct(x));
    // atan2 answers between -pi and pi, so an end at 190 degrees is stored as -170, below a start
    // at 170.
    m_end = std::atan2((e - m_center).dotProduct(y), (e - m_center).dotProduct(x));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbArc::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    const NcGeCircArc3d arc = geArc();
    // The box is built from 33 points at even angles, both ends among them; a half circle is
    // sampled every 5.625 degrees.
    for (int i = 0; i <= 32; ++i)
        e.addPoint(arc.evalPoint(arc.startAng() + (arc.endAng() - arc.startAng()) * i / 32));
    return Nc::eOk;
}

// ---------------------------------------------------------------- point

Nc::ErrorStatus NcDbPoint::transformBy(const NcGeMatrix3d& m)
{
    m_position.transformBy(m);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPoint::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    e.addPoint(m_position);
    return Nc::eOk;
}

// ---------------------------------------------------------------- light polyline

Nc::ErrorStatus NcDbPolyline::addVertexAt(unsigned int index, const NcGePoint2d& point, double bulge, double startWidth,
                                          double endWidth)
{
    // An index equal to the number of vertices appends; a larger one would leave a gap.
    if (index > m_vertices.size())
        return Nc::eInvalidIndex;
    Vertex v;
    v.point = point;
    v.bulge = bulge;
    // A negative width stands for "not given" and takes the constant width.
    v.startWidth = startWidth < 0 ? m_constantWidth : startWidth;
    v.endWidth = endWidth < 0 ? m_constantWidth : endWidth;
    m_vertices.insert(m_vertices.begin() + index, v);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::removeVertexAt(unsigned int index)
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    m_vertices.erase(m_vertices.begin() + index);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getPointAt(unsigned int index, NcGePoint2d& point) const
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    point = m_vertices[index].point;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getPointAt(unsigned int index, NcGePoint3d& point) const
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    point = toWorld(m_vertices[index].point);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::setPointAt(unsigned int index, const NcGePoint2d& point)
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    m_vertices[index].point = point;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    bulge = m_vertices[index].bulge;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::setBulgeAt(unsigned int index, double bulge)
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    // The bulge shapes the segment that starts at this vertex, so on an open polyline the last
    // vertex's bulge is stored but bends nothing.
    m_vertices[index].bulge = bulge;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const
{
    if (index >= m_vertices.size())
        return Nc::eInvalidIndex;
    startWidth = m_vertices[index].startWidth;
    endWidth = m_vertices[index].endWidth;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth)
{
    // Negative widths are refused here, while addVertexAt replaces them by the constant width. The
    // status is the same as for a bad index.
    if (index >= m_vertices.size() || startWidth < 0 || endWidth < 0)
        return Nc::eInvalidIndex;
    m_vertices[index].startWidth = startWidth;
    m_vertices[index].endWidth = endWidth;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getConstantWidth(double& width) const
{
    // width is filled in even when some vertex differs and eNotApplicable is returned. With no
    // vertices the answer is eOk.
    width = m_constantWidth;
    for (const Vertex& v : m_vertices)
        if (v.startWidth != m_constantWidth || v.endWidth != m_constantWidth)
            return Nc::eNotApplicable;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::setConstantWidth(double width)
{
    if (width < 0)
        return Nc::eInvalidInput;
    m_constantWidth = width;
    for (Vertex& v : m_vertices)
        v.startWidth = v.endWidth = width;
    return Nc::eOk;
}

void NcDbPolyline::reset(bool reuse, unsigned int numVerts)
{
    // The list never grows here. With five vertices, reset(true, 3) keeps the first three and
    // reset(true, 8) keeps all five; without reuse, numVerts is ignored.
    if (!reuse)
        m_vertices.clear();
    else if (numVerts < m_vertices.size())
        m_vertices.resize(numVerts);
}

unsigned int NcDbPolyline::numSegments() const
{
    const unsigned int n = numVerts();
    if (n < 2)
        return 0;
    // Closing adds the segment from the last vertex back to the first: four vertices make three
    // segments open and four closed.
    return m_closed ? n : n - 1;
}

NcGePoint3d NcDbPolyline::toWorld(const NcGePoint2d& p) const
{
    if (m_normal.isEqualTo(NcGeVector3d::kZAxis))
        return {p.x, p.y, m_elevation};
    return NcGeMatrix3d::planeToWorld(m_normal) * NcGePoint3d(p.x, p.y, m_elevation);
}

NcGePoint2d NcDbPolyline::toPlane(const NcGePoint3d& p) const
{
    if (m_normal.isEqualTo(NcGeVector3d::kZAxis))
        return {p.x, p.y};
    // The height over the plane is dropped, so the callers that search for the nearest point
    // measure from the projection of the given point.
    const NcGePoint3d q = NcGeMatrix3d::worldToPlane(m_normal) * p;
    return {q.x, q.y};
}

NcDb::SegType NcDbPolyline::segType(unsigned int index) const
{
    const unsigned int n = numVerts();
    if (n == 0 || index >= n)
        return NcDb::kEmpty;
    if (n == 1)
        return NcDb::kPoint;
    // The last vertex of an open polyline exists but starts no segment.
    if (index >= numSegments())
        return NcDb::kEmpty;
    const NcGePoint2d a = m_vertices[index].point, b = m_vertices[(index + 1) % n].point;
    // Tested before the bulge, because a bulge between two equal points defines no arc.
    if (a.isEqualTo(b))
        return NcDb::kCoincident;
    return std::fabs(m_vertices[index].bulge) > 1e-12 ? NcDb::kArc : NcDb::kLine;
}

Nc::ErrorStatus NcDbPolyline::getLineSegAt(unsigned int index, NcGeLineSeg3d& segment) const
{
    if (segType(index) != NcDb::kLine)
        return Nc::eInvalidIndex;
    segment.set(toWorld(m_vertices[index].point), toWorld(m_vertices[(index + 1) % numVerts()].point));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getLineSegAt(unsigned int index, NcGeLineSeg2d& segment) const
{
    if (segType(index) != NcDb::kLine)
        return Nc::eInvalidIndex;
    segment.set(m_vertices[index].point, m_vertices[(index + 1) % numVerts()].point);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getArcSegAt(unsigned int index, NcGeCircArc3d& arc) const
{
    if (segType(index) != NcDb::kArc)
        return Nc::eInvalidIndex;
    const NcGePoint2d a = m_vertices[index].point, b = m_vertices[(index + 1) % numVerts()].point;
    // The point halfway along shows which side the arc bends to, so the sign of the bulge needs no
    // further handling in world space.
    const NcGePoint2d mid = segmentPoint(index, 0.5);
    arc = NcGeCircArc3d(toWorld(a), toWorld(mid), toWorld(b));
    return Nc::eOk;
}

using bulgearc::bulgeArc;
using bulgearc::isBulged;

NcGePoint2d NcDbPolyline::segmentPoint(unsigned int i, double t) const
{
    // The caller must pass an existing segment; i is not checked here. t runs from 0 at its first
    // vertex to 1 at its second.
    const NcGePoint2d a = m_vertices[i].point, b = m_vertices[(i + 1) % numVerts()].point;
    const double bulge = m_vertices[i].bulge;
    if (!isBulged(bulge, a, b))
        return a + (b - a) * t;
    return bulgeArc(a, b, bulge).at(t);
}

double NcDbPolyline::segmentLength(unsigned int i) const
{
    const NcGePoint2d a = m_vertices[i].point, b = m_vertices[(i + 1) % numVerts()].point;
    const double bulge = m_vertices[i].bulge;
    const double chord = a.distanceTo(b);
    // A straight segment has to leave here, as its angle of zero would make the sine below zero as
    // well.
    if (std::fabs(bulge) < 1e-12 || chord == 0)
        return chord;
    // The bulge is the tangent of a quarter of the arc's angle, and its sign only tells the side.
    // Bulge 1 over a chord of 2 gives theta = pi, radius 2 / (2 sin(pi/2)) = 1 and length pi.
    const double theta = std::fabs(4 * std::atan(bulge));
    return chord / (2 * std::sin(theta / 2)) * theta;
}

double NcDbPolyline::segmentParamOf(unsigned int i, const NcGePoint2d& p, double& distance) const
{
    const NcGePoint2d a = m_vertices[i].point, b = m_vertices[(i + 1) % numVerts()].point;
    if (std::fabs(m_vertices[i].bulge) < 1e-12 || a.isEqualTo(b)) {
        const NcGeVector2d d = b - a;
        const double len2 = d.dotProduct(d);
        // The projection is held within the segment; two equal end points give 0 instead of a
        // division by zero.
        const double t = len2 > 0 ? std::clamp((p - a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
        distance = p.distanceTo(a + d * t);
        return t;
    }
    // Arcs: sample then refine.
    double best = 0, bestDist = -1;
    for (int k = 0; k <= 64; ++k) {
        const double t = k / 64.0;
        const double d = p.distanceTo(segmentPoint(i, t));
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = t;
        }
    }
    double lo = std::max(0.0, best - 1 / 64.0), hi = std::min(1.0, best + 1 / 64.0);
    for (int k = 0; k < 60; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (p.distanceTo(segmentPoint(i, m1)) < p.distanceTo(segmentPoint(i, m2)))
            hi = m2;
        else
            lo = m1;
    }
    const double t = (lo + hi) / 2;
    distance = p.distanceTo(segmentPoint(i, t));
    return t;
}

Nc::ErrorStatus NcDbPolyline::getStartParam(double& p) const
{
    if (m_vertices.empty())
        return Nc::eDegenerateGeometry;
    p = 0;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getEndParam(double& p) const
{
    if (m_vertices.empty())
        return Nc::eDegenerateGeometry;
    // Whole numbers fall on vertices. Four vertices run from 0 to 3 when open and from 0 to 4 when
    // closed, where 4 is the first vertex again.
    p = double(m_closed ? numVerts() : numVerts() - 1);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getPointAtParam(double param, NcGePoint3d& point) const
{
    double end = 0;
    if (getEndParam(end) != Nc::eOk)
        return Nc::eDegenerateGeometry;
    if (param < -1e-9 || param > end + 1e-9)
        return Nc::eInvalidInput;
    // A single vertex has a position but no segment, so each accepted parameter gives that vertex.
    if (numSegments() == 0) {
        point = toWorld(m_vertices[0].point);
        return Nc::eOk;
    }
    // Parameter 2.25 is a quarter of the way along segment 2. The max catches a value just below
    // zero, which must not reach the unsigned conversion.
    unsigned int i = unsigned(std::floor(std::max(0.0, param)));
    // The end parameter equals the number of segments, so it is moved into the last one, where the
    // clamp turns it into 1.
    if (i >= numSegments())
        i = numSegments() - 1;
    point = toWorld(segmentPoint(i, std::clamp(param - i, 0.0, 1.0)));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getParamAtPoint(const NcGePoint3d& point, double& param) const
{
    if (m_vertices.empty())
        return Nc::eDegenerateGeometry;
    const NcGePoint2d p = toPlane(point);
    // Vertex 0 is the first candidate, so the start of a closed polyline gives 0 and not the end
    // parameter, and a lone vertex works without segments.
    double bestDist = p.distanceTo(m_vertices[0].point);
    param = 0;
    for (unsigned int i = 0; i < numSegments(); ++i) {
        double d = 0;
        const double t = segmentParamOf(i, p, d);
        // The margin keeps rounding noise from moving an equally near hit to a later segment.
        if (d < bestDist - 1e-12) {
            bestDist = d;
            param = i + t;
        }
    }
    return bestDist <= 1e-6 ? Nc::eOk : Nc::eInvalidInput;
}

Nc::ErrorStatus NcDbPolyline::getDistAtParam(double param, double& dist) const
{
    double end = 0;
    if (getEndParam(end) != Nc::eOk)
        return Nc::eDegenerateGeometry;
    if (param < -1e-9 || param > end + 1e-9)
        return Nc::eInvalidInput;
    dist = 0;
    const unsigned int whole = unsigned(std::floor(std::max(0.0, param)));
    // Parameter 2.5 adds up segments 0 and 1 here and half of segment 2 below. At the end
    // parameter no fraction is left.
    for (unsigned int i = 0; i < whole && i < numSegments(); ++i)
        dist += segmentLength(i);
    if (whole < numSegments()) {
        // Along a line and along an arc (whose angle is linear in the parameter) alike.
        dist += segmentLength(whole) * (param - whole);
    }
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getClosestPointTo(const NcGePoint3d& given, NcGePoint3d& closest, bool) const
{
    if (m_vertices.empty())
        return Nc::eDegenerateGeometry;
    const NcGePoint2d p = toPlane(given);
    NcGePoint2d best = m_vertices[0].point;
    double bestDist = p.distanceTo(best);
    for (unsigned int i = 0; i < numSegments(); ++i) {
        double d = 0;
        const double t = segmentParamOf(i, p, d);
        if (d < bestDist) {
            bestDist = d;
            best = segmentPoint(i, t);
        }
    }
    closest = toWorld(best);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::transformBy(const NcGeMatrix3d& m)
{
    // Vertices go to world, are transformed, and come back into the (transformed) plane.
    const double scale = (m * NcGeVector3d::kXAxis).length();
    std::vector<NcGePoint3d> world;
    // toWorld reads m_normal and m_elevation, so this must run before either is replaced.
    for (const Vertex& v : m_vertices)
        world.push_back(m * toWorld(v.point));
    // All points of the plane share one height along its normal, so a single transformed point is
    // enough to find the new elevation.
    const NcGePoint3d planeOrigin = m * toWorld(NcGePoint2d(0, 0));
    NcGeVector3d n = (m * m_normal);
    const bool mirrored = m.det() < 0;
    m_normal = n.normal();
    m_elevation = (NcGeMatrix3d::worldToPlane(m_normal) * planeOrigin).z;
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        m_vertices[i].point = toPlane(world[i]);
        m_vertices[i].startWidth *= scale;
        m_vertices[i].endWidth *= scale;
        // A mirror swaps left and right, so with its old sign the bulge would bend the arc to the
        // other side.
        if (mirrored)
            m_vertices[i].bulge = -m_vertices[i].bulge;
    }
    m_constantWidth *= scale;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbPolyline::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    if (m_vertices.empty())
        return Nc::eDegenerateGeometry;
    // Added by itself so that a polyline of one vertex, which has no segments, still gets a box.
    e.addPoint(toWorld(m_vertices[0].point));
    for (unsigned int i = 0; i < numSegments(); ++i)
        bulgearc::addSegment(e, m_vertices[i].point, m_vertices[(i + 1) % numVerts()].point, m_vertices[i].bulge,
                             [this](const NcGePoint2d& p) { return toWorld(p); });
    return Nc::eOk;
}

// ---------------------------------------------------------------- heavy 2D polyline

NcDb2dPolyline::NcDb2dPolyline(const NcGePoint3dArray& vertices, bool closed)
{
    // The first vertex sets the height for the whole polyline, since appendVertex passes on only x
    // and y.
    if (!vertices.isEmpty())
        m_shape.setElevation(vertices[0].z);
    for (const NcGePoint3d& p : vertices)
        appendVertex(p);
    m_shape.setClosed(closed);
}

Nc::ErrorStatus NcDb2dPolyline::appendVertex(const NcGePoint3d& point, double bulge)
{
    // Into the polyline's plane; the height comes from the elevation.
    NcGePoint3d local = point;
    if (!m_shape.normal().isEqualTo(NcGeVector3d::kZAxis))
        local = NcGeMatrix3d::worldToPlane(m_shape.normal()) * point;
    return m_shape.addVertexAt(m_shape.numVerts(), NcGePoint2d(local.x, local.y), bulge);
}
