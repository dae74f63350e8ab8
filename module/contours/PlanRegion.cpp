#include "contours/PlanRegion.h"

#include "contours/CellPairs.h"
#include "contours/EvenOddRings.h"
#include "core/OutlineIndex.h"

#include <algorithm>
#include <cmath>

PlanBox planBox(const NcGePoint3dArray& points)
{
    PlanBox b{points.first().x, points.first().x, points.first().y, points.first().y};
    for (const NcGePoint3d& p : points) {
        b.xmin = std::min(b.xmin, p.x);
        b.xmax = std::max(b.xmax, p.x);
        b.ymin = std::min(b.ymin, p.y);
        b.ymax = std::max(b.ymax, p.y);
    }
    return b;
}

namespace {

// Where the loop (closed implicitly) crosses the horizontal line y, tagged with the loop's index.
void crossings(const NcGePoint3dArray& loop, double y, int tag, std::vector<std::pair<double, int>>& out)
{
    const int n = loop.length();
    for (int j = 0, e = n - 1; j < n; e = j++) {
        const NcGePoint3d &a = loop[j], &b = loop[e];
        if ((a.y > y) != (b.y > y))
            out.emplace_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), tag);
    }
}

// Adds a point to the closed way wherever two of its edges meet other than at a shared vertex: where
// they cross, the crossing on both; where an end of one lies on the other (within the tolerance, a
// touch, or the end of a stretch the two run along together), that end on the other. The way then
// passes each such place twice. False when the edges meet nowhere else.
bool addMeetingPoints(std::vector<NcGePoint3d>& way, double tolerance)
{
    const std::size_t n = way.size();
    if (n < 4)
        return false;
    double total = 0;
    for (std::size_t k = 0; k < n; ++k)
        total += std::hypot(way[(k + 1) % n].x - way[k].x, way[(k + 1) % n].y - way[k].y);
    // The edges by the cells of a plan grid about twice their mean length that they pass through.
    const double cell = std::max(2 * total / double(n), 64 * tolerance);
    auto cellOf = [cell](double v) { return (long long)std::floor(v / cell); };
    std::vector<std::pair<unsigned long long, std::size_t>> listed;
    for (std::size_t k = 0; k < n; ++k) {
        const NcGePoint3d &a = way[k], &b = way[(k + 1) % n];
        // Steps of half a cell along the edge: the box of the cells round two steps holds the edge
        // between them.
        const int steps = 1 + int(std::min(1e6, 2 * std::hypot(b.x - a.x, b.y - a.y) / cell));
        for (int s = 0; s < steps; ++s) {
            const double t0 = double(s) / steps, t1 = double(s + 1) / steps;
            const double x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
            const double y0 = a.y + (b.y - a.y) * t0, y1 = a.y + (b.y - a.y) * t1;
            const long long i0 = cellOf(std::min(x0, x1) - tolerance), i1 = cellOf(std::max(x0, x1) + tolerance);
            const long long j0 = cellOf(std::min(y0, y1) - tolerance), j1 = cellOf(std::max(y0, y1) + tolerance);
            for (long long i = i0; i <= i1; ++i)
                for (long long j = j0; j <= j1; ++j)
                    listed.emplace_back(planCellKey(i, j), k);
        }
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

    // The points to add to each edge, by their place along it.
    std::vector<std::vector<std::pair<double, NcGePoint3d>>> added(n);
    bool any = false;
    // The end p lies on the edge k within the tolerance, away from the edge's own ends: added there.
    auto endOnEdge = [&](const NcGePoint3d& p, std::size_t k) {
        const NcGePoint3d &a = way[k], &b = way[(k + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
        if (!(length2 > 0))
            return false;
        const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
        if (t <= 0 || t >= 1)
            return false;
        if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) > tolerance)
            return false;
        if (std::hypot(p.x - a.x, p.y - a.y) <= tolerance || std::hypot(p.x - b.x, p.y - b.y) <= tolerance)
            return false;
        added[k].emplace_back(t, p);
        return true;
    };
    auto meet = [&](std::size_t e, std::size_t f) {
        const NcGePoint3d &a0 = way[e], &a1 = way[(e + 1) % n], &b0 = way[f], &b1 = way[(f + 1) % n];
        if (std::max(a0.x, a1.x) + tolerance < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) + tolerance < std::min(a0.x, a1.x)
            || std::max(a0.y, a1.y) + tolerance < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) + tolerance < std::min(a0.y, a1.y))
            return;
        bool touched = false;
        touched |= endOnEdge(a0, f);
        touched |= endOnEdge(a1, f);
        touched |= endOnEdge(b0, e);
        touched |= endOnEdge(b1, e);
        if (touched) {
            any = true;
            return;
        }
        // Every end lies farther than the tolerance from the other edge: the sides are certain.
        auto side = [](const NcGePoint3d& p, const NcGePoint3d& q, const NcGePoint3d& r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        const double s0 = side(b0, b1, a0), s1 = side(b0, b1, a1), s2 = side(a0, a1, b0), s3 = side(a0, a1, b1);
        if (!((s0 > 0) != (s1 > 0) && s0 != 0 && s1 != 0 && (s2 > 0) != (s3 > 0) && s2 != 0 && s3 != 0))
            return;
        const double t = s0 / (s0 - s1);
        const NcGePoint3d at(a0.x + (a1.x - a0.x) * t, a0.y + (a1.y - a0.y) * t, a0.z);
        const double u = s2 / (s2 - s3);
        added[e].emplace_back(t, at);
        added[f].emplace_back(u, NcGePoint3d(at.x, at.y, b0.z));
        any = true;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    forEachPairInACell(listed, [&](std::size_t a, std::size_t b) {
        const std::size_t e = std::min(a, b), f = std::max(a, b);
        // Neighbouring edges meet at their shared vertex.
        if (f - e > 1 && !(e == 0 && f == n - 1))
            pairs.emplace_back(e, f);
    });
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [e, f] : pairs)
        meet(e, f);
    if (!any)
        return false;
    std::vector<NcGePoint3d> out;
    out.reserve(n + pairs.size());
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(way[k]);
        std::sort(added[k].begin(), added[k].end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [t, p] : added[k])
            out.push_back(p);
    }
    way.swap(out);
    return true;
}

} // namespace

