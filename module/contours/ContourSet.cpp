#include "contours/ContourSet.h"
#include "contours/CellPairs.h"
#include "contours/HatchPolygons.h"
#include "contours/PlanRegion.h"
#include "contours/TinSurface.h"
#include "core/OutlineIndex.h"

#include "NcDbCurves.h"
#include "mcgel/NcGeTol.h"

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

} // namespace

double planArea(const NcGePoint3dArray& line)
{
    return std::fabs(twicePlanArea(line)) / 2;
}

// ---------------------------------------------------------------- cardinal spline

CardinalSpline::CardinalSpline(const NcGePoint3dArray& line, double s, int n, double step)
    : tension(s), segments(n), spacing(step)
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
    int pieces = segments;
    if (spacing > 0 && d12 < pieces * spacing)
        pieces = std::max(1, int(std::ceil(d12 / spacing)));
    // The piece's start by its index: a sum of steps would put one point too many at the span's end,
    // a hair before the next span's first.
    for (int piece = 0; piece < pieces; ++piece) {
        const double t = double(piece) / pieces;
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
        // Each span starts at its first vertex itself.
        add(span(points[0], points[0], points[1], points[2]));
        for (int e = 1; e <= n - 3; ++e)
            add(span(points[e - 1], points[e], points[e + 1], points[e + 2]));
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

void ContourSet::setPaletteLevels(const std::vector<double>& values)
{
    paletteLevels = values;
    std::sort(paletteLevels.begin(), paletteLevels.end());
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
    const double spacing = finestSpacing();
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
            // No two points closer than the finest spacing the map shows.
            const int pieces = spacing > 0 ? std::max(1, int(std::min<double>(parts, std::ceil(v.distanceTo(w) / spacing)))) : parts;
            // The points between the vertex (already added) and the next, by their index.
            for (int piece = 1; piece < pieces; ++piece) {
                NcGePoint3d p;
                if (pl.getPointAtParam(j + double(piece) / pieces, p) == Nc::eOk)
                    out.append(NcGePoint3d(p.x, p.y, elevation));
            }
        }
        refined.push_back(out);
    }
    lines = refined;
    return true;
}

double ContourSet::finestSpacing() const
{
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    auto extend = [&](const NcGePoint3dArray& points) {
        for (const NcGePoint3d& p : points) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    };
    if (boundary.length() >= 3)
        extend(boundary);
    else
        for (const NcGePoint3dArray& line : lines)
            extend(line);
    const double side = std::max(xmax - xmin, ymax - ymin);
    return side > 0 ? side / kSmoothingPointsAcross : 0;
}

