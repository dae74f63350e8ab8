#include "contours/PlanRegion.h"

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

double twiceArea(const NcGePoint3dArray& loop)
{
    double twice = 0;
    const int n = loop.length();
    for (int i = 0, j = n - 1; i < n; j = i++)
        twice += loop[j].x * loop[i].y - loop[i].x * loop[j].y;
    return twice;
}

} // namespace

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
    // A run narrower than the rounding of the box's coordinates is no inside.
    double best = 1e-9 * std::max({box.xmax - box.xmin, box.ymax - box.ymin, std::fabs(box.xmin), std::fabs(box.ymin)});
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

std::vector<NcGePoint3dArray> simpleLoops(const NcGePoint3dArray& outline, double tolerance)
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

    // Cut where the way comes back to a point it passed: the part since then is a loop of its own.
    // Only points met more than once can be such a place: found by sorting, they are the few the walk
    // looks up.
    std::vector<std::size_t> byX(way.size());
    for (std::size_t k = 0; k < way.size(); ++k)
        byX[k] = k;
    std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return way[a].x < way[b].x; });
    std::vector<char> met(way.size(), 0);
    bool anyMet = false;
    for (std::size_t i = 0; i < byX.size(); ++i)
        for (std::size_t j = i + 1; j < byX.size() && way[byX[j]].x - way[byX[i]].x <= tolerance; ++j)
            if (same(way[byX[i]], way[byX[j]]))
                met[byX[i]] = met[byX[j]] = anyMet = true;
    auto closedLoop = [](const std::vector<NcGePoint3d>& part) {
        NcGePoint3dArray loop;
        for (const NcGePoint3d& p : part)
            loop.append(p);
        loop.append(part.front());
        return loop;
    };
    if (!anyMet) {
        NcGePoint3dArray loop = closedLoop(way);
        if (std::fabs(twiceArea(loop)) > tolerance * tolerance)
            loops.push_back(loop);
        return loops;
    }
    std::vector<NcGePoint3d> stack;
    std::vector<std::pair<NcGePoint3d, std::size_t>> placed;   // the points met more than once on the stack
    auto emit = [&](const std::vector<NcGePoint3d>& part) {
        // A part may itself turn back at its seam: cleaned again; three corners and an area at least.
        if (part.size() < 3)
            return;
        const NcGePoint3dArray loop = closedLoop(part);
        if (std::fabs(twiceArea(loop)) <= tolerance * tolerance)
            return;
        for (NcGePoint3dArray& cleaned : simpleLoops(loop, tolerance))
            loops.push_back(std::move(cleaned));
    };
    for (std::size_t k = 0; k < way.size(); ++k) {
        const NcGePoint3d& p = way[k];
        if (met[k]) {
            const auto at = std::find_if(placed.begin(), placed.end(), [&](const auto& e) { return same(e.first, p); });
            if (at != placed.end()) {
                const std::size_t from = at->second;
                emit(std::vector<NcGePoint3d>(stack.begin() + long(from), stack.end()));
                stack.resize(from + 1);
                placed.erase(std::remove_if(placed.begin(), placed.end(), [&](const auto& e) { return e.second > from; }),
                             placed.end());
                continue;
            }
            placed.emplace_back(p, stack.size());
        }
        stack.push_back(p);
    }
    emit(stack);
    return loops;
}
