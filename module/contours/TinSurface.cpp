#include "contours/TinSurface.h"

#include "contours/PlanKdTree.h"
#include "contours/PlanRegion.h"
#include "contours/PointHash.h"
#include "contours/SegmentChains.h"
#include "core/MapDrawing.h"
#include "core/OutlineIndex.h"
#include "core/PointInPolygon.h"
#include "core/PolylineOutline.h"

#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "adsdefs.h"
#include "ncedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

// The surface itself: its points, the triangulation, the values between the points, the trimming
// to the boundary and the level crossings. The vertices' preparation, the boundary and the chaining
// of level lines stand apart (TinSurfaceVertices.cpp, TinSurfaceBoundary.cpp, SegmentChains.cpp).

namespace {

constexpr double kTol = TinSurface::kTolerance;
constexpr double kFar = 10000000.0;

double planDistance(const NcGePoint3d& a, const NcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The inverse-distance value at (x, y) from count neighbours, nearest first: manhattan(k) is the
// Manhattan distance of the k-th, point(k) its x, y and value.
template <class Manhattan, class Point>
double inverseDistance(double x, double y, double power, std::size_t count, Manhattan manhattan, Point point)
{
    if (manhattan(0) < kTol)
        return point(0).z;
    double sum = 0, weighted = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto& p = point(k);
        const double dx = x - p.x, dy = y - p.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < kTol)
            return p.z;
        const double w = power == 2 ? d * d : std::pow(d, power);
        sum += 1 / w;
        weighted += p.z / w;
    }
    if (sum < kTol)
        return point(0).z;
    return weighted / sum;
}

