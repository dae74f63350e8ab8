/*
 * Joins loose segments end to end into polylines, in two ways that follow one rule: a line starts
 * from the first segment left, then keeps taking the highest-numbered segment that touches either
 * of its ends, until its ends meet or nothing attaches. The first way erases segments as it uses
 * them and rescans the rest, while the second sorts the segment ends by plan cell and marks
 * segments as used. The order of the input therefore decides the result wherever more than two
 * segments meet.
 */
#include "contours/SegmentChains.h"

#include "contours/CellPairs.h"
#include "contours/SurfaceTolerance.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {

constexpr double kTol = kSurfaceTolerance;

} // namespace

// With segments 0 = A-B, 1 = B-C and 2 = B-D, the first line takes 2 before 1 and becomes A, B, D;
// segment 1 is left as a line of its own.
std::vector<NcGePoint3dArray> chainSegmentsPlain(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments)
{
    std::vector<NcGePoint3dArray> lines;
    while (!segments.empty()) {
        NcGePoint3dArray line;
        line.append(segments.front().first);
        line.append(segments.front().second);
        segments.erase(segments.begin());
        bool closed = line.first().distanceTo(line.last()) < kTol;
        for (int k = int(segments.size()) - 1; k >= 0 && !closed; --k) {
            const NcGePoint3d S = segments[std::size_t(k)].first, E = segments[std::size_t(k)].second;
            if (line.first().distanceTo(S) < kTol)
                line.insertAt(0, E);
            else if (line.first().distanceTo(E) < kTol)
                line.insertAt(0, S);
            else if (line.last().distanceTo(E) < kTol)
                line.append(S);
            else if (line.last().distanceTo(S) < kTol)
                line.append(E);
            else
                continue;
            segments.erase(segments.begin() + k);
            closed = line.first().distanceTo(line.last()) < kTol;
            // The loop's own decrement makes this the last index, so the scan starts again from
            // the top: the new end may touch a segment already passed over.
            k = int(segments.size());
        }
        lines.push_back(line);
    }
    return lines;
}

// The plain chaining's choice without its rescans: of the remaining segments that attach to either
// end of the line, the one with the highest index, found through a hash of the segments' ends.
std::vector<NcGePoint3dArray> chainSegments(std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments)
{
    std::vector<NcGePoint3dArray> lines;
    const int n = int(segments.size());
    // Marks stand in for erasing, so the indices stored in the list of ends stay valid.
    std::vector<char> used(std::size_t(n), 0);
    // The segment ends in one sorted array by cell: each end is listed in every cell its tolerance
    // square reaches, so that the cell of a point holds every end near it (and maybe others).
    constexpr double cellSize = 1e-5;
    auto cellOf = [](double c) { return (long long)std::floor(c / cellSize); };
    std::vector<std::pair<unsigned long long, int>> ends;
    ends.reserve(std::size_t(n) * 2);
    // An end at x = 2.95e-5 reaches from about 2.85e-5 to 3.05e-5 and is listed in columns 2 and
    // 3. A lookup then needs only the one cell of its point.
    auto list = [&](const NcGePoint3d& p, int index) {
        const long long x0 = cellOf(p.x - kTol), x1 = cellOf(p.x + kTol), y0 = cellOf(p.y - kTol), y1 = cellOf(p.y + kTol);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                ends.emplace_back(planCellKey(x, y), index);
    };
    for (int i = 0; i < n; ++i) {
        list(segments[std::size_t(i)].first, i);
        list(segments[std::size_t(i)].second, i);
    }
    std::sort(ends.begin(), ends.end());
    auto touches = [&](int k, const NcGePoint3d& p) {
        return segments[std::size_t(k)].first.distanceTo(p) < kTol || segments[std::size_t(k)].second.distanceTo(p) < kTol;
    };
    auto highestAt = [&](const NcGePoint3d& p) {
        int best = -1;
        const unsigned long long key = planCellKey(cellOf(p.x), cellOf(p.y));
        // The smallest int sorts before any index, so the search lands on the first entry of the
        // cell.
        auto it = std::lower_bound(ends.begin(), ends.end(), std::make_pair(key, std::numeric_limits<int>::min()));
        for (; it != ends.end() && it->first == key; ++it) {
            const int k = it->second;
            // Sharing a cell does not prove contact, so the distance is tested too.
            if (!used[std::size_t(k)] && k > best && touches(k, p))
                best = k;
        }
        return best;
    };
    std::deque<NcGePoint3d> line;
    for (int first = 0; first < n; ++first) {
        if (used[std::size_t(first)])
            continue;
        used[std::size_t(first)] = 1;
        line.clear();
        line.push_back(segments[std::size_t(first)].first);
        line.push_back(segments[std::size_t(first)].second);
        // A segment shorter than the tolerance counts as closed at once and comes out as a
        // two-point line.
        while (line.front().distanceTo(line.back()) >= kTol) {
            const int k = std::max(highestAt(line.front()), highestAt(line.back()));
            if (k < 0)
                break;
            used[std::size_t(k)] = 1;
            const NcGePoint3d S = segments[std::size_t(k)].first, E = segments[std::size_t(k)].second;
            // The tests keep the order of the plain chaining, which matters when a segment touches
            // both ends: it is added at the front, and that closes the line.
            if (line.front().distanceTo(S) < kTol)
                line.push_front(E);
            else if (line.front().distanceTo(E) < kTol)
                line.push_front(S);
            else if (line.back().distanceTo(E) < kTol)
                line.push_back(S);
            else
                line.push_back(E);
        }
        NcGePoint3dArray out;
        for (const NcGePoint3d& p : line)
            out.append(p);
        lines.push_back(std::move(out));
    }
    return lines;
}
