#include "maps/MapLegendPlace.h"

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LabelLayout.h"
#include "contours/MapLegendForm.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"

#include "NcDbDatabase.h"
#include "NcDbHatch.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "NcDbTable.h"
#include "NcDbTexts.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The note of the points beyond the palette, its top left corner at the point.
NcDbObjectId drawNote(NcDbDatabase* db, const QString& text, const NcGePoint3d& at, double height)
{
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->currentSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return NcDbObjectId();
    auto* note = new NcDbText;
    note->setDatabaseDefaults(db);
    note->setHorizontalMode(NcDb::kTextLeft);
    note->setVerticalMode(NcDb::kTextTop);
    note->setPosition(at);
    note->setAlignmentPoint(at);
    note->setHeight(height);
    note->setTextString(text.toStdWString().c_str());
    NcDbObjectIdArray ids;
    appendToSpace(space, note, ids);
    space->close();
    return ids.isEmpty() ? NcDbObjectId() : ids.first();
}

// The boxes (x from, x to, y from, y to) of the legend tables and of the hatches (the bands of maps
// drawn before) already in the space.
std::vector<std::array<double, 4>> legendBoxes(NcDbDatabase* db)
{
    std::vector<std::array<double, 4>> boxes;
    NcDbBlockTableRecord* space = nullptr;
    if (ncdbOpenNcDbObject(space, db->currentSpaceId(), NcDb::kForRead) != Nc::eOk)
        return boxes;
    NcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Nc::eOk && it) {
        for (it->start(); !it->done(); it->step()) {
            NcDbEntity* entity = nullptr;
            if (it->getEntity(entity, NcDb::kForRead) != Nc::eOk)
                continue;
            NcDbExtents extents;
            if (const NcDbTable* table = NcDbTable::cast(entity)) {
                const NcGePoint3d p = table->position();
                boxes.push_back({p.x, p.x + table->width(), p.y - table->height(), p.y});
            } else if (NcDbHatch::cast(entity) && entity->getGeomExtents(extents) == Nc::eOk && extents.isValid()) {
                boxes.push_back({extents.minPoint().x, extents.maxPoint().x, extents.minPoint().y, extents.maxPoint().y});
            }
            entity->close();
        }
        delete it;
    }
    space->close();
    return boxes;
}

// The legend's top left corner moved right, past every legend and every map's bands already drawn
// that a legend of that width and height there would meet (a second map over the same points, or
// inside the first), gap apart.
NcGePoint3d clearOfOtherLegends(NcDbDatabase* db, NcGePoint3d at, double width, double height, double gap)
{
    const std::vector<std::array<double, 4>> boxes = legendBoxes(db);
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& b : boxes)
            if (at.x < b[1] + gap && b[0] < at.x + width + gap && at.y - height < b[3] + gap && b[2] < at.y + gap) {
                at.x = b[1] + gap;
                moved = true;
            }
    }
    return at;
}

} // namespace

NcDbObjectIdArray placeLegendBeside(const NcGePoint3dArray& drawnPoints, const LevelMap& palette,
                                    const BeyondPalette& beyond, const LegendPlace& place)
{
    NcDbObjectIdArray ids;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db || palette.entries.isEmpty() || drawnPoints.isEmpty())
        return ids;
    double right = drawnPoints[0].x, top = drawnPoints[0].y;
    for (const NcGePoint3d& p : drawnPoints) {
        right = std::max(right, p.x);
        top = std::max(top, p.y);
    }
    // Its columns and rows, and the note under them (see drawLegendTable).
    const double width = 75 * place.scale, height = (palette.entries.size() + 2) * 10 * place.scale + 4 * place.scale;
    const NcGePoint3d at = clearOfOtherLegends(db, NcGePoint3d(right + 10 * place.scale, top, 0), width, height, 10 * place.scale);
    NcDbObjectId table;
    if (!drawLegendTable(db, palette, place.title, at, 0, place.scale, &table))
        return ids;
    ids.append(table);
    const QString note = beyondPaletteText(beyond);
    if (!note.isEmpty()) {
        // Under the table: its title row, its header row and a row per level, 10 high each.
        const double below = (palette.entries.size() + 2) * 10 * place.scale + 2 * place.scale;
        const NcDbObjectId id = drawNote(db, note, NcGePoint3d(at.x, at.y - below, 0), 2.0 * place.scale);
        if (!id.isNull())
            ids.append(id);
    }
    NcGePoint3d shown = at;
    if (place.turnAbout) {
        rotateEntitiesToUcs(ids, *place.turnAbout);
        shown.transformBy(NcGeMatrix3d::rotation(currentUcsAngle(), NcGeVector3d::kZAxis, *place.turnAbout));
    }
    hostPrint(QStringLiteral("\nЛегенда %1 вставлена справа от %1 (X:%2 Y:%3)")
                  .arg(place.of)
                  .arg(shown.x, 0, 'f', 3)
                  .arg(shown.y, 0, 'f', 3));
    return ids;
}

DrawnPalette drawnPalette(const IsoContoursCmdDialog& dialog)
{
    DrawnPalette used;
    used.drawn = !dialog.hatchIds.isEmpty() || !dialog.closedContourIds.isEmpty() || !dialog.isoLineIds.isEmpty();
    if (used.drawn) {
        used.palette = dialog.levelMap;
        used.beyond = dialog.beyondPalette;
    }
    return used;
}

void placePlanMapLegend(const NcGePoint3dArray& mapPoints, const DrawnPalette& drawn, const QString& title)
{
    if (!drawn.drawn)
        return;
    LegendPlace place;
    place.title = title;
    place.of = QStringLiteral("карты");
    place.scale = legendScaleForExtent(pointsExtent(mapPoints));
    placeLegendBeside(mapPoints, drawn.palette, drawn.beyond, place);
}