bool ContourSet::smoothLines(double tension, int segmentsPerSpan)
{
    smoothedLines.clear();
    const double spacing = finestSpacing();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        NcGePoint3dArray out;
        if (!CardinalSpline(lines[i], tension, segmentsPerSpan, spacing).compute(out))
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

namespace {

// The line with each point outside the outline moved onto its nearest point of the outline, and
// without the points that then lie on the one before (several moved onto one corner): a drawn line
// has no piece of no length. Its ends stay its ends.
NcGePoint3dArray clippedLine(const NcGePoint3dArray& line, const OutlineIndex& outline)
{
    NcGePoint3dArray out;
    const int n = line.length();
    for (int k = 0; k < n; ++k) {
        NcGePoint3d p = line[k];
        if (outline.vertexCount() >= 3 && !outline.crosses(p.x, p.y)) {
            const OutlineIndex::Nearest onto = outline.nearest(p.x, p.y);
            p.x = onto.x;
            p.y = onto.y;
        }
        if (!out.isEmpty() && planLength(out.last(), p) < kTol) {
            if (k == n - 1 && out.length() > 1)
                out.last() = p;
            continue;
        }
        out.append(p);
    }
    return out;
}

} // namespace

void ContourSet::clipLinesToBoundary()
{
    if (boundary.length() < 3)
        return;
    const OutlineIndex outline(boundary);
    for (NcGePoint3dArray& line : lines)
        line = clippedLine(line, outline);
}

std::vector<std::pair<int, int>> ContourSet::crossingLines() const
{
    struct Segment {
        int line, index;
        double x0, y0, x1, y1;
    };
    std::vector<Segment> segments;
    double total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const NcGePoint3dArray& l = lines[i];
        for (int k = 0; k + 1 < l.length(); ++k) {
            if (l[k].x == l[k + 1].x && l[k].y == l[k + 1].y)
                continue;
            segments.push_back({int(i), k, l[k].x, l[k].y, l[k + 1].x, l[k + 1].y});
            total += planLength(l[k], l[k + 1]);
        }
    }
    std::vector<std::pair<int, int>> pairs;
    if (segments.size() < 2)
        return pairs;
    // The segments by cells of a plan grid about twice their mean length.
    const double cell = std::max(2 * total / double(segments.size()), 1e-9);
    auto cellOf = [cell](double v) { return (long long)std::floor(v / cell); };
    std::vector<std::pair<unsigned long long, int>> listed;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const Segment& g = segments[s];
        const long long i0 = cellOf(std::min(g.x0, g.x1)), i1 = cellOf(std::max(g.x0, g.x1));
        const long long j0 = cellOf(std::min(g.y0, g.y1)), j1 = cellOf(std::max(g.y0, g.y1));
        for (long long i = i0; i <= i1; ++i)
            for (long long j = j0; j <= j1; ++j)
                listed.emplace_back(planCellKey(i, j), int(s));
    }
    std::sort(listed.begin(), listed.end());
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        const double c = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const double scale = std::fabs(bx - ax) + std::fabs(by - ay) + std::fabs(px - ax) + std::fabs(py - ay);
        return std::fabs(c) <= 1e-12 * scale * scale ? 0 : (c > 0 ? 1 : -1);
    };
    // Crossing: each segment's ends strictly on both sides of the other; or collinear and
    // overlapping over a length (a shared end is no crossing).
    auto cross = [&](const Segment& a, const Segment& b) {
        if (std::max(a.x0, a.x1) < std::min(b.x0, b.x1) || std::max(b.x0, b.x1) < std::min(a.x0, a.x1)
            || std::max(a.y0, a.y1) < std::min(b.y0, b.y1) || std::max(b.y0, b.y1) < std::min(a.y0, a.y1))
            return false;
        const int s1 = side(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0), s2 = side(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
        const int s3 = side(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0), s4 = side(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
        if (s1 * s2 < 0 && s3 * s4 < 0)
            return true;
        if (s1 == 0 && s2 == 0) {
            // Collinear: the overlap of their projections on a's direction.
            const double dx = a.x1 - a.x0, dy = a.y1 - a.y0, len2 = dx * dx + dy * dy;
            const double t0 = ((b.x0 - a.x0) * dx + (b.y0 - a.y0) * dy) / len2;
            const double t1 = ((b.x1 - a.x0) * dx + (b.y1 - a.y0) * dy) / len2;
            const double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(1.0, std::max(t0, t1));
            return hi - lo > 1e-9;
        }
        return false;
    };
    std::vector<std::pair<int, int>> found;
    forEachPairInACell(listed, [&](int p, int q) {
        const Segment &a = segments[std::size_t(p)], &b = segments[std::size_t(q)];
        if (a.line == b.line) {
            const int gap = std::abs(a.index - b.index);
            const int n = lines[std::size_t(a.line)].length() - 1;
            if (gap <= 1 || (isClosedLine(lines[std::size_t(a.line)]) && gap == n - 1))
                return;
        }
        if (cross(a, b))
            found.emplace_back(std::min(a.line, b.line), std::max(a.line, b.line));
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

int ContourSet::unsmoothCrossingLines(const std::vector<NcGePoint3dArray>& plain)
{
    // 0: smoothed, 1: back to the plain course, 2: back to the traced one.
    std::vector<int> stage(lines.size(), 0);
    int reverted = 0;
    const OutlineIndex outline(boundary.length() >= 3 ? boundary : NcGePoint3dArray());
    auto clipped = [&](const NcGePoint3dArray& line) { return clippedLine(line, outline); };
    for (int round = 0; round < 8; ++round) {
        const std::vector<std::pair<int, int>> pairs = crossingLines();
        if (pairs.empty())
            break;
        std::vector<char> step(lines.size(), 0);
        for (const auto& [a, b] : pairs) {
            // The line still smoothed goes back first; two plain lines that cross both go back.
            const int sa = stage[std::size_t(a)], sb = stage[std::size_t(b)];
            const int least = std::min(sa, sb);
            if (sa == least)
                step[std::size_t(a)] = 1;
            if (sb == least)
                step[std::size_t(b)] = 1;
        }
        bool changed = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!step[i] || stage[i] >= 2)
                continue;
            if (stage[i] == 0)
                ++reverted;
            ++stage[i];
            lines[i] = clipped(stage[i] == 1 && i < plain.size() ? plain[i] : lineVersions[i].first);
            changed = true;
        }
        if (!changed)
            break;
    }
    return reverted;
}

int ContourSet::intervalOf(double v) const
{
    for (int k = 0; k + 1 < int(levels.size()); ++k)
        if (levels[std::size_t(k)] <= v && v < levels[std::size_t(k) + 1])
            return k;
    return -1;
}

int ContourSet::paletteBandOf(double v) const
{
    const int n = int(levels.size());
    if (n < 2)
        return -1;
    const double top = paletteLevels.empty() ? levels.back() : paletteLevels.back();
    if (v >= levels.back() && std::fabs(v - top) < kTol)
        return n - 2;
    return intervalOf(v);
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
    // A closed line of level Li bounds the band Li opens on one side and the band below on the other:
    // it is an outline in both, and the region around it, filled even-odd with it, leaves its inside to
    // whichever of the two it holds. A line at the lowest level bounds no band below, one at the highest
    // none above.
    const int n = int(levels.size());
    for (const NcGePoint3dArray& line : closed) {
        const int i = levelIndexOf(line.first().z);
        if (i < 0)
            continue;
        for (const int band : {i, i - 1}) {
            if (band < 0 || band > n - 2)
                continue;
            NcGePoint3dArray outline;
            for (const NcGePoint3d& p : line)
                outline.append(NcGePoint3d(p.x, p.y, levels[std::size_t(band)]));
            islandContours.push_back(outline);
        }
    }
    return true;
}

int ContourSet::levelIndexOf(double value) const
{
    const auto it = std::lower_bound(levels.begin(), levels.end(), value - kTol);
    return it != levels.end() && std::fabs(*it - value) < kTol ? int(it - levels.begin()) : -1;
}

int ContourSet::regionBand(double value, std::vector<double> bounding) const
{
    if (std::isnan(value))
        return -1;
    const int own = paletteBandOf(value);
    std::sort(bounding.begin(), bounding.end());
    bounding.erase(std::unique(bounding.begin(), bounding.end(), [](double a, double b) { return std::fabs(a - b) < kTol; }),
                   bounding.end());
    std::vector<int> indexes;
    for (double level : bounding)
        indexes.push_back(levelIndexOf(level));
    auto bounds = [&](int band) {
        return band >= 0 && std::all_of(indexes.begin(), indexes.end(), [band](int i) { return i == band || i == band + 1; });
    };
    if (indexes.empty() || bounds(own))
        return own;
    // A value beyond the band its lines allow (a smoothed line passing the position, or a band
    // skipped between two marks): the lines decide, the value only tells the side of a single level.
    const int n = int(levels.size());
    if (indexes.size() == 1 && indexes[0] >= 0) {
        const int i = indexes[0];
        if (value >= levels[std::size_t(i)])
            return i <= n - 2 ? i : -1;
        return i - 1;
    }
    if (indexes.size() == 2 && indexes[0] >= 0 && indexes[1] == indexes[0] + 1)
        return indexes[0];
    return own;
}

std::vector<double> ContourSet::valuesInside(const std::vector<NcGePoint3dArray>& outlines, const std::vector<char>& found,
                                             const std::vector<NcGePoint2d>& positions,
                                             const std::vector<const NcGePoint3dArray*>& holes) const
{
    if (fieldValues)
        return fieldValues(positions);
    // Without the surface: the value of the surface point nearest to the position among those that lie
    // in the region (inside its outline, outside its holes), else of the nearest one.
    std::vector<double> values(positions.size(), std::numeric_limits<double>::quiet_NaN());
    const double onEdge = std::max(McGeContext::gTol.equalPoint(), kTol);
    for (std::size_t r = 0; r < outlines.size(); ++r) {
        if (!found[r])
            continue;
        const PlanBox box = planBox(outlines[r]);
        const OutlineIndex index(outlines[r]);
        auto inRegion = [&](const NcGePoint3d& s) {
            if (!box.holds(s.x, s.y, onEdge) || !index.insideOrOn(s.x, s.y, onEdge))
                return false;
            return std::none_of(holes.begin(), holes.end(), [&](const NcGePoint3dArray* h) { return insideByCrossings(s.x, s.y, *h); });
        };
        double bestInside = std::numeric_limits<double>::infinity(), best = bestInside;
        for (const NcGePoint3d& s : surfacePoints) {
            const double d = std::hypot(s.x - positions[r].x, s.y - positions[r].y);
            if (d < bestInside && inRegion(s)) {
                bestInside = d;
                values[r] = s.z;
            } else if (!(bestInside < std::numeric_limits<double>::infinity()) && d < best) {
                best = d;
                values[r] = s.z;
            }
        }
    }
    return values;
}

bool ContourSet::closeContours()
{
    const bool islands = islandContoursFromClosedLines();
    if (boundary.length() < 3)
        throw std::runtime_error("у границы меньше трёх вершин");
    // The boundary as the simple rings of the area it fills even-odd, each with the area on its left:
    // an outline that passes a point twice (a courtyard joined to the wall at one point) or reaches a
    // courtyard by a cut of no width is walked round the wall and round the courtyard alike.
    const std::vector<NcGePoint3dArray> rings = boundaryRings(boundary, kTol);
    if (rings.empty())
        throw std::runtime_error("граница не ограничивает площади");
    std::vector<OutlineIndex> ringIndexes;
    for (const NcGePoint3dArray& ring : rings)
        ringIndexes.emplace_back(ring);

    // The parameters run round each ring against the order of its vertices: vertex k of a ring of m
    // has m - 1 - k, the edge from its last vertex back to the first runs from m - 1 up to m (its
    // start, the last vertex, being 0). Only the corners become events: a vertex on a straight run
    // adds nothing to an outline.
    std::vector<ContourEvent> events;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const int m = rings[r].length();
        for (int k : outlineCorners(rings[r], kTol)) {
            ContourEvent e;
            e.point = rings[r][k];
            e.parameter = m - 1 - k;
            e.ring = int(r);
            events.push_back(e);
        }
    }
    auto placeOf = [&](const NcGePoint3d& p, ContourEvent& e) {
        OutlineIndex::Nearest onto;
        for (std::size_t k = 0; k < rings.size(); ++k) {
            const OutlineIndex::Nearest n = ringIndexes[k].nearest(p.x, p.y);
            if (n.edge >= 0 && (onto.edge < 0 || n.distance < onto.distance)) {
                onto = n;
                e.ring = int(k);
            }
        }
        if (onto.edge < 0)
            throw std::runtime_error("конец изолинии лежит вне границы");
        const int m = rings[std::size_t(e.ring)].length();
        if (onto.edge == m - 1)
            e.parameter = onto.t == 0 ? 0.0 : m - onto.t;
        else
            e.parameter = (m - 1 - onto.edge) - onto.t;
    };
    for (std::size_t i = 0; i < lineVersions.size(); ++i) {
        const NcGePoint3dArray& traced = lineVersions[i].first;
        if (traced.length() < 1 || isClosedLine(traced))
            continue;
        for (const NcGePoint3d& end : {traced.first(), traced[traced.length() - 1]}) {
            ContourEvent e;
            e.point = end;
            placeOf(end, e);
            e.line = int(i);
            events.push_back(e);
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const ContourEvent& a, const ContourEvent& b) {
        return a.ring != b.ring ? a.ring < b.ring : a.parameter < b.parameter;
    });
    const int count = int(events.size());
    // The event after each on the way round its own ring.
    std::vector<int> after(std::size_t(count), 0);
    for (int h = 0, first = 0; h < count; ++h) {
        if (h + 1 < count && events[std::size_t(h) + 1].ring == events[std::size_t(h)].ring) {
            after[std::size_t(h)] = h + 1;
        } else {
            after[std::size_t(h)] = first;
            first = h + 1;
        }
    }

    // Partners.
    std::vector<int> firstEnd(lineVersions.size(), -1);
    for (int h = 0; h < count; ++h) {
        ContourEvent& e = events[std::size_t(h)];
        if (e.line < 0) {
            e.partner = h;
            continue;
        }
        int& other = firstEnd[std::size_t(e.line)];
        if (other < 0) {
            other = h;
        } else {
            e.partner = other;
            events[std::size_t(other)].partner = h;
        }
    }

    // Walks round the rings and along the lines: each gives a region's outline and the levels of
    // the lines that bound it.
    std::vector<NcGePoint3dArray> regions;
    std::vector<std::vector<double>> bounding;
    std::vector<char> visited(std::size_t(count), 0);
    int start = 0;
    while (start < count) {
        std::vector<int> path;
        NcGePoint3dArray region;
        std::vector<double> levelsMet;
        int h = start;
        for (int steps = 0;; ++steps) {
            if (steps > count)
                throw std::runtime_error("обход границы не замыкается (граница пересекает саму себя?)");
            path.push_back(h);
            const ContourEvent& u = events[std::size_t(h)];
            if (u.line < 0) {
                region.append(u.point);
            } else {
                levelsMet.push_back(u.point.z);
                // The line runs on from this end: reversed unless it starts there. An end moved onto
                // the boundary by the clipping is told by the nearer of the two ends.
                NcGePoint3dArray copy = lines[std::size_t(u.line)];
                if (!copy.isEmpty() && u.point.distanceTo(copy.first()) > kTol
                    && planLength(u.point, copy.last()) < planLength(u.point, copy.first()))
                    copy.reverse();
                for (const NcGePoint3d& p : copy)
                    region.append(p);
            }
            const int nextIndex = after[std::size_t(u.partner)];
            if (nextIndex != path.front()) {
                h = nextIndex;
                continue;
            }
            region.append(events[std::size_t(path.front())].point);
            regions.push_back(region);
            bounding.push_back(levelsMet);
            for (int index : path)
                visited[std::size_t(index)] = 1;
            break;
        }
        while (start < count && visited[std::size_t(start)])
            ++start;
    }

    // The walk keeps the area on its right: a region's outline runs clockwise. One that runs
    // counter-clockwise goes round a courtyard (and the lines that reach no other ring from it) from
    // outside: it bounds the region round it, no region of its own.
    std::vector<char> round(regions.size(), 0);
    std::vector<double> twiceAreas(regions.size(), 0);
    if (rings.size() > 1)
        for (std::size_t r = 0; r < regions.size(); ++r) {
            twiceAreas[r] = twicePlanArea(regions[r]);
            round[r] = twiceAreas[r] > 0;
        }

    // Each region lies in the band of the surface's value at a position inside it, away from the
    // closed lines and the courtyards it holds (their insides have bands of their own, or none).
    std::vector<const NcGePoint3dArray*> holes;
    for (const NcGePoint3dArray& line : lines)
        if (line.length() > 3 && isClosedLine(line))
            holes.push_back(&line);
    std::vector<NcGePoint2d> positions(regions.size());
    std::vector<char> found(regions.size(), 0);
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (round[r])
            continue;
        // A courtyard's outline smaller than the region lies in it; a larger one goes round it.
        std::vector<const NcGePoint3dArray*> away = holes;
        for (std::size_t c = 0; c < regions.size(); ++c)
            if (round[c] && twiceAreas[c] < -twiceAreas[r])
                away.push_back(&regions[c]);
        found[r] = pointInsideRegion(regions[r], away, positions[r].x, positions[r].y);
    }
    const std::vector<double> values = valuesInside(regions, found, positions, holes);
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (round[r])
            continue;
        const int band = found[r] ? regionBand(values[r], bounding[r]) : -1;
        const double z = band >= 0 ? levels[std::size_t(band)] : levelOrOutside(-1);
        for (NcGePoint3d& p : regions[r])
            p.z = z;
        for (NcGePoint3dArray& loop : simpleLoops(regions[r], kTol))
            closedContours.push_back(std::move(loop));
    }
    if (islands)
        for (const NcGePoint3dArray& island : islandContours)
            for (NcGePoint3dArray& loop : simpleLoops(island, kTol))
                closedContours.push_back(std::move(loop));
    cutOutCourtyards(regions, round, positions, found);
    closedReady = true;
    return true;
}