double planAxesAngle(const NcGePoint3dArray& loop)
{
    // The area's second moments by the loop's edges (Green's theorem), taken from the first vertex.
    const int n = loop.length();
    if (n < 3)
        return 0;
    const double x0 = loop[0].x, y0 = loop[0].y;
    double area = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double ax = loop[j].x - x0, ay = loop[j].y - y0, bx = loop[i].x - x0, by = loop[i].y - y0;
        const double cross = ax * by - bx * ay;
        area += cross / 2;
        sx += (ax + bx) * cross / 6;
        sy += (ay + by) * cross / 6;
        sxx += (ax * ax + ax * bx + bx * bx) * cross / 12;
        syy += (ay * ay + ay * by + by * by) * cross / 12;
        sxy += (ax * by + 2 * ax * ay + 2 * bx * by + bx * ay) * cross / 24;
    }
    if (!(std::fabs(area) > 0))
        return 0;
    const double cx = sx / area, cy = sy / area;
    const double xx = sxx - area * cx * cx, yy = syy - area * cy * cy, xy = sxy - area * cx * cy;
    // Without a direction of its own (the moments alike every way to the rounding) the axes are x and y.
    if (!(std::hypot(xx - yy, 2 * xy) > 1e-9 * std::fabs(xx + yy)))
        return 0;
    double angle = std::atan2(2 * xy, xx - yy) / 2;
    angle = std::fmod(angle + M_PI, M_PI / 2);
    // Along an axis to the rounding: the axes themselves, so that such a site keeps its plain grid.
    if (angle < 1e-9 || M_PI / 2 - angle < 1e-9)
        return 0;
    return angle;
}

