#include "DxfHatchPaths.h"
#include "ForeignGroups.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace dxfread {

namespace {

constexpr double kPathDegToRad = M_PI / 180.0;

// Points along the curved edges the host has no form for: so many that a chord strays from the
// curve by a small part of its size.
constexpr int kPointsPerTurn = 64;
constexpr int kPointsPerSpan = 16;
constexpr int kMostPointsPerEdge = 4096;
// A spline's point costs steps by the square of its degree: past the cubic, an edge gets fewer
// points, so that one of a high degree costs no more than a cubic one (a hatch of edges of degree
// 30 took a hundred times as long to open as a drawing of lines of its size).
constexpr int kMostSplineDegree = 30;
constexpr int kMostSplineSteps = kMostPointsPerEdge * 16;

class PathPairs {
public:
    PathPairs(const Pair* pairs, std::size_t count, int line) : m_pairs(pairs), m_count(count), m_line(line) {}

    std::size_t at() const { return m_i; }
    void skip() { ++m_i; }
    bool next(int code, std::size_t ahead = 0) const { return m_i + ahead < m_count && m_pairs[m_i + ahead].code == code; }
    const Pair& expect(int code)
    {
        if (m_i >= m_count)
            fail(m_line, QStringLiteral("контур штриховки оборван"));
        const Pair& p = m_pairs[m_i];
        if (p.code != code)
            fail(p.line, QStringLiteral("контур штриховки: ожидался код группы %1").arg(code));
        ++m_i;
        return p;
    }
    double real(int code) { return toReal(expect(code)); }
    NcGePoint2d point(int code)
    {
        const double x = real(code);
        return NcGePoint2d(x, real(code + 10));
    }
    int count(int code, long long limit)
    {
        const Pair& p = expect(code);
        const long long n = toInt(p);
        if (n < 0 || n > limit)
            fail(p.line, QStringLiteral("контур штриховки: неверное количество %1").arg(n));
        return int(n);
    }

private:
    const Pair* m_pairs;
    std::size_t m_count;
    int m_line;
    std::size_t m_i = 0;
};

void addPoint(NcDbHatch::Loop& loop, const NcGePoint2d& p, double bulge = 0)
{
    loop.vertices.push_back(p);
    loop.bulges.push_back(bulge);
}

// The turn from the start angle to the end angle, counter-clockwise: a whole one for ends a turn
// or more apart (0 to 360°, 360 to 0°).
double sweepOf(double startDegrees, double endDegrees)
{
    double sweep = endDegrees - startDegrees;
    if (std::abs(sweep) >= 360)
        return 2 * M_PI;
    if (sweep < 0)
        sweep += 360;
    return sweep * kPathDegToRad;
}

// A circular arc. The angles are counter-clockwise, a clockwise arc's those of its mirror image.
void arcEdge(PathPairs& in, NcDbHatch::Loop& loop)
{
    const NcGePoint2d c = in.point(10);
    const double radius = in.real(40);
    const double a0 = in.real(50), a1 = in.real(51);
    const bool ccw = toInt(in.expect(73)) != 0;
    const double sweep = ccw ? sweepOf(a0, a1) : -sweepOf(a0, a1);
    const double start = (ccw ? a0 : -a0) * kPathDegToRad;
    addPoint(loop, NcGePoint2d(c.x + radius * std::cos(start), c.y + radius * std::sin(start)));
    if (std::abs(sweep) >= 2 * M_PI - 1e-12) {
        // A whole circle: two half circles, a bulge of one each.
        const double half = sweep > 0 ? 1.0 : -1.0;
        loop.bulges.back() = half;
        addPoint(loop, NcGePoint2d(c.x - radius * std::cos(start), c.y - radius * std::sin(start)), half);
    } else {
        loop.bulges.back() = std::tan(sweep / 4);
    }
}

// An elliptic arc; false for one of no size. Its angles are measured from its major axis, a
// clockwise one's on its mirror image.
bool ellipseEdge(PathPairs& in, NcDbHatch::Loop& loop)
{
    const NcGePoint2d c = in.point(10);
    const NcGePoint2d majorEnd = in.point(11);
    const NcGeVector2d major(majorEnd.x, majorEnd.y);
    const double ratio = in.real(40);
    const double a0 = in.real(50), a1 = in.real(51);
    const bool ccw = toInt(in.expect(73)) != 0;
    if (!(ratio > 0) || !std::isfinite(ratio) || (major.x == 0 && major.y == 0))
        return false;
    const NcGeVector2d minor(-major.y * ratio, major.x * ratio);
    auto at = [&](double t) { return c + major * std::cos(t) + minor * std::sin(t); };
    auto param = [&](double degrees) {
        const double angle = degrees * kPathDegToRad;
        return std::atan2(std::sin(angle) / ratio, std::cos(angle));
    };
    const double turn = ccw ? 1.0 : -1.0;
    const double t0 = param(turn * a0);
    double sweep = sweepOf(a0, a1);
    if (sweep < 2 * M_PI) {   // from the start's parameter to the end's, the same way round
        sweep = turn * (param(turn * a1) - t0);
        if (sweep < 0)
            sweep += 2 * M_PI;
    }
    const int n = std::clamp(int(std::ceil(sweep / (2 * M_PI) * kPointsPerTurn)), 2, kMostPointsPerEdge);
    for (int k = 0; k < n; ++k)
        addPoint(loop, at(t0 + turn * sweep * k / n));
    return true;
}

// A point of a (rational) B-spline by de Boor's steps.
NcGePoint2d splinePoint(int degree, const std::vector<double>& knots, const std::vector<NcGePoint2d>& controls,
                        const std::vector<double>& weights, double t)
{
    // The knot span of t: the last knot at or before it, among those of the curve's domain.
    const int n = int(controls.size());
    const auto after = std::upper_bound(knots.begin() + degree + 1, knots.begin() + n, t);
    const int span = int(after - knots.begin()) - 1;
    std::array<double, kMostSplineDegree + 1> x, y, w;
    for (int j = 0; j <= degree; ++j) {
        const std::size_t k = std::size_t(span - degree + j);
        const double weight = weights.empty() ? 1.0 : weights[k];
        x[std::size_t(j)] = controls[k].x * weight;
        y[std::size_t(j)] = controls[k].y * weight;
        w[std::size_t(j)] = weight;
    }
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const double left = knots[std::size_t(span - degree + j)];
            const double right = knots[std::size_t(span + 1 + j - r)];
            const double a = right > left ? (t - left) / (right - left) : 0.0;
            const std::size_t i = std::size_t(j);
            x[i] = (1 - a) * x[i - 1] + a * x[i];
            y[i] = (1 - a) * y[i - 1] + a * y[i];
            w[i] = (1 - a) * w[i - 1] + a * w[i];
        }
    const double weight = w[std::size_t(degree)] != 0 ? w[std::size_t(degree)] : 1.0;
    return NcGePoint2d(x[std::size_t(degree)] / weight, y[std::size_t(degree)] / weight);
}