std::vector<NcDbObjectId> entitiesOnLayer(const QString& layer)
{
    std::vector<NcDbObjectId> ids;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return ids;
    NcDbLayerTable* layers = nullptr;
    if (db->getLayerTable(layers, NcDb::kForRead) != Nc::eOk)
        return ids;
    const bool exists = layers->has(layer.toStdWString().c_str());
    layers->close();
    if (!exists)
        return ids;
    resbuf* filter = ncutNewRb(8);
    const std::wstring name = layer.toStdWString();
    filter->resval.rstring = static_cast<wchar_t*>(std::malloc((name.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(filter->resval.rstring, name.c_str());
    ads_name ss;
    if (ncedSSGet(L"X", nullptr, nullptr, filter, ss) == RTNORM) {
        std::int32_t n = 0;
        ncedSSLength(ss, &n);
        for (std::int32_t i = 0; i < n; ++i) {
            ads_name ent;
            NcDbObjectId id;
            if (ncedSSName(ss, i, ent) == RTNORM && ncdbGetObjectId(id, ent) == Nc::eOk)
                ids.push_back(id);
        }
        ncedSSFree(ss);
    }
    ncutRelRb(filter);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- points and triangulation

void TinSurface::clearAll()
{
    points.removeAll();
    boundary.removeAll();
    vertices.clear();
    triangles.clear();
    vertexCount = 0;
    triangleCount = 0;
    triangulated = false;
}

void TinSurface::setPoints(const NcGePoint3dArray& given)
{
    points = given;
    loadedPoints = given;
    keptPoints = pointsKeptInPlan(loadedPoints, kTol);
    prepareVertices();
    triangulated = false;
}

bool TinSurface::loadPointsFromLayer(const QString& layer)
{
    points.removeAll();
    NcGePoint3dArray found;
    for (const NcDbObjectId& id : entitiesOnLayer(layer)) {
        NcDbPoint* p = nullptr;
        if (ncdbOpenNcDbObject(p, id, NcDb::kForRead) == Nc::eOk) {
            found.append(p->position());
            p->close();
        }
    }
    if (found.length() <= 2)
        return false;
    // A second layer replaces the first one's points.
    setPoints(found);
    return true;
}

bool TinSurface::loadBoundaryFromLayer(const QString& layer)
{
    // A new boundary replaces the old one, and the samples of the old one go with it.
    boundary.removeAll();
    points = loadedPoints;
    triangulated = false;
    // The outlines a map takes when picked: light and heavy polylines and circles.
    for (const NcDbObjectId& id : entitiesOnLayer(layer)) {
        const std::unique_ptr<NcDbPolyline> pl = outlinePolyline(id);
        if (!pl)
            continue;
        const PolylineOutline outline = polylineOutline(*pl);
        if (!outline.refusal.isEmpty())
            return false;
        boundary = outline.points;
        movePointsOntoBoundary();
        if (!points.isEmpty())
            addBoundarySamples();
        triangulated = false;
        return true;
    }
    return false;
}

bool TinSurface::triangulateVertices()
{
    triangleCount = 0;
    triangulated = false;
    if (vertexCount < 3)
        return false;
    int count = 0;
    if (triangulate(vertexCount, vertices.data(), triangles.data(), count) != 0)
        return false;
    triangleCount = count;
    triangulated = true;
    return true;
}

bool TinSurface::buildTriangulation()
{
    prepareVertices();
    if (vertexCount < 3)
        return false;
    return triangulateVertices();
}

bool TinSurface::pointBounds(NcGePoint3d& minimum, NcGePoint3d& maximum) const
{
    const double inf = std::numeric_limits<double>::infinity();
    minimum = NcGePoint3d(inf, inf, inf);
    maximum = NcGePoint3d(-inf, -inf, -inf);
    for (const NcGePoint3d& p : points) {
        minimum = NcGePoint3d(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = NcGePoint3d(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
    return true;
}

// ---------------------------------------------------------------- nearest values

double TinSurface::maxEdgeLength() const
{
    double longest = -std::numeric_limits<double>::infinity();
    forEachTriangleSide([&](const TinVertex& a, const TinVertex& b) {
        longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y));
    });
    return longest;
}

NcGePoint3d TinSurface::nearestPoint(const NcGePoint3d& location, int& index) const
{
    index = -1;
    double best = kFar;
    for (int i = 0; i < points.length(); ++i) {
        const double d = planDistance(points[i], location);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index >= 0 ? points[index] : NcGePoint3d(0, 0, 0);
}

std::vector<std::pair<double, int>> TinSurface::nearestNeighbours(const NcGePoint3d& location, int k) const
{
    std::vector<std::pair<double, int>> list;
    const NcGePoint3dArray& sources = measuredPoints();
    list.reserve(std::size_t(sources.length()));
    for (int i = 0; i < sources.length(); ++i)
        list.emplace_back(std::fabs(location.x - sources[i].x) + std::fabs(location.y - sources[i].y), i);
    auto byDistance = [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; };
    if (k > 0 && k < int(list.size())) {
        std::nth_element(list.begin(), list.begin() + k, list.end(), byDistance);
        list.resize(std::size_t(k));
    }
    std::sort(list.begin(), list.end(), byDistance);
    return list;
}

// The points the values are weighed from: those given, not the boundary's samples, whose values are
// themselves inverse squares of them and would set the power near the boundary whatever was chosen.
const NcGePoint3dArray& TinSurface::measuredPoints() const
{
    return keptPoints.isEmpty() ? points : keptPoints;
}

double TinSurface::idwValue(const NcGePoint3d& location, double power, int k) const
{
    if (points.isEmpty())
        return 0;
    return idwFromNeighbours(location, power, nearestNeighbours(location, k));
}

double TinSurface::idwFromNeighbours(const NcGePoint3d& location, double power,
                                     const std::vector<std::pair<double, int>>& neighbours) const
{
    if (neighbours.empty())
        return 0;
    return inverseDistance(location.x, location.y, power, neighbours.size(),
                           [&](std::size_t k) { return neighbours[k].first; },
                           [&](std::size_t k) -> const NcGePoint3d& { return measuredPoints()[neighbours[k].second]; });
}

NcGePoint3dArray TinSurface::interpolationGrid(double power, int k)
{
    NcGePoint3dArray grid;
    if (points.isEmpty())
        return grid;
    if (boundary.length() < 3 && triangulated)
        boundaryFromOuterEdges();
    const bool bounded = boundary.length() > 2;
    NcGePoint3dArray outline = boundary;
    if (!bounded) {
        NcGePoint3d lo, hi;
        pointBounds(lo, hi);
        outline = NcGePoint3dArray();
        for (const NcGePoint3d& corner : {lo, NcGePoint3d(hi.x, lo.y, 0), hi, NcGePoint3d(lo.x, hi.y, 0)})
            outline.append(corner);
    }
    // The grid is laid along the site's own axes: a narrow site has as many nodes whichever way it
    // is turned (laid along x and y, a strip along x had rows of nodes at its edges or none at all by
    // where its sides fell between the rows, and the same strip turned a different count).
    const double angle = bounded ? planAxesAngle(outline) : 0;
    const double cosine = std::cos(angle), sine = std::sin(angle);
    const double ox = angle == 0 ? 0 : outline[0].x, oy = angle == 0 ? 0 : outline[0].y;
    auto toSite = [&](const NcGePoint3d& p) {
        const double dx = p.x - ox, dy = p.y - oy;
        return NcGePoint3d(cosine * dx + sine * dy, cosine * dy - sine * dx, 0);
    };
    NcGePoint3dArray siteOutline;
    for (const NcGePoint3d& p : outline)
        siteOutline.append(angle == 0 ? p : toSite(p));
    outline = siteOutline;
    double xmin = std::numeric_limits<double>::infinity(), ymin = xmin, xmax = -xmin, ymax = -xmin;
    for (const NcGePoint3d& p : outline) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double w = xmax - xmin, h = ymax - ymin;
    const double step = surfaceSpacing(outline, points.length());
    if (w <= 0 || h <= 0 || !(step > 0))
        return grid;
    // The neighbours come from a k-d tree with the Manhattan metric: the same points, nearest first,
    // as the scan over all points chooses (only the order among equal distances is open).
    const NcGePoint3dArray& sources = measuredPoints();
    const int n = sources.length();
    const PackedPlan cloud = packedPlan(sources);
    struct Value {
        double x, y, z;
    };
    std::vector<Value> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        values[std::size_t(i)] = {sources[i].x, sources[i].y, sources[i].z};
    PackedManhattanTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const std::size_t wanted = std::size_t(k > 0 && k < n ? k : n);
    std::vector<unsigned> index(wanted);
    std::vector<double> distance(wanted);
    const PolygonSelection inside(bounded ? boundary : NcGePoint3dArray());
    const long long columns = (long long)std::floor(w / step) + 1, rows = (long long)std::floor(h / step) + 1;
    if (columns > 100000000 || rows > 100000000)
        return grid;
    grid = NcGePoint3dArray(int(std::min(1e8, std::fabs(twicePlanArea(outline)) / 2 / (step * step) + double(columns + rows))));
    // The grid's nodes column by column, each column only where it runs inside the outline: the cost
    // follows the nodes inside, not the box, which for a narrow site turned off the axes is mostly
    // outside.
    std::vector<std::vector<int>> edgesOf(static_cast<std::size_t>(columns));
    const int m = outline.length();
    for (int e = 0; e < m; ++e) {
        const NcGePoint3d &a = outline[e], &b = outline[(e + 1) % m];
        const long long from = std::max(0LL, (long long)std::ceil((std::min(a.x, b.x) - xmin) / step));
        const long long to = std::min(columns - 1, (long long)std::floor((std::max(a.x, b.x) - xmin) / step));
        for (long long i = from; i <= to; ++i)
            edgesOf[std::size_t(i)].push_back(e);
    }
    std::vector<double> ys;
    for (long long i = 0; i < columns; ++i) {
        const double u = xmin + double(i) * step;
        ys.clear();
        for (int e : edgesOf[std::size_t(i)]) {
            const NcGePoint3d &a = outline[e], &b = outline[(e + 1) % m];
            if ((a.x <= u) == (b.x <= u))
                continue;
            ys.push_back(a.y + (b.y - a.y) * (u - a.x) / (b.x - a.x));
        }
        std::sort(ys.begin(), ys.end());
        long long next = 0;
        for (std::size_t c = 0; c + 1 < ys.size(); c += 2) {
            const long long from = std::max(next, (long long)std::floor((ys[c] - ymin) / step));
            const long long to = std::min(rows - 1, (long long)std::ceil((ys[c + 1] - ymin) / step));
            for (long long j = from; j <= to; ++j) {
                const double v = ymin + double(j) * step;
                const double x = angle == 0 ? u : ox + cosine * u - sine * v, y = angle == 0 ? v : oy + sine * u + cosine * v;
                // A node within a quarter step of the outline is left to the samples on it: so near, it
                // would have the samples split round it to the millimetre (see addBoundarySamples).
                if (bounded && (!inside.contains(x, y) || inside.distanceToOutline(x, y) < step / 4))
                    continue;
                const double query[2] = {x, y};
                const std::size_t found = tree.knnSearch(query, wanted, index.data(), distance.data());
                const double z = found == 0 ? 0
                                            : inverseDistance(x, y, power, found, [&](std::size_t q) { return distance[q]; },
                                                              [&](std::size_t q) -> const Value& { return values[index[q]]; });
                grid.append(NcGePoint3d(x, y, z));
            }
            next = to + 1;
        }
    }
    return grid;
}

NcGePoint3dArray TinSurface::interpolationGridByScan(double power, int k)
{
    NcGePoint3dArray grid;
    const NcGePoint3dArray nodes = interpolationGrid(power, k);
    for (const NcGePoint3d& node : nodes)
        grid.append(NcGePoint3d(node.x, node.y, idwValue(NcGePoint3d(node.x, node.y, 0), power, k)));
    return grid;
}

// ---------------------------------------------------------------- trimming and crossings

std::vector<TinTriangle> TinSurface::trimmedTriangles() const
{
    std::vector<TinTriangle> kept;
    if (boundary.length() == 0)
        return kept;
    const OutlineIndex outline(boundary);
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const TinVertex &a = vertices[std::size_t(t.p1)], &b = vertices[std::size_t(t.p2)], &c = vertices[std::size_t(t.p3)];
        if (!outline.crosses((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3))
            continue;
        // Samples along an edge that does not run along an axis lie on it only to the rounding of their
        // coordinates: three of them make a sliver without area whose side or inside the centroid gives
        // by chance. A level crossing it would run along the boundary and cut the lines that end there
        // off their regions.
        const double twiceArea = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        const double longest = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y), std::hypot(a.x - c.x, a.y - c.y)});
        if (twiceArea < kTol * longest && outline.near(a.x, a.y, kTol) && outline.near(b.x, b.y, kTol)
            && outline.near(c.x, c.y, kTol))
            continue;
        kept.push_back(t);
    }
    return kept;
}

void TinSurface::useTrimmedTriangles()
{
    std::vector<TinTriangle> kept = trimmedTriangles();
    triangleCount = int(kept.size());
    triangles = std::move(kept);
}

bool TinSurface::edgeCrossing(int i, int j, NcGePoint3d& point, double level) const
{
    const TinVertex &a = vertices[std::size_t(i)], &b = vertices[std::size_t(j)];
    if (std::fabs(b.z - a.z) < kTol)
        return false;
    if (level < std::min(a.z, b.z) || level > std::max(a.z, b.z))
        return false;
    const double t = (level - a.z) / (b.z - a.z);
    point = NcGePoint3d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, level);
    return true;
}

bool TinSurface::triangleCrossing(const TinTriangle& t, NcGePoint3d& first, NcGePoint3d& second, double level) const
{
    NcGePoint3d p12, p23, p31;
    const bool has12 = edgeCrossing(t.p1, t.p2, p12, level);
    const bool has23 = edgeCrossing(t.p2, t.p3, p23, level);
    const bool has31 = edgeCrossing(t.p3, t.p1, p31, level);
    if (has23) {
        if (has12) {
            first = p12;
            second = p23;
            return true;
        }
        if (has31) {
            first = p23;
            second = p31;
            return true;
        }
        return false;
    }
    if (has31 && has12) {
        first = p31;
        second = p12;
        return true;
    }
    return false;
}

double TinSurface::levelOffSamples(double level) const
{
    // The sample values in order: only those near the level need the exact test.
    std::vector<double> values;
    values.reserve(std::size_t(points.length()));
    for (const NcGePoint3d& p : points)
        values.push_back(p.z);
    std::sort(values.begin(), values.end());
    return levelOffSortedValues(level, values);
}

double TinSurface::levelOffSortedValues(double level, const std::vector<double>& values) const
{
    auto meets = [&](double l) {
        auto it = std::lower_bound(values.begin(), values.end(), l - 4 * kTol);
        for (; it != values.end() && *it <= l + 4 * kTol; ++it)
            if (std::fabs(*it - l) < kTol)
                return true;
        return false;
    };
    // A level moves down only: a value at a level then lies above it, in the band the level opens,
    // as the palette counts it (Lk <= v < Lk+1), whatever the level's sign. A level that keeps
    // meeting sample values gives up after 1,000 moves.
    for (int moves = 0; moves < 1000; ++moves) {
        if (!meets(level))
            break;
        level -= 0.001;
    }
    return level;
}

std::vector<std::pair<NcGePoint3d, NcGePoint3d>> TinSurface::levelSegments(std::vector<double>& levels) const
{
    // Only sample values near a level can stop it: a level moves by at most 1,000 steps of 0.001
    // downwards, so values farther than that from every level are left out of the
    // sorted list the moves search.
    std::vector<double> sortedLevels(levels);
    std::sort(sortedLevels.begin(), sortedLevels.end());
    const bool ordered = std::none_of(levels.begin(), levels.end(), [](double l) { return std::isnan(l); });
    constexpr double kReach = 1.2;
    auto nearLevel = [&](double z) {
        if (!ordered)
            return true;
        auto it = std::lower_bound(sortedLevels.begin(), sortedLevels.end(), z - kReach);
        return it != sortedLevels.end() && *it <= z + kReach;
    };
    std::vector<double> values;
    values.reserve(std::size_t(points.length()));
    for (const NcGePoint3d& p : points)
        if (nearLevel(p.z))
            values.push_back(p.z);
    std::sort(values.begin(), values.end());
    for (double& level : levels)
        level = levelOffSortedValues(level, values);

    // Each triangle is listed under the levels its lowest..highest value spans (found by a search in
    // the sorted levels), in triangle order, so that every level visits only the triangles it may
    // cross and the segments come out in the order of the visit of all triangles for every level.
    std::vector<std::pair<NcGePoint3d, NcGePoint3d>> segments;
    const std::size_t nlevels = levels.size();
    if (std::any_of(levels.begin(), levels.end(), [](double l) { return std::isnan(l); })) {
        for (double level : levels)
            for (int i = 0; i < triangleCount; ++i) {
                NcGePoint3d a, b;
                if (triangleCrossing(triangles[std::size_t(i)], a, b, level))
                    segments.emplace_back(a, b);
            }
        return segments;
    }
    std::vector<std::size_t> order(nlevels);
    for (std::size_t k = 0; k < nlevels; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
    std::vector<double> sorted(nlevels);
    for (std::size_t k = 0; k < nlevels; ++k)
        sorted[k] = levels[order[k]];
    std::vector<std::pair<int, int>> span(static_cast<std::size_t>(triangleCount));
    std::vector<std::size_t> start(nlevels + 1, 0);
    for (int i = 0; i < triangleCount; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const double a = vertices[std::size_t(t.p1)].z, b = vertices[std::size_t(t.p2)].z, c = vertices[std::size_t(t.p3)].z;
        // The levels l with lowest <= l <= highest (a bound that is not a number excludes none).
        const double lowest = std::min({a, b, c}), highest = std::max({a, b, c});
        const int first = std::isnan(lowest) ? 0 : int(std::lower_bound(sorted.begin(), sorted.end(), lowest) - sorted.begin());
        if (!std::isnan(highest) && (first == int(nlevels) || sorted[std::size_t(first)] > highest)) {
            span[std::size_t(i)] = {first, first};   // between two levels: the usual case
            continue;
        }
        const int last = std::isnan(highest) ? int(nlevels) : int(std::upper_bound(sorted.begin(), sorted.end(), highest) - sorted.begin());
        span[std::size_t(i)] = {first, std::max(first, last)};
        for (int k = first; k < last; ++k)
            ++start[order[std::size_t(k)] + 1];
    }
    for (std::size_t k = 0; k < nlevels; ++k)
        start[k + 1] += start[k];
    std::vector<int> listed(start[nlevels]);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < triangleCount; ++i)
        for (int k = span[std::size_t(i)].first; k < span[std::size_t(i)].second; ++k)
            listed[fill[order[std::size_t(k)]]++] = i;
    for (std::size_t k = 0; k < nlevels; ++k)
        for (std::size_t m = start[k]; m < start[k + 1]; ++m) {
            NcGePoint3d a, b;
            if (triangleCrossing(triangles[std::size_t(listed[m])], a, b, levels[k]))
                segments.emplace_back(a, b);
        }
    return segments;
}

std::vector<NcGePoint3dArray> TinSurface::traceLevelLines(std::vector<double>& levels) const
{
    return chainSegments(levelSegments(levels));
}

NcGePoint3dArray TinSurface::levelCrossingPoints(double level) const
{
    NcGePoint3dArray found;
    PointHash hash;
    auto add = [&](const NcGePoint3d& p) {
        if (hash.anyNear(p, [&](int k) { return found[k].distanceTo(p) < kTol; }))
            return;
        hash.add(p, found.length());
        found.append(p);
    };
    for (int i = 0; i < triangleCount; ++i) {
        NcGePoint3d a, b;
        if (triangleCrossing(triangles[std::size_t(i)], a, b, level)) {
            add(a);
            add(b);
        }
    }
    return found;
}

std::vector<double> TinSurface::valuesAt(const std::vector<NcGePoint2d>& positions) const
{
    const std::size_t n = positions.size();
    std::vector<double> values(n, std::numeric_limits<double>::quiet_NaN());
    // The positions by x: each triangle visits those within its box.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a].x < positions[b].x; });
    std::vector<double> xs(n);
    for (std::size_t k = 0; k < n; ++k)
        xs[k] = positions[order[k]].x;
    for (int i = 0; i < triangleCount && n > 0; ++i) {
        const TinTriangle& t = triangles[std::size_t(i)];
        const TinVertex &a = vertices[std::size_t(t.p1)], &b = vertices[std::size_t(t.p2)], &c = vertices[std::size_t(t.p3)];
        const double xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
        const double ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (det == 0)
            continue;
        for (auto it = std::lower_bound(xs.begin(), xs.end(), xmin); it != xs.end() && *it <= xmax; ++it) {
            const std::size_t k = order[std::size_t(it - xs.begin())];
            const NcGePoint2d& p = positions[k];
            if (p.y < ymin || p.y > ymax || !std::isnan(values[k]))
                continue;
            const double u = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / det;
            const double v = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
            if (u >= -1e-12 && v >= -1e-12 && u + v <= 1 + 1e-12)
                values[k] = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isnan(values[k]))
            continue;
        double best = std::numeric_limits<double>::infinity();
        for (int v = 0; v < vertexCount; ++v) {
            const TinVertex& w = vertices[std::size_t(v)];
            const double d = std::hypot(w.x - positions[k].x, w.y - positions[k].y);
            if (d < best) {
                best = d;
                values[k] = w.z;
            }
        }
    }
    return values;
}
