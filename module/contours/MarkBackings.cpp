/*
 * Draws a plain filled rectangle for each element block that stands on one of the given bands, in
 * white or black, whichever contrasts with the block. drawMarkBackings indexes the loops of the
 * bands once in a BandIndex, then walks the model space and asks the index about each block's
 * position. The hatches are built in memory during the walk and appended to the space after it.
 */
#include "contours/MarkBackings.h"

#include "contours/PlanRegion.h"

#include "core/MapDrawing.h"
#include "core/PointInPolygon.h"
#include "elements/ElementKinds.h"

#include "NcDbDatabase.h"
#include "NcDbHatch.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "nrxdbgate/NcDbBlockReference.h"
#include "nrxdbgate/NcDbDynBlock.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The colour the block is drawn in: its own, or its layer's when it takes the layer's.
std::uint32_t drawnRgb(const NcDbBlockReference* ref)
{
    NcCmColor color = ref->color();
    // A colour by block is also taken from the layer; if the layer cannot be opened, a default
    // colour stands in.
    if (color.isByLayer() || color.isByBlock()) {
        NcDbObjectPointer<NcDbLayerTableRecord> layer(ref->layerId(), NcDb::kForRead);
        color = layer ? layer->color() : NcCmColor();
    }
    return color.rgb();
}

bool isElementBlock(const NcDbObjectId& id)
{
    // A dynamic block whose properties were changed refers to an anonymous definition, so the name
    // is read from the dynamic block it came from.
    NcDbObjectPointer<NcDbBlockTableRecord> def(NcDbDynBlockReference(id).dynamicBlockTableRecord(), NcDb::kForRead);
    return def && kindIndexOfBlockDefName(def->getName()) >= 0;
}

// The bands as indexed loops, each band's loops together: a point inside an odd number of a band's
// loops lies on that band. The loops are listed by the cells of a plan grid that their boxes touch, a
// cell to a loop or so, so that a point is tested against the few loops near it: a loop whose box
// (widened by the stored precision, within which a point on the loop counts as inside) misses the
// point cannot hold it.
class BandIndex
{
public:
    explicit BandIndex(const std::vector<std::vector<NcGePoint3dArray>>& bands)
    {
        // Loops of fewer than three points enclose nothing and are left out. The loops are stored
        // band after band, an order that holds depends on.
        for (std::size_t b = 0; b < bands.size(); ++b)
            for (const NcGePoint3dArray& loop : bands[b])
                if (loop.length() > 2)
                    m_loops.push_back({int(b), planBox(loop), std::make_unique<PolygonSelection>(loop)});
        if (m_loops.empty())
            return;
        PlanBox all = m_loops.front().box;
        for (const Loop& l : m_loops) {
            all.xmin = std::min(all.xmin, l.box.xmin);
            all.xmax = std::max(all.xmax, l.box.xmax);
            all.ymin = std::min(all.ymin, l.box.ymin);
            all.ymax = std::max(all.ymax, l.box.ymax);
        }
        m_all = all;
        m_x0 = all.xmin - kStoredPrecision;
        m_y0 = all.ymin - kStoredPrecision;
        // The widening also keeps both sides above 0 when the loops lie along one line, since they
        // are divided by below.
        const double width = all.xmax - all.xmin + 2 * kStoredPrecision;
        const double height = all.ymax - all.ymin + 2 * kStoredPrecision;
        const double n = double(m_loops.size());
        // The columns and rows are chosen to give nearly square cells, about one to a loop. For
        // 100 loops over 200 by 50 the root of 100 * 4 gives 20 columns, then 100 / 20 gives 5
        // rows, with cells of about 10 by 10.
        m_columns = std::clamp(int(std::ceil(std::sqrt(n * width / height))), 1, kMostCells);
        m_rows = std::clamp(int(std::ceil(n / m_columns)), 1, kMostCells);
        m_cellWidth = width / m_columns;
        m_cellHeight = height / m_rows;
        // The loops of each cell in the loops' order, so a cell lists each band's loops together.
        std::vector<int> count(std::size_t(m_columns) * std::size_t(m_rows) + 1, 0);
        // The first pass counts the loops of each cell one slot further on, and the running sum
        // turns the counts into starts: 2, 0 and 3 loops give 0, 2, 2, 5.
        forCellsOfLoops([&](std::size_t cell, int) { ++count[cell + 1]; });
        for (std::size_t c = 1; c < count.size(); ++c)
            count[c] += count[c - 1];
        // The starts are copied before the second pass, which uses count as the next free slot of
        // each cell and so moves it on.
        m_start = count;
        m_listed.resize(std::size_t(count.back()));
        forCellsOfLoops([&](std::size_t cell, int k) { m_listed[std::size_t(count[cell]++)] = k; });
    }
    bool holds(const NcGePoint3d& p) const
    {
        // Without loops the grid has no columns or rows, and there is no cell to look in.
        if (m_loops.empty())
            return false;
        if (!m_all.holds(p.x, p.y, kStoredPrecision))
            return false;
        // A point on the far edge can come out one column or row past the end; clamping puts it in
        // the last cell.
        const int i = std::clamp(column(p.x), 0, m_columns - 1), j = std::clamp(row(p.y), 0, m_rows - 1);
        const std::size_t cell = std::size_t(j) * std::size_t(m_columns) + std::size_t(i);
        int band = -1;
        bool odd = false;
        for (int k = m_start[cell]; k < m_start[cell + 1]; ++k) {
            const Loop& l = m_loops[std::size_t(m_listed[std::size_t(k)])];
            // A new band begins, so the parity of the one before is final: odd means the point
            // lies on it. Otherwise odd is already false and needs no reset. A point in a hole is
            // inside both the outer loop and the hole's, an even number, so it is not on that
            // band.
            if (l.band != band) {
                if (odd)
                    return true;
                band = l.band;
            }
            // The box test is cheap and spares most of the polygon tests.
            if (l.box.holds(p.x, p.y, kStoredPrecision) && l.selection->contains(p.x, p.y))
                odd = !odd;
        }
        // The last band in the list has no successor to trigger the check above, so its parity is
        // answered here.
        return odd;
    }

private:
    static constexpr int kMostCells = 4096;
    struct Loop {
        int band;
        PlanBox box;
        std::unique_ptr<PolygonSelection> selection;
    };
    int column(double x) const { return int(std::floor((x - m_x0) / m_cellWidth)); }
    int row(double y) const { return int(std::floor((y - m_y0) / m_cellHeight)); }
    template <class F>
    void forCellsOfLoops(F&& f) const
    {
        for (std::size_t k = 0; k < m_loops.size(); ++k) {
            const PlanBox& b = m_loops[k].box;
            // The box is widened by the same precision that holds allows, so a point just outside
            // a loop's box still finds the loop in its own cell.
            const int i0 = std::max(0, column(b.xmin - kStoredPrecision));
            const int i1 = std::min(m_columns - 1, column(b.xmax + kStoredPrecision));
            const int j0 = std::max(0, row(b.ymin - kStoredPrecision));
            const int j1 = std::min(m_rows - 1, row(b.ymax + kStoredPrecision));
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                    f(std::size_t(j) * std::size_t(m_columns) + std::size_t(i), int(k));
        }
    }

