// What the view draws of kept splines and ellipses: points along them, in the world.

#include "NcDbForeign.h"
#include "ForeignGroups.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using namespace foreigngroups;

// Turns kept spline and ellipse records into polylines for drawing, and reads the block name out
// of a dimension record. An entity's first record decides by its type which path runs. A spline is
// evaluated from its control points where its degree, knots and control points agree, and
// otherwise through its fit points by curveThrough, which the leader outlines also call. Nothing
// is kept between calls: each result is built from the record's group codes, and an empty list
// means there is nothing to draw.
constexpr double kTwoPi = 2 * M_PI;

// A point of a (rational) B-spline at t by de Boor's algorithm.
NcGePoint3d deBoor(int degree, const std::vector<double>& knots, const std::vector<NcGePoint3d>& control,
                   const std::vector<double>& weights, double t)
{
    const int n = int(control.size());
    // Finds the last span starting at or before t, capped at n - 1 so that the end parameter still
    // falls in a real span. With degree 3, four control points and knots 0 0 0 0 1 1 1 1, span
    // stays 3 even for t = 1. The caller must have checked the knot count and order, as the
    // indices here are not.
    int span = degree;
    while (span < n - 1 && t >= knots[std::size_t(span + 1)])
        ++span;
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(std::size_t(degree + 1));
    for (int j = 0; j <= degree; ++j) {
        const NcGePoint3d& c = control[std::size_t(span - degree + j)];
        // Weights count only when there is one for each control point; otherwise all are 1 and the
        // curve is a plain B-spline.
        const double w = weights.size() == control.size() ? weights[std::size_t(span - degree + j)] : 1.0;
        d[std::size_t(j)] = {c.x * w, c.y * w, c.z * w, w};
    }
    // j runs downwards because each d[j] needs d[j - 1] as the previous round left it.
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const double left = knots[std::size_t(j + span - degree)], right = knots[std::size_t(j + 1 + span - r)];
            // Repeated knots make an empty interval, which would otherwise divide by zero.
            const double a = right == left ? 0 : (t - left) / (right - left);
            H& cur = d[std::size_t(j)];
            const H& prev = d[std::size_t(j - 1)];
            cur = {(1 - a) * prev.x + a * cur.x, (1 - a) * prev.y + a * cur.y, (1 - a) * prev.z + a * cur.z,
                   (1 - a) * prev.w + a * cur.w};
        }
    const H& p = d[std::size_t(degree)];
    return p.w != 0 ? NcGePoint3d(p.x / p.w, p.y / p.w, p.z / p.w) : NcGePoint3d(p.x, p.y, p.z);
}

} // namespace

namespace foreigngroups {

std::vector<NcGePoint3d> curveThrough(const std::vector<NcGePoint3d>& fit, const std::vector<NcGePoint3d>& startTangent,
                                      const std::vector<NcGePoint3d>& endTangent)
{
    const std::size_t n = fit.size();
    if (n < 3)
        return fit;
    // The parameter grows by chord length: points 3 and then 5 apart get 0, 3 and 8.
    std::vector<double> t(n, 0.0);
    for (std::size_t i = 1; i < n; ++i)
        t[i] = t[i - 1] + std::max(fit[i].distanceTo(fit[i - 1]), 1e-12);
    // Second derivatives of each coordinate at the fit points (a tridiagonal system).
    std::vector<std::array<double, 3>> m(n);
    for (int axis = 0; axis < 3; ++axis) {
        const auto at = [&](std::size_t i) { return axis == 0 ? fit[i].x : axis == 1 ? fit[i].y : fit[i].z; };
        // Made a unit vector because the parameter is a length, so only the tangent's direction
        // matters. Call it only with a non-empty list.
        const auto tangent = [&](const std::vector<NcGePoint3d>& v) {
            const NcGeVector3d d = v.front() - NcGePoint3d::kOrigin;
            const double length = d.length();
            const double c = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
            return length > 0 ? c / length : 0.0;
        };
        // The starting rows read 1 * m = 0, so an end without a tangent keeps a zero second
        // derivative.
        std::vector<double> a(n, 0), b(n, 1), c(n, 0), r(n, 0);
        // Each inner row makes the slopes of the two neighbouring pieces equal at their shared
        // point. For values 0, 1, 0 at unit spacing and free ends, b is 2/3 and r is -2, so m is
        // -3 in the middle.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
            a[i] = h0 / 6;
            b[i] = (h0 + h1) / 3;
            c[i] = h1 / 6;
            r[i] = (at(i + 1) - at(i)) / h1 - (at(i) - at(i - 1)) / h0;
        }
        if (!startTangent.empty()) {
            const double h = t[1] - t[0];
            b[0] = h / 3;
            c[0] = h / 6;
            r[0] = (at(1) - at(0)) / h - tangent(startTangent);
        }
        if (!endTangent.empty()) {
            const double h = t[n - 1] - t[n - 2];
            a[n - 1] = h / 6;
            b[n - 1] = h / 3;
            r[n - 1] = tangent(endTangent) - (at(n - 1) - at(n - 2)) / h;
        }
        // Elimination downwards, then substitution back from the last row; each row needs its
        // neighbour already solved.
        for (std::size_t i = 1; i < n; ++i) {
            const double w = a[i] / b[i - 1];
            b[i] -= w * c[i - 1];
            r[i] -= w * r[i - 1];
        }
        m[n - 1][std::size_t(axis)] = r[n - 1] / b[n - 1];
        for (std::size_t i = n - 1; i-- > 0;)
            m[i][std::size_t(axis)] = (r[i] - c[i] * m[i + 1][std::size_t(axis)]) / b[i];
    }
    std::vector<NcGePoint3d> drawn;
    constexpr int kPerPiece = 16;
    // Each piece leaves out its end point, which the next piece starts with; the last fit point is
    // added after the loop. Three fit points give 2 * 16 + 1 = 33 points.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = t[i + 1] - t[i];
        for (int k = 0; k < kPerPiece; ++k) {
            const double u = h * k / kPerPiece, v = h - u;
            double xyz[3];
            for (int axis = 0; axis < 3; ++axis) {
                const double y0 = axis == 0 ? fit[i].x : axis == 1 ? fit[i].y : fit[i].z;
                const double y1 = axis == 0 ? fit[i + 1].x : axis == 1 ? fit[i + 1].y : fit[i + 1].z;
                const double m0 = m[i][std::size_t(axis)], m1 = m[i + 1][std::size_t(axis)];
                xyz[axis] = m0 * v * v * v / (6 * h) + m1 * u * u * u / (6 * h) + (y0 / h - m0 * h / 6) * v + (y1 / h - m1 * h / 6) * u;
            }
            drawn.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
    }
    drawn.push_back(fit.back());
    return drawn;
}

} // namespace foreigngroups

