/*
 * Derives text sizes from a map's extent and spreads label blocks so that no two placed boxes
 * overlap. The extent comes from a set of points or from the hatches of a drawing, and both size
 * functions scale linearly with it. placeLabels never touches the drawing: it fills a BoxGrid in
 * input order, so an earlier label keeps its place and a later one gives way.
 */
#include "contours/LabelLayout.h"

#include "contours/PlanRegion.h"

#include "NrxDbGate.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The extent at which a label of 1.8 and a legend of its drawn sizes suit the map.
constexpr double kLabelExtent = 288;
constexpr double kLegendExtent = 400;

struct Box {
    double x0, y0, x1, y1;
    // Strict comparisons: boxes that share only an edge do not overlap, so labels may touch.
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The placed boxes by cells of a plan grid, each listed in every cell it covers.
class BoxGrid {
public:
    // cellOf divides by the cell size, so a size of 0, as when there are no blocks, becomes 1.
    explicit BoxGrid(double cell) : m_cell(cell > 0 ? cell : 1) {}
    bool free(const Box& b) const
    {
        bool clear = true;
        visit(b, [&](long long key) {
            auto it = m_cells.find(key);
            if (it != m_cells.end())
                for (int k : it->second)
                    if (m_boxes[std::size_t(k)].overlaps(b))
                        clear = false;
        });
        return clear;
    }
    void add(const Box& b)
    {
        const int index = int(m_boxes.size());
        m_boxes.push_back(b);
        visit(b, [&](long long key) { m_cells[key].push_back(index); });
    }

private:
    template <class F>
    void visit(const Box& b, F&& f) const
    {
        const long long i0 = cellOf(b.x0), i1 = cellOf(b.x1), j0 = cellOf(b.y0), j1 = cellOf(b.y1);
        // Two cells may share a key, such as (0, 1000003) and (1, 0). That only puts more boxes in
        // one list: free still compares the boxes themselves.
        for (long long i = i0; i <= i1; ++i)
            for (long long j = j0; j <= j1; ++j)
                f(i * 1000003LL + j);
    }
    // Floor keeps the cells equal in size across 0: with a cell of 10, -5 falls in cell -1 and 5
    // in cell 0.
    long long cellOf(double v) const { return (long long)std::floor(v / m_cell); }
    double m_cell;
    std::vector<Box> m_boxes;
    std::unordered_map<long long, std::vector<int>> m_cells;
};

} // namespace

double labelHeightForExtent(double extent)
{
    // An extent of 576, twice the reference, gives a height of 3.6.
    return extent > 0 && std::isfinite(extent) ? 1.8 * extent / kLabelExtent : 1.8;
}

double legendScaleForExtent(double extent)
{
    return extent > 0 && std::isfinite(extent) ? extent / kLegendExtent : 1.0;
}

double labelRowWidth(int characters, double height)
{
    // An empty row is as wide as one character; five characters at height 2 give 8.
    return 0.8 * height * std::max(characters, 1);
}

double pointsExtent(const NcGePoint3dArray& points)
{
    if (points.length() < 2)
        return 0;
    const PlanBox box = planBox(points);
    return std::max(box.xmax - box.xmin, box.ymax - box.ymin);
}

double mapHatchExtent(NcDbDatabase* db)
{
    if (!db)
        return 0;
    NcDbBlockTableRecord* model = nullptr;
    if (ncdbOpenNcDbObject(model, db->modelSpaceId(), NcDb::kForRead) != Nc::eOk)
        return 0;
    bool any = false;
    NcDbExtents box;
    for (const NcDbObjectId& id : model->entityIds()) {
        NcDbHatch* hatch = nullptr;
        // Entities that do not open as a hatch are passed over.
        if (ncdbOpenNcDbObject(hatch, id, NcDb::kForRead) != Nc::eOk)
            continue;
        NcDbExtents e;
        if (hatch->getGeomExtents(e) == Nc::eOk) {
            box.addExt(e);
            any = true;
        }
        hatch->close();
    }
    model->close();
    if (!any)
        return 0;
    const NcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
    return std::max(hi.x - lo.x, hi.y - lo.y);
}

std::vector<LabelPlace> placeLabels(const std::vector<NcGePoint3d>& points, const std::vector<LabelBlock>& blocks)
{
    std::vector<LabelPlace> places(points.size());
    double cell = 0;
    // With the largest block side as the cell size, a box reaches into about two cells each way at
    // most, so few lists are searched.
    for (const LabelBlock& b : blocks)
        cell = std::max({cell, b.width, b.below + b.above});
    BoxGrid placed(cell);
    // A point without a block keeps the default place, which is not shown.
    for (std::size_t i = 0; i < points.size() && i < blocks.size(); ++i) {
        const LabelBlock& b = blocks[i];
        const double h = b.below + b.above, gap = 0.25 * h;
        // Each step aside is a whole block plus a quarter of its height: a block 10 wide and 4
        // high moves by 11 sideways or by 5 up or down.
        const double offsets[5][2] = {{0, 0},
                                      {b.width + gap, 0},
                                      {-(b.width + gap), 0},
                                      {0, h + gap},
                                      {0, -(h + gap)}};
        for (const auto& o : offsets) {
            const double x = points[i].x + o[0], y = points[i].y + o[1];
            const Box box{x - b.width / 2, y - b.below, x + b.width / 2, y + b.above};
            if (!placed.free(box))
                continue;
            placed.add(box);
            places[i] = {true, o[0], o[1]};
            break;
        }
    }
    return places;
}