    std::vector<Loop> m_loops;
    PlanBox m_all;
    double m_x0 = 0, m_y0 = 0, m_cellWidth = 1, m_cellHeight = 1;
    int m_columns = 0, m_rows = 0;
    std::vector<int> m_start;   // the loops of cell c are m_listed[m_start[c] .. m_start[c + 1])
    std::vector<int> m_listed;
};

NcDbHatch* backing(const NcDbExtents& box, std::uint32_t rgb, const std::wstring& layer)
{
    const NcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
    // The margin is a tenth of the longer side, the same all round: a box of 10 by 4 gets 1 on
    // each side and becomes 12 by 6.
    const double pad = 0.1 * std::max(hi.x - lo.x, hi.y - lo.y);
    NcGePoint2dArray corners;
    corners.append(NcGePoint2d(lo.x - pad, lo.y - pad));
    corners.append(NcGePoint2d(hi.x + pad, lo.y - pad));
    corners.append(NcGePoint2d(hi.x + pad, hi.y + pad));
    corners.append(NcGePoint2d(lo.x - pad, hi.y + pad));
    // One bulge per corner is needed; 0 makes the edge a straight line.
    NcGeDoubleArray bulges;
    for (int i = 0; i < 4; ++i)
        bulges.append(0);
    NcDbHatch* h = newSolidHatch();
    h->appendLoop(NcDbHatch::kExternal, corners, bulges);
    h->evaluateHatch();
    h->setLayer(layer.c_str());
    NcCmColor color;
    color.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    h->setColor(color);
    return h;
}

} // namespace

double colorLuminance(std::uint32_t rgb)
{
    // The weights add up to 1, so the result runs from 0 for black to 1 for white; pure red gives
    // 0.2126 and pure green 0.7152.
    return (0.2126 * ((rgb >> 16) & 0xFF) + 0.7152 * ((rgb >> 8) & 0xFF) + 0.0722 * (rgb & 0xFF)) / 255.0;
}

std::uint32_t backingColorFor(std::uint32_t blockRgb)
{
    // A dark block such as a pure red one gets white, a light one such as pure green gets black.
    return colorLuminance(blockRgb) < 0.5 ? 0xFFFFFF : 0x000000;
}

NcDbObjectIdArray drawMarkBackings(const std::vector<std::vector<NcGePoint3dArray>>& bands, const QString& layer)
{
    NcDbObjectIdArray ids;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbBlockTableRecord* space = nullptr;
    if (!db || bands.empty() || ncdbOpenNcDbObject(space, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return ids;
    const BandIndex index(bands);
    const std::wstring layerName = layer.toStdWString();
    std::vector<NcDbHatch*> made;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        // The block's name is checked last, as that means opening its definition; the position
        // rules out the blocks off the bands first.
        if (!ref || !index.holds(ref->position()) || !isElementBlock(id))
            continue;
        NcDbExtents box;
        if (ref->getGeomExtents(box) != Nc::eOk)
            continue;
        made.push_back(backing(box, backingColorFor(drawnRgb(ref.object())), layerName));
    }
    // Appended only now, so that the space does not change while its entities are being walked.
    for (NcDbHatch* h : made)
        appendToSpace(space, h, ids);
    space->close();
    return ids;
}