namespace {

// The curve through a spline's fit points, meeting the tangents given at its ends (12, 13).
std::vector<NcGePoint3d> throughFitPoints(const NcDbForeignRecord& spline)
{
    return curveThrough(points(spline, 11), points(spline, 12), points(spline, 13));
}

std::vector<NcGePoint3d> splinePoints(const NcDbForeignRecord& spline)
{
    const int degree = int(number(spline, 71, 3));
    const std::vector<NcGePoint3d> control = points(spline, 10);
    const std::vector<double> knots = numbers(spline, 40), weights = numbers(spline, 41);
    const int n = int(control.size());
    // Degree 3 with five control points needs exactly nine knots; deBoor indexes by this count.
    if (degree < 1 || n <= degree || int(knots.size()) != n + degree + 1)
        return throughFitPoints(spline);   // fit points alone
    // The span search relies on knots that never decrease.
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (knots[i] < knots[i - 1])
            return throughFitPoints(spline);
    std::vector<NcGePoint3d> drawn;
    // The curve is defined only between these two knots; those outside them just shape its ends.
    const double from = knots[std::size_t(degree)], to = knots[std::size_t(n)];
    constexpr int kPerSpan = 16;
    for (int span = degree; span < n; ++span) {
        const double a = knots[std::size_t(span)], b = knots[std::size_t(span + 1)];
        // A repeated knot gives a span of no length, with nothing to draw.
        if (b <= a)
            continue;
        for (int k = 0; k < kPerSpan; ++k)
            drawn.push_back(deBoor(degree, knots, control, weights, a + (b - a) * k / kPerSpan));
    }
    if (to > from)
        drawn.push_back(deBoor(degree, knots, control, weights, to));
    return drawn;
}

std::vector<NcGePoint3d> ellipsePoints(const NcDbForeignRecord& ellipse)
{
    const NcGePoint3d centre(number(ellipse, 10), number(ellipse, 20), number(ellipse, 30));
    const NcGeVector3d major(number(ellipse, 11), number(ellipse, 21), number(ellipse, 31));
    NcGeVector3d normal(number(ellipse, 210), number(ellipse, 220), number(ellipse, 230, 1));
    const double ratio = number(ellipse, 40, 1);
    // Written as a negation so that a ratio that is not a number is refused too.
    if (major.isZeroLength() || normal.isZeroLength() || !(ratio > 0))
        return {};
    normal = normal.normal();
    // The normal must be of unit length by now, or it would stretch this axis. A major axis (2, 0,
    // 0), normal +z and ratio 0.5 give (0, 1, 0).
    const NcGeVector3d minor = normal.crossProduct(major) * ratio;
    double start = number(ellipse, 41, 0), end = number(ellipse, 42, kTwoPi);
    // An arc may run past the zero parameter: from 3π/2 to π/2 becomes 3π/2 to 5π/2. Equal ends
    // give a whole turn.
    while (end <= start)
        end += kTwoPi;
    // A whole turn takes 96 steps, shorter arcs a proportional share but at least 8.
    const int steps = std::max(8, int(std::ceil((end - start) / kTwoPi * 96)));
    std::vector<NcGePoint3d> drawn;
    for (int k = 0; k <= steps; ++k) {
        const double t = start + (end - start) * k / steps;
        drawn.push_back(centre + major * std::cos(t) + minor * std::sin(t));
    }
    return drawn;
}

} // namespace

std::vector<NcGePoint3d> foreignCurvePoints(const NcDbForeignEntity& entity)
{
    const auto& records = entity.records();
    if (records.empty())
        return {};
    if (records.front().type == L"SPLINE")
        return splinePoints(records.front());
    if (records.front().type == L"ELLIPSE")
        return ellipsePoints(records.front());
    return {};
}

std::wstring foreignBlockName(const NcDbForeignEntity& entity)
{
    const auto& records = entity.records();
    if (records.empty() || (records.front().type != L"DIMENSION" && records.front().type != L"ARC_DIMENSION"))
        return {};
    // The first text of code 2 wins; a dimension without one gives an empty name, as do other
    // types.
    for (const NcDbForeignPair& p : records.front().pairs)
        if (p.code == 2 && p.kind == NcDbForeignPair::Text)
            return p.text;
    return {};
}