bool pointInsideRegion(const NcGePoint3dArray& outline, const std::vector<const NcGePoint3dArray*>& holes, double& x,
                       double& y)
{
    if (outline.length() < 3)
        return false;
    const PlanBox box = planBox(outline);
    std::vector<const NcGePoint3dArray*> within;
    std::vector<PlanBox> withinBoxes;
    for (const NcGePoint3dArray* h : holes) {
        if (h->length() < 3)
            continue;
        const PlanBox b = planBox(*h);
        if (b.xmin >= box.xmin && b.xmax <= box.xmax && b.ymin >= box.ymin && b.ymax <= box.ymax) {
            within.push_back(h);
            withinBoxes.push_back(b);
        }
    }
    // Heights at uneven fractions of the box, so that the lines seldom pass through a vertex.
    static const double kFractions[] = {0.5, 0.3183, 0.6817, 0.1592, 0.8408, 0.0796, 0.9204, 0.4142, 0.5858};
    // A run narrower than the rounding of the box's coordinates (a few thousand times the spacing of
    // the doubles there) is no inside. Far from the origin (state coordinates of millions of metres)
    // this is a few micrometres: a band a few millimetres wide across a narrow neck keeps its inside.
    double best = 1e-12 * std::max({box.xmax - box.xmin, box.ymax - box.ymin, std::fabs(box.xmin), std::fabs(box.ymin)});
    const double narrowest = best;
    std::vector<std::pair<double, int>> cuts;
    std::vector<char> insideHole(within.size());
    for (const double f : kFractions) {
        const double at = box.ymin + (box.ymax - box.ymin) * f;
        cuts.clear();
        crossings(outline, at, -1, cuts);
        for (std::size_t k = 0; k < within.size(); ++k)
            if (withinBoxes[k].ymin < at && at < withinBoxes[k].ymax)
                crossings(*within[k], at, int(k), cuts);
        std::sort(cuts.begin(), cuts.end());
        std::fill(insideHole.begin(), insideHole.end(), 0);
        bool inside = false;
        int depth = 0;
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            const int tag = cuts[c].second;
            if (tag < 0) {
                inside = !inside;
            } else {
                char& in = insideHole[std::size_t(tag)];
                depth += in ? -1 : 1;
                in = !in;
            }
            const double width = cuts[c + 1].first - cuts[c].first;
            if (inside && depth == 0 && width > best) {
                best = width;
                x = (cuts[c].first + cuts[c + 1].first) / 2;
                y = at;
            }
        }
    }
    return best > narrowest;
}

