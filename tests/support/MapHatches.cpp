/*
 * Reads hatches from a drawing into plain loops and answers which colour bands cover a point.
 * readMapHatches does the reading, for open and saved drawings alike, and covers, bandsAt and
 * hatchCovers query its result. Coverage follows the even-odd rule across a hatch's loops, so a
 * loop inside another cuts a hole.
 */
#include "support/MapHatches.h"

#include "core/OutlineIndex.h"

#include <algorithm>

bool insidePlanLoop(const PlanLoop& loop, double x, double y)
{
    // Counts the edges crossed by a ray going right from the point; an odd count means inside. For
    // the square (0,0), (2,0), (2,2), (0,2) and the point (1,1), only the edge at x = 2 is
    // crossed. An edge with both ends on one side of y is passed over, which also keeps horizontal
    // edges from dividing by zero. An empty loop gives false.
    bool odd = false;
    for (std::size_t j = 0, e = loop.size() - 1; j < loop.size(); e = j++)
        if ((loop[j].y > y) != (loop[e].y > y)
            && x < (loop[e].x - loop[j].x) * (y - loop[j].y) / (loop[e].y - loop[j].y) + loop[j].x)
            odd = !odd;
    return odd;
}

bool MapHatch::covers(double x, double y) const
{
    bool odd = false;
    // The index is used only when every loop has one; a hatch with loops alone gets the plain test
    // below. A point outside a loop's box cannot be inside it, so that loop leaves the parity
    // unchanged.
    if (indexed.size() == loops.size()) {
        for (const IndexedLoop& loop : indexed)
            if (x >= loop.xmin && x <= loop.xmax && y >= loop.ymin && y <= loop.ymax)
                odd ^= loop.index->crosses(x, y);
        return odd;
    }
    for (const PlanLoop& loop : loops)
        odd ^= insidePlanLoop(loop, x, y);
    return odd;
}

std::vector<MapHatch> readMapHatches(const NcDbObjectIdArray& ids, const LevelMap& palette)
{
    std::vector<MapHatch> hatches;
    for (const NcDbObjectId& id : ids) {
        NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
        // Ids that do not open as hatches are skipped, so the result can be shorter than the id
        // list.
        if (h.openStatus() != Nc::eOk)
            continue;
        MapHatch hatch;
        // The band is the palette index with the hatch's colour; if entries share a colour, the
        // last one wins.
        for (int e = 0; e < palette.entries.size(); ++e)
            if (palette.entries[e].color == h->color())
                hatch.band = e;
        for (int k = 0; k < h->numLoops(); ++k) {
            int type = 0;
            NcGePoint2dArray vertices;
            NcGeDoubleArray bulges;
            if (h->getLoopAt(k, type, vertices, bulges) != Nc::eOk)
                continue;
            PlanLoop loop;
            NcGePoint3dArray outline;
            // The box starts inside out, so the first vertex sets all four bounds.
            MapHatch::IndexedLoop box{1e300, -1e300, 1e300, -1e300, nullptr};
            for (const NcGePoint2d& v : vertices) {
                loop.push_back({v.x, v.y});
                outline.append(NcGePoint3d(v.x, v.y, 0));
                box.xmin = std::min(box.xmin, v.x);
                box.xmax = std::max(box.xmax, v.x);
                box.ymin = std::min(box.ymin, v.y);
                box.ymax = std::max(box.ymax, v.y);
            }
            box.index = std::make_shared<OutlineIndex>(outline);
            hatch.loops.push_back(loop);
            hatch.indexed.push_back(box);
        }
        hatches.push_back(hatch);
    }
    return hatches;
}

std::vector<int> bandsAt(const std::vector<MapHatch>& hatches, double x, double y)
{
    // Overlapping hatches each add their band, repeats included, and an uncovered point gives an
    // empty list.
    std::vector<int> bands;
    for (const MapHatch& h : hatches)
        if (h.covers(x, y))
            bands.push_back(h.band);
    return bands;
}

void forEachGridSample(const PlanLoop& polygon, double step, const std::function<void(double x, double y)>& visit)
{
    // Needs at least one point in the polygon and a positive step.
    double xmin = polygon.front().x, xmax = xmin, ymin = polygon.front().y, ymax = ymin;
    for (const PlanPoint& p : polygon) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    // Samples sit at cell centres: from 0 to 10 with step 4 they fall at 2 and 6.
    for (double x = xmin + step / 2; x < xmax; x += step)
        for (double y = ymin + step / 2; y < ymax; y += step)
            if (insidePlanLoop(polygon, x, y))
                visit(x, y);
}

bool hatchCovers(const NcDbObjectId& id, double x, double y)
{
    NcDbObjectIdArray one;
    one.append(id);
    // Coverage does not depend on the band, so an empty palette will do.
    const std::vector<MapHatch> read = readMapHatches(one, LevelMap());
    return !read.empty() && read.front().covers(x, y);
}

std::vector<MapHatch> savedMapHatches(const QString& path, const LevelMap& palette)
{
    // Made without default contents, since readDwgFile fills it. The hatches returned are copies
    // of the geometry and outlive this database.
    NcDbDatabase saved(false, true);
    if (saved.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return {};
    NcDbObjectIdArray ids;
    NcDbObjectPointer<NcDbBlockTableRecord> space(saved.modelSpaceId(), NcDb::kForRead);
    if (space.openStatus() != Nc::eOk)
        return {};
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbHatch> hatch(id, NcDb::kForRead);
        if (hatch.openStatus() == Nc::eOk)
            ids.append(id);
    }
    return readMapHatches(ids, palette);
}

int paletteEntryOf(const LevelMap& palette, double value)
{
    for (int e = 0; e < palette.entries.size(); ++e)
        if (palette.entries[e].min <= value && value < palette.entries[e].max)
            return e;
    return -1;
}
