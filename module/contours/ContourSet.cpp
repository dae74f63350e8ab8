#include "contours/ContourSet.h"
#include "contours/TinSurface.h"

#include "NcDbCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double kTol = TinSurface::kTolerance;

bool isClosedLine(const NcGePoint3dArray& line)
{
    return line.length() > 0 && line.first().distanceTo(line[line.length() - 1]) < kTol;
}

// Even-odd test of a plan position against a polygon (a position on an edge may go either way).
bool insideByCrossings(double x, double y, const NcGePoint3dArray& polygon)
{
    bool odd = false;
    const int n = polygon.length();
    for (int j = 0, e = n - 1; j < n; e = j++) {
        const NcGePoint3d &pj = polygon[j], &pe = polygon[e];
        if ((pj.y > y) != (pe.y > y) && x < (pe.x - pj.x) * (y - pj.y) / (pe.y - pj.y) + pj.x)
            odd = !odd;
    }
    return odd;
}

double planLength(const NcGePoint3d& a, const NcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A closed light polyline through the boundary's vertices in reverse order (each inserted at the front).
void reversedBoundaryPolyline(const NcGePoint3dArray& boundary, NcDbPolyline& pl)
{
    for (const NcGePoint3d& p : boundary)
        pl.addVertexAt(0, NcGePoint2d(p.x, p.y));
    pl.setClosed(true);
}

} // namespace