void ContourSet::cutOutCourtyards(std::vector<NcGePoint3dArray>& regions, const std::vector<char>& round,
                                  const std::vector<NcGePoint2d>& positions, const std::vector<char>& found)
{
    // The outlines drawn so far fill a courtyard with the band of the area round it (every outline
    // round the courtyard fills it even-odd): the outline going round the courtyard is added to that
    // band, which then leaves the courtyard out. The band is read at a position inside the courtyard,
    // away from the regions that lie within the outline round it.
    for (std::size_t c = 0; c < regions.size(); ++c) {
        if (!round[c])
            continue;
        const double area = std::fabs(twicePlanArea(regions[c]));
        const OutlineIndex courtyard(regions[c]);
        std::vector<const NcGePoint3dArray*> within;
        for (std::size_t r = 0; r < regions.size(); ++r)
            if (!round[r] && found[r] && std::fabs(twicePlanArea(regions[r])) < area && courtyard.crosses(positions[r].x, positions[r].y))
                within.push_back(&regions[r]);
        double x = 0, y = 0;
        if (!pointInsideRegion(regions[c], within, x, y))
            continue;
        std::vector<std::pair<double, int>> filled;   // each band's level and how many of its outlines hold the position
        for (const NcGePoint3dArray& loop : closedContours) {
            if (loop.isEmpty() || !insideByCrossings(x, y, loop))
                continue;
            const double z = loop.first().z;
            const auto at = std::find_if(filled.begin(), filled.end(), [z](const auto& f) { return f.first == z; });
            if (at == filled.end())
                filled.emplace_back(z, 1);
            else
                ++at->second;
        }
        for (const auto& [z, times] : filled) {
            if (times % 2 == 0)
                continue;
            for (NcGePoint3d& p : regions[c])
                p.z = z;
            for (NcGePoint3dArray& loop : simpleLoops(regions[c], kTol))
                closedContours.push_back(std::move(loop));
        }
    }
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
        // A hole that meets its outer loop at two points or more becomes part of it.
        group = validPolygonLoops(group);
        std::stable_sort(group.begin(), group.end(),
                         [](const NcGePoint3dArray& a, const NcGePoint3dArray& b) { return planArea(a) > planArea(b); });
        groups.push_back(group);
    }
    return groups;
}
