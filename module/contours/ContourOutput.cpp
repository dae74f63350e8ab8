#include "contours/ContourOutput.h"

#include "NcApDocManager.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbGroupNames.h"
#include "NcDbHatch.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "contours/MarkBackings.h"
#include "core/MapDrawing.h"

namespace {

// The colour of the entry a band of lower level g falls in, the entries taken by rising level (the
// first entry holding the middle of a band wide as itself is then the one the band begins at, in
// whichever order the palette is stored). A level met by sample values was moved down (by at most
// 1,000 steps of 0.001): the palette's lowest level so moved still names its entry.
NcCmColor bandColor(double g, const LevelMap& map, const QList<LevelEntry>& rising)
{
    NcCmColor white = LevelMap::rgb(255, 255, 255);
    if (g < map.min && g > map.min - 1.001)
        g = map.min;
    if (!(g >= map.min && g <= map.max))
        return white;
    for (const LevelEntry& e : rising) {
        const double middle = g + (e.max - e.min) / 2;
        if (e.min <= middle && middle < e.max)
            return e.color;
    }
    return white;
}

// Model space open for writing when the drawing has the layer (which is then unlocked), else null.
NcDbBlockTableRecord* modelSpaceForLayer(const QString& layer)
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!unlockExistingLayer(layer))
        return nullptr;
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return nullptr;
    return space;
}

} // namespace

NcDbObjectIdArray drawContourPolylines(const QString& layer, const std::vector<NcGePoint3dArray>& lines)
{
    NcDbObjectIdArray ids;
    NcDbBlockTableRecord* space = modelSpaceForLayer(layer);
    if (!space)
        return ids;
    const std::wstring layerName = layer.toStdWString();
    for (const NcGePoint3dArray& line : lines) {
        auto* pl = new NcDbPolyline;
        pl->setElevation(line.isEmpty() ? 0 : line.first().z);
        for (const NcGePoint3d& p : line)
            pl->addVertexAt(0, NcGePoint2d(p.x, p.y));
        pl->setLayer(layerName.c_str());
        appendToSpace(space, pl, ids);
    }
    space->close();
    return ids;
}

NcDbObjectIdArray drawBandHatches(const ContourSet& set, const std::vector<std::vector<NcGePoint3dArray>>& groups,
                                  const QString& layer, const LevelMap& levelMap, const NcDbObjectIdArray& lines)
{
    NcDbObjectIdArray ids;
    NcDbBlockTableRecord* space = modelSpaceForLayer(layer);
    if (!space)
        return ids;
    const std::wstring layerName = layer.toStdWString();
    const QList<LevelEntry> rising = levelMap.risingEntries();
    for (std::size_t i = 0; i < groups.size() && i < set.levels.size(); ++i) {
        const std::vector<NcGePoint3dArray>& group = groups[i];
        if (group.empty())
            continue;
        NcDbHatch* h = newSolidHatch();
        bool first = true;
        for (const NcGePoint3dArray& outline : group) {
            NcGePoint2dArray vertices;
            NcGeDoubleArray bulges;
            // A loop closes by itself: the outline's last point, repeating its first, is left out.
            int end = outline.length();
            if (end > 1 && outline[end - 1].x == outline[0].x && outline[end - 1].y == outline[0].y)
                --end;
            for (int k = 0; k < end; ++k) {
                if (k > 0 && outline[k].x == outline[k - 1].x && outline[k].y == outline[k - 1].y)
                    continue;
                vertices.append(NcGePoint2d(outline[k].x, outline[k].y));
                bulges.append(0);
            }
            h->appendLoop(first ? NcDbHatch::kExternal : NcDbHatch::kDefault, vertices, bulges);
            first = false;
        }
        h->evaluateHatch();
        h->setLayer(layerName.c_str());
        // The build adds a level just above the palette's top: the band below it holds the top value.
        const bool topValue = !set.paletteLevels.empty() && set.levels.size() == set.paletteLevels.size() + 1
                              && i + 2 == set.levels.size() && !rising.isEmpty();
        h->setColor(topValue ? rising.last().color : bandColor(set.levels[i], levelMap, rising));
        appendToSpace(space, h, ids);
    }
    space->close();
    // The marks on the bands get their backings above the bands; the map is the bands, the backings
    // and the map's lines over them.
    NcDbObjectIdArray map = ids;
    for (const NcDbObjectId& id : drawMarkBackings(groups, layer))
        map.append(id);
    for (const NcDbObjectId& id : lines)
        map.append(id);
    groupHatches(map);
    moveAboveBottomHatches(map);
    if (NcApDocManager* docs = ncDocManagerPtr())
        docs->sendStringToExecute(docs->curDocument(), L"_regen\n", false, false, true);
    return ids;
}

bool groupHatches(const NcDbObjectIdArray& ids)
{
    ncdbAddNamedGroup(ncdbHostApplicationServices()->workingDatabase(), L"VELKA_HATCH_", false, ids);
    return false;
}