double planArea(const NcGePoint3dArray& line)
{
    double twice = 0;
    const int n = line.length();
    for (int i = 0; i < n; ++i) {
        const NcGePoint3d &a = line[i], &b = line[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// ---------------------------------------------------------------- cardinal spline

CardinalSpline::CardinalSpline(const NcGePoint3dArray& line, double s, int n)
    : tension(s), segments(n)
{
    for (const NcGePoint3d& p : line)
        points.append(NcGePoint3d(p.x, p.y, 0));
    z = line.isEmpty() ? 0 : line.first().z;
    closed = isClosedLine(line);
}

NcGePoint3dArray CardinalSpline::span(const NcGePoint3d& p0, const NcGePoint3d& p1, const NcGePoint3d& p2, const NcGePoint3d& p3) const
{
    const double d01 = planLength(p1, p0), d12 = planLength(p2, p1), d23 = planLength(p3, p2);
    double r;
    if (d01 < kTol)
        r = d12 / d23;
    else if (d23 >= kTol && d12 / d23 < d12 / d01)
        r = d12 / d23;
    else
        r = d12 / d01;
    const double s = r < 1 ? tension * r : tension;
    NcGePoint3dArray out;
    const double step = 1.0 / segments;
    for (double t = 0; t < 1; t += step) {
        const double t2 = t * t, t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
        const double x = h00 * p1.x + h01 * p2.x + h10 * s * (p2.x - p0.x) + h11 * s * (p3.x - p1.x);
        const double y = h00 * p1.y + h01 * p2.y + h10 * s * (p2.y - p0.y) + h11 * s * (p3.y - p1.y);
        out.append(NcGePoint3d(x, y, z));
    }
    return out;
}

bool CardinalSpline::compute(NcGePoint3dArray& out) const
{
    int n = points.length();
    if (n <= 3 || segments < 1)
        return false;
    NcGePoint3dArray result;
    auto add = [&](const NcGePoint3dArray& part) {
        for (const NcGePoint3d& p : part)
            result.append(p);
    };
    auto at = [&](const NcGePoint3d& p) { return NcGePoint3d(p.x, p.y, z); };
    if (closed) {
        --n;
        for (int i = 2; i <= n + 1; ++i)
            add(span(points[(i - 2) % n], points[(i - 1) % n], points[i % n], points[(i + 1) % n]));
        if (!result.isEmpty())
            result.append(result.first());
    } else {
        result.append(at(points[0]));
        add(span(points[0], points[0], points[1], points[2]));
        for (int e = 1; e <= n - 3; ++e) {
            result.append(at(points[e]));
            add(span(points[e - 1], points[e], points[e + 1], points[e + 2]));
        }
        add(span(points[n - 3], points[n - 2], points[n - 1], points[n - 1]));
        result.append(at(points[n - 1]));
    }
    out = result;
    return true;
}

// ---------------------------------------------------------------- the set

ContourSet::ContourSet(const std::vector<NcGePoint3dArray>& traced, const NcGePoint3dArray& boundaryPoints)
    : lines(traced), boundary(boundaryPoints)
{
    for (const NcGePoint3dArray& line : traced)
        lineVersions.emplace_back(line, line);
}

void ContourSet::setLevels(const std::vector<double>& values)
{
    levels = values;
    std::sort(levels.begin(), levels.end());
    levelsSet = true;
}

std::vector<double> ContourSet::probeValues() const
{
    std::vector<double> probes;
    const int n = int(levels.size());
    if (n < 2)
        return probes;
    probes.push_back(levels[1] - 0.1);
    for (int i = 1; i < n - 2; ++i) {
        const double a = levels[std::size_t(i) + 1] - levels[std::size_t(i)];
        probes.push_back(levels[std::size_t(i)] + 0.1 * a);
        probes.push_back(levels[std::size_t(i)] + 0.5 * a);
        probes.push_back(levels[std::size_t(i)] + 0.9 * a);
    }
    probes.push_back(levels[std::size_t(n) - 2] + 0.1);
    return probes;
}

bool ContourSet::filterLines(double distance)
{
    for (NcGePoint3dArray& line : lines)
        for (int k = line.length() - 2; k >= 1; --k)
            if (line[k].distanceTo(line[k - 1]) < distance)
                line.removeAt(k);
    return true;
}

bool ContourSet::refineLines(double maxLength, int parts)
{
    std::vector<NcGePoint3dArray> refined;
    for (const NcGePoint3dArray& line : lines) {
        NcDbPolyline pl;
        for (const NcGePoint3d& p : line)
            pl.addVertexAt(0, NcGePoint2d(p.x, p.y));
        const double elevation = line.isEmpty() ? 0 : line.first().z;
        pl.setElevation(elevation);
        pl.setClosed(isClosedLine(line));
        NcGePoint3dArray out;
        const int n = int(pl.numVerts());
        for (int j = 0; j < n; ++j) {
            NcGePoint2d v;
            pl.getPointAt(unsigned(j), v);
            out.append(NcGePoint3d(v.x, v.y, elevation));
            const bool hasSegment = j + 1 < n || pl.isClosed();
            if (!hasSegment || parts < 1)
                continue;
            NcGePoint2d w;
            pl.getPointAt(unsigned((j + 1) % n), w);
            if (v.distanceTo(w) <= maxLength)
                continue;
            for (double f = j; f < j + 1; f += 1.0 / parts) {
                NcGePoint3d p;
                if (pl.getPointAtParam(f, p) == Nc::eOk)
                    out.append(NcGePoint3d(p.x, p.y, elevation));
            }
        }
        refined.push_back(out);
    }
    lines = refined;
    return true;
}

bool ContourSet::smoothLines(double tension, int segmentsPerSpan)
{
    smoothedLines.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        NcGePoint3dArray out;
        if (!CardinalSpline(lines[i], tension, segmentsPerSpan).compute(out))
            out = lines[i];
        smoothedLines.push_back(out);
        if (i < lineVersions.size())
            lineVersions[i].second = out;
    }
    smoothedReady = true;
    return true;
}

bool ContourSet::applySmoothing()
{
    if (smoothedReady)
        lines = smoothedLines;
    smoothedReady = false;
    return true;
}

void ContourSet::clipLinesToBoundary()
{
    const int m = boundary.length();
    if (m < 3)
        return;
    for (NcGePoint3dArray& line : lines)
        for (NcGePoint3d& p : line) {
            if (insideByCrossings(p.x, p.y, boundary))
                continue;
            double best = std::numeric_limits<double>::infinity();
            double bx = p.x, by = p.y;
            for (int j = 0, e = m - 1; j < m; e = j++) {
                const NcGePoint3d &a = boundary[e], &b = boundary[j];
                const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
                const double cx = a.x + t * dx, cy = a.y + t * dy;
                const double d = std::hypot(p.x - cx, p.y - cy);
                if (d < best) {
                    best = d;
                    bx = cx;
                    by = cy;
                }
            }
            p.x = bx;
            p.y = by;
        }
}

int ContourSet::intervalOf(double v) const
{
    for (int k = 0; k + 1 < int(levels.size()); ++k)
        if (levels[std::size_t(k)] <= v && v < levels[std::size_t(k) + 1])
            return k;
    return -1;
}

double ContourSet::levelOrOutside(int index) const
{
    if (levels.empty())
        return 0;
    if (index < 0)
        return levels.front() - 1;
    if (index >= int(levels.size()))
        return levels.back();
    return levels[std::size_t(index)];
}

// ---------------------------------------------------------------- closing

bool ContourSet::findProbe(const NcGePoint3dArray& outline, const NcGePoint3dArray& samples, NcGePoint3d& found)
{
    if (outline.isEmpty())
        return false;
    double xmin = outline.first().x, xmax = xmin, ymin = outline.first().y, ymax = ymin;
    for (const NcGePoint3d& p : outline) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    for (const NcGePoint3d& s : samples) {
        if (s.x < xmin - kTol || s.x > xmax + kTol || s.y < ymin - kTol || s.y > ymax + kTol)
            continue;
        if (isInsideBoundary(s, outline)) {
            found = s;
            return true;
        }
    }
    return false;
}

bool ContourSet::islandContoursFromClosedLines()
{
    if (!levelsSet)
        return false;
    std::vector<NcGePoint3dArray> closed;
    for (const NcGePoint3dArray& line : lines)
        if (line.length() > 1 && isClosedLine(line))
            closed.push_back(line);
    std::stable_sort(closed.begin(), closed.end(),
                     [](const NcGePoint3dArray& a, const NcGePoint3dArray& b) { return planArea(a) < planArea(b); });
    for (const NcGePoint3dArray& line : closed) {
        const int k = intervalOf(line.first().z);
        if (k < 0)
            continue;
        for (const double z : {levelOrOutside(k), levelOrOutside(k - 1)}) {
            NcGePoint3dArray outline;
            for (const NcGePoint3d& p : line)
                outline.append(NcGePoint3d(p.x, p.y, z));
            islandContours.push_back(outline);
        }
    }
    return true;
}

bool ContourSet::insideClosedLinesOfLevel(const NcGePoint3d& p, double level) const
{
    bool odd = false;
    for (const NcGePoint3dArray& line : lines)
        if (line.length() > 3 && isClosedLine(line) && std::fabs(line.first().z - level) < kTol && insideByCrossings(p.x, p.y, line))
            odd = !odd;
    return odd;
}

bool ContourSet::closeContours()
{
    const bool islands = islandContoursFromClosedLines();
    const int m = boundary.length();
    if (m < 3)
        throw std::runtime_error("no boundary to close the lines against");
    NcDbPolyline pl;
    reversedBoundaryPolyline(boundary, pl);

    NcGePoint3dArray boundarySamples;
    for (const NcGePoint3d& p : surfacePoints) {
        NcGePoint3d closest;
        if (pl.getClosestPointTo(NcGePoint3d(p.x, p.y, 0), closest) != Nc::eOk)
            continue;
        if (std::hypot(closest.x - p.x, closest.y - p.y) < kTol)
            boundarySamples.append(p);
    }

    std::vector<ContourEvent> events;
    for (int k = 0; k < m; ++k) {
        ContourEvent e;
        e.point = boundary[k];
        e.parameter = m - 1 - k;
        events.push_back(e);
    }
    auto parameterOf = [&](const NcGePoint3d& p) {
        NcGePoint3d closest;
        double param = 0;
        if (pl.getClosestPointTo(NcGePoint3d(p.x, p.y, 0), closest) != Nc::eOk || pl.getParamAtPoint(closest, param) != Nc::eOk)
            throw std::runtime_error("a line end off the boundary");
        return param;
    };
    bool anyLine = false;
    for (std::size_t i = 0; i < lineVersions.size(); ++i) {
        const NcGePoint3dArray& traced = lineVersions[i].first;
        if (traced.length() < 1 || isClosedLine(traced))
            continue;
        for (const NcGePoint3d& end : {traced.first(), traced[traced.length() - 1]}) {
            ContourEvent e;
            e.point = end;
            e.parameter = parameterOf(end);
            e.line = int(i);
            events.push_back(e);
        }
        anyLine = true;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ContourEvent& a, const ContourEvent& b) { return a.parameter < b.parameter; });
    const int count = int(events.size());

    // Values of the boundary vertices.
    if (anyLine) {
        for (int h = 0; h < count; ++h) {
            if (events[std::size_t(h)].line >= 0)
                continue;
            for (int back = 1; back <= count; ++back) {
                const ContourEvent& before = events[std::size_t((h - back + count) % count)];
                if (before.line >= 0) {
                    events[std::size_t(h)].point.z = before.point.z;
                    break;
                }
            }
        }
    } else {
        for (ContourEvent& e : events) {
            double best = std::numeric_limits<double>::infinity();
            double value = 0;
            for (const NcGePoint3d& s : boundarySamples) {
                const double d = e.point.distanceTo(s);
                if (d < best) {
                    best = d;
                    value = s.z;
                }
            }
            e.point.z = value;
        }
    }

    // Partners.
    for (int h = 0; h < count; ++h) {
        ContourEvent& e = events[std::size_t(h)];
        if (e.line < 0) {
            e.partner = h;
            continue;
        }
        for (int g = 0; g < count; ++g)
            if (g != h && events[std::size_t(g)].line == e.line)
                e.partner = g;
    }

    // Walks round the boundary and along the lines.
    std::vector<char> visited(std::size_t(count), 0);
    int start = 0;
    while (start < count) {
        std::vector<int> path;
        NcGePoint3dArray outline;
        double lo = 999999, hi = -999999;
        int h = start;
        for (int steps = 0;; ++steps) {
            if (steps > count)
                throw std::runtime_error("a walk round the boundary does not close");
            path.push_back(h);
            const ContourEvent& u = events[std::size_t(h)];
            const double v = u.point.z;
            if (u.line < 0) {
                outline.append(NcGePoint3d(u.point.x, u.point.y, v));
            } else {
                // The line runs on from this end: reversed unless it starts there. An end moved onto
                // the boundary by the clipping is told by the nearer of the two ends.
                NcGePoint3dArray copy = lines[std::size_t(u.line)];
                if (!copy.isEmpty() && u.point.distanceTo(copy.first()) > kTol
                    && planLength(u.point, copy.last()) < planLength(u.point, copy.first()))
                    copy.reverse();
                for (const NcGePoint3d& p : copy)
                    outline.append(p);
            }
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            const int nextIndex = (u.partner + 1) % count;
            if (nextIndex != path.front()) {
                h = nextIndex;
                continue;
            }
            outline.append(events[std::size_t(path.front())].point);
            double z = lo;
            if (lo == hi) {
                NcGePoint3d probe;
                if (findProbe(outline, boundarySamples, probe) || findProbe(outline, surfacePoints, probe)) {
                    // The lines of the outline all have the level lo, so its inside lies in the
                    // band just above or just below lo: the probe tells which side, turned over for
                    // every closed line of that level around the probe (a pit in a hill or a hill in
                    // a pit, whose inside lies on the other side). A probe deeper in a band further
                    // away still lies on the same side.
                    const int d = intervalOf(lo);
                    const int n = int(levels.size());
                    if ((probe.z > lo) != insideClosedLinesOfLevel(probe, lo))
                        z = levelOrOutside(d);
                    else if (d == -1 && n >= 2 && std::fabs(lo - levels.back()) < kTol)
                        z = levels[std::size_t(n) - 2];   // the band just below the top
                    else
                        z = levelOrOutside(d - 1);
                }
            }
            for (NcGePoint3d& p : outline)
                p.z = z;
            closedContours.push_back(outline);
            for (int index : path)
                visited[std::size_t(index)] = 1;
            break;
        }
        while (start < count && visited[std::size_t(start)])
            ++start;
    }
    if (islands)
        for (const NcGePoint3dArray& outline : islandContours)
            closedContours.push_back(outline);
    closedReady = true;
    return true;
}

std::vector<std::vector<NcGePoint3dArray>> ContourSet::bandGroups() const
{
    std::vector<std::vector<NcGePoint3dArray>> groups;
    if (!closedReady)
        return groups;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::vector<NcGePoint3dArray> group;
        if (levelsSet && i + 1 < levels.size())
            for (const NcGePoint3dArray& outline : closedContours)
                if (!outline.isEmpty() && levels[i] <= outline.first().z && outline.first().z < levels[i + 1])
                    group.push_back(outline);
        std::stable_sort(group.begin(), group.end(),
                         [](const NcGePoint3dArray& a, const NcGePoint3dArray& b) { return planArea(a) > planArea(b); });
        groups.push_back(group);
    }
    return groups;
}