// A spline edge; false when it makes no curve (knots that do not fit its control points).
bool splineEdge(PathPairs& in, NcDbHatch::Loop& loop, bool lastEdge)
{
    const long long degree = toInt(in.expect(94));
    const bool rational = toInt(in.expect(73)) != 0;
    in.expect(74);
    const int knotCount = in.count(95, 10000000);
    const int controlCount = in.count(96, 10000000);
    std::vector<double> knots;
    for (int k = 0; k < knotCount; ++k)
        knots.push_back(in.real(40));
    std::vector<NcGePoint2d> controls;
    std::vector<double> weights;
    for (int k = 0; k < controlCount; ++k) {
        controls.push_back(in.point(10));
        if (rational)
            weights.push_back(in.real(42));
    }
    // Fit data (its count in group 97, as the loop's source links) follow in later versions: it
    // is theirs when points follow, when another edge must follow, or when a second count does.
    std::vector<NcGePoint3d> fit;
    std::vector<NcGePoint3d> tangents[2];
    if (in.next(97) && (in.next(11, 1) || !lastEdge || in.next(97, 1) || in.next(12, 1))) {
        const int fits = in.count(97, 10000000);
        for (int k = 0; k < fits; ++k) {
            const NcGePoint2d p = in.point(11);
            fit.emplace_back(p.x, p.y, 0);
        }
        for (int k = 0; k < 2; ++k)
            if (in.next(12 + k)) {
                const NcGePoint2d t = in.point(12 + k);
                tangents[k].emplace_back(t.x, t.y, 0);
            }
    }
    // A spline given by its fit points alone (as some programs write it): the curve through them.
    if (controlCount == 0 && fit.size() > 1) {
        for (const NcGePoint3d& p : foreigngroups::curveThrough(fit, tangents[0], tangents[1]))
            addPoint(loop, NcGePoint2d(p.x, p.y));
        loop.vertices.pop_back();   // the next edge starts where this one ends
        loop.bulges.pop_back();
        return true;
    }
    if (degree < 1 || degree > kMostSplineDegree || controlCount <= degree || knotCount != controlCount + degree + 1)
        return false;
    for (std::size_t k = 1; k < knots.size(); ++k)
        if (!(knots[k] >= knots[k - 1]))
            return false;
    for (double w : weights)
        if (!(w > 0))
            return false;
    const double from = knots[std::size_t(degree)], to = knots[std::size_t(controlCount)];
    if (!(to > from))
        return false;
    const int most = std::min(kMostPointsPerEdge, kMostSplineSteps / int((degree + 1) * (degree + 1)));
    const int n = std::clamp((controlCount - int(degree)) * kPointsPerSpan, 2, std::max(2, most));
    for (int k = 0; k < n; ++k)
        addPoint(loop, splinePoint(int(degree), knots, controls, weights, from + (to - from) * k / n));
    return true;
}

} // namespace