namespace {

std::vector<NcGePoint3dArray> loopsOf(const NcGePoint3dArray& outline, double tolerance)
{
    std::vector<NcGePoint3dArray> loops;
    auto same = [tolerance](const NcGePoint3d& a, const NcGePoint3d& b) {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
    };
    // A point where the way turns back along itself (the next point on the line it came along).
    auto turnsBack = [&](const NcGePoint3d& a, const NcGePoint3d& b, const NcGePoint3d& c) {
        if (same(a, c))
            return true;
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const double cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
        return dot < 0 && std::fabs(cross) <= tolerance * (std::hypot(ux, uy) + std::hypot(vx, vy));
    };

    // The points without repeats, without the closing one, and without spikes: a stack that drops a
    // point where the way turns back.
    std::vector<NcGePoint3d> way;
    for (const NcGePoint3d& p : outline) {
        if (!way.empty() && same(way.back(), p))
            continue;
        way.push_back(p);
        while (way.size() >= 3 && turnsBack(way[way.size() - 3], way[way.size() - 2], way.back())) {
            const NcGePoint3d last = way.back();
            way.pop_back();
            way.pop_back();
            if (!same(way.back(), last))
                way.push_back(last);
        }
    }
    // The same at the seam, where the last points meet the first.
    for (bool changed = true; changed && way.size() >= 3;) {
        changed = false;
        if (same(way.front(), way.back())) {
            way.pop_back();
            changed = true;
        } else if (turnsBack(way[way.size() - 2], way.back(), way.front())) {
            way.pop_back();
            changed = true;
        } else if (turnsBack(way.back(), way[0], way[1])) {
            way.erase(way.begin());
            changed = true;
        }
    }
    if (way.size() < 3)
        return loops;

    // Where two edges cross, one touches another or runs along it, the way is given a point on each:
    // it then meets itself only at its points. Points within the tolerance of each other are one
    // point (the first on the way), numbered once.
    const bool meets = addMeetingPoints(way, tolerance);
    const std::size_t n = way.size();
    std::vector<std::size_t> byX(n), first(n);
    for (std::size_t k = 0; k < n; ++k)
        byX[k] = first[k] = k;
    std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return way[a].x < way[b].x; });
    auto root = [&first](std::size_t k) {
        while (first[k] != k)
            k = first[k] = first[first[k]];
        return k;
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n && way[byX[j]].x - way[byX[i]].x <= tolerance; ++j)
            if (same(way[byX[i]], way[byX[j]])) {
                const std::size_t a = root(byX[i]), b = root(byX[j]);
                first[std::max(a, b)] = std::min(a, b);
            }
    std::vector<int> number(n, -1);
    std::vector<NcGePoint3d> vertex;
    std::vector<int> walk;
    NcGePoint3dArray snapped;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t r = root(k);
        if (number[r] < 0) {
            number[r] = int(vertex.size());
            vertex.push_back(way[r]);
        }
        if (walk.empty() || walk.back() != number[r]) {
            walk.push_back(number[r]);
            snapped.append(vertex[std::size_t(number[r])]);
        }
    }
    // A way that meets itself nowhere is a simple loop already: only turned to keep its area on its left.
    // So is taken, as the last resort, one whose edges do not close into rings (which the points it
    // was given where it meets itself rule out, but for the rounding).
    bool simple = !meets && vertex.size() == walk.size();
    std::vector<std::vector<int>> rings;
    if (!simple) {
        const OutlineIndex filling(snapped);
        simple = !evenOddRings(vertex, {walk}, [&filling](double x, double y) { return filling.crosses(x, y); }, tolerance, rings);
    }
    if (simple) {
        if (twicePlanArea(snapped) < 0) {
            // From the same first point the other way round.
            NcGePoint3dArray back;
            back.append(snapped.first());
            for (int k = snapped.length() - 1; k > 0; --k)
                back.append(snapped[k]);
            snapped = back;
        }
        snapped.append(snapped.first());
        if (std::fabs(twicePlanArea(snapped)) > tolerance * tolerance)
            loops.push_back(snapped);
        return loops;
    }
    // Else the area the way fills even-odd, traced again as simple rings: a stretch it runs twice (a
    // cut of no width, a wall drawn twice) bounds nothing.
    for (const std::vector<int>& ring : rings) {
        NcGePoint3dArray loop;
        for (int id : ring)
            loop.append(vertex[std::size_t(id)]);
        loop.append(loop.first());
        if (std::fabs(twicePlanArea(loop)) > tolerance * tolerance)
            loops.push_back(loop);
    }
    return loops;
}

} // namespace

std::vector<NcGePoint3dArray> simpleLoops(const NcGePoint3dArray& outline, double tolerance)
{
    return loopsOf(outline, tolerance);
}

std::vector<NcGePoint3dArray> boundaryRings(const NcGePoint3dArray& outline, double tolerance)
{
    // The simple loops already keep the area on their left.
    std::vector<NcGePoint3dArray> rings = simpleLoops(outline, tolerance);
    for (NcGePoint3dArray& ring : rings)
        ring.removeAt(ring.length() - 1);
    return rings;
}
