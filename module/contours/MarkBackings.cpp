#include "contours/MarkBackings.h"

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
#include <memory>

namespace {

// The colour the block is drawn in: its own, or its layer's when it takes the layer's.
std::uint32_t drawnRgb(const NcDbBlockReference* ref)
{
    NcCmColor color = ref->color();
    if (color.isByLayer() || color.isByBlock()) {
        NcDbObjectPointer<NcDbLayerTableRecord> layer(ref->layerId(), NcDb::kForRead);
        color = layer ? layer->color() : NcCmColor();
    }
    return color.rgb();
}

bool isElementBlock(const NcDbObjectId& id)
{
    NcDbObjectPointer<NcDbBlockTableRecord> def(NcDbDynBlockReference(id).dynamicBlockTableRecord(), NcDb::kForRead);
    return def && kindIndexOfBlockDefName(def->getName()) >= 0;
}

// The bands as indexed loops, each band's loops together: a point inside an odd number of a band's
// loops lies on that band.
class BandIndex
{
public:
    explicit BandIndex(const std::vector<std::vector<NcGePoint3dArray>>& bands)
    {
        for (const auto& band : bands) {
            std::vector<std::unique_ptr<PolygonSelection>> loops;
            for (const NcGePoint3dArray& loop : band)
                if (loop.length() > 2)
                    loops.push_back(std::make_unique<PolygonSelection>(loop));
            if (!loops.empty())
                m_bands.push_back(std::move(loops));
        }
    }
    bool holds(const NcGePoint3d& p) const
    {
        for (const auto& band : m_bands) {
            int inside = 0;
            for (const auto& loop : band)
                inside += loop->contains(p.x, p.y) ? 1 : 0;
            if (inside % 2 == 1)
                return true;
        }
        return false;
    }

private:
    std::vector<std::vector<std::unique_ptr<PolygonSelection>>> m_bands;
};

NcDbHatch* backing(const NcDbExtents& box, std::uint32_t rgb, const std::wstring& layer)
{
    const NcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
    const double pad = 0.1 * std::max(hi.x - lo.x, hi.y - lo.y);
    NcGePoint2dArray corners;
    corners.append(NcGePoint2d(lo.x - pad, lo.y - pad));
    corners.append(NcGePoint2d(hi.x + pad, lo.y - pad));
    corners.append(NcGePoint2d(hi.x + pad, hi.y + pad));
    corners.append(NcGePoint2d(lo.x - pad, hi.y + pad));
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
    return (0.2126 * ((rgb >> 16) & 0xFF) + 0.7152 * ((rgb >> 8) & 0xFF) + 0.0722 * (rgb & 0xFF)) / 255.0;
}

std::uint32_t backingColorFor(std::uint32_t blockRgb)
{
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
        if (!ref || !index.holds(ref->position()) || !isElementBlock(id))
            continue;
        NcDbExtents box;
        if (ref->getGeomExtents(box) != Nc::eOk)
            continue;
        made.push_back(backing(box, backingColorFor(drawnRgb(ref.object())), layerName));
    }
    for (NcDbHatch* h : made)
        appendToSpace(space, h, ids);
    space->close();
    return ids;
}