HatchPaths readHatchPaths(const Pair* pairs, std::size_t count, int line)
{
    PathPairs in(pairs, count, line);
    HatchPaths paths;
    const int loops = in.count(91, 100000);
    for (int l = 0; l < loops; ++l) {
        const std::size_t first = in.at();
        const int flags = int(toInt(in.expect(92)));
        NcDbHatch::Loop loop;
        loop.type = flags & ~NcDbHatch::kPolyline;
        if (flags & NcDbHatch::kPolyline) {
            const bool bulged = toInt(in.expect(72)) != 0;
            in.expect(73);
            const int n = in.count(93, 10000000);
            for (int v = 0; v < n; ++v) {
                const NcGePoint2d p = in.point(10);
                addPoint(loop, p, bulged ? in.real(42) : 0.0);
            }
        } else {
            const int edges = in.count(93, 10000000);
            for (int k = 0; k < edges; ++k) {
                const long long type = toInt(in.expect(72));
                if (type == 1) {
                    addPoint(loop, in.point(10));
                    in.point(11);
                } else if (type == 2) {
                    arcEdge(in, loop);
                } else if (type == 3) {
                    if (!ellipseEdge(in, loop))
                        paths.fillable = false;
                } else if (type == 4) {
                    if (!splineEdge(in, loop, k + 1 == edges))
                        paths.fillable = false;
                } else {   // an edge of a kind the format does not name: the loop's rest is passed over
                    paths.fillable = false;
                    while (!in.next(97) && !in.next(92) && in.at() < count)
                        in.skip();
                    break;
                }
            }
        }
        const std::size_t sourcesFrom = in.at();
        const int sources = in.count(97, 10000000);
        for (int k = 0; k < sources; ++k)
            in.expect(330);
        // A loop of fewer than two points (some programs write them) makes no outline to fill.
        if (loop.vertices.size() < 2)
            paths.fillable = false;
        paths.loops.push_back(std::move(loop));
        paths.spans.emplace_back(first, in.at());
        paths.sources.emplace_back(sourcesFrom, in.at());
    }
    paths.end = in.at();
    return paths;
}

bool sameLoop(const NcDbHatch::Loop& a, const NcDbHatch::Loop& b)
{
    if (a.type != b.type || a.vertices.size() != b.vertices.size() || a.bulges != b.bulges)
        return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        if (a.vertices[i].x != b.vertices[i].x || a.vertices[i].y != b.vertices[i].y)
            return false;
    return true;
}

} // namespace dxfread
