#include "maps/MapLegendPlace.h"

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LabelLayout.h"
#include "contours/MapLegendForm.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"

#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"

#include <algorithm>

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
    const NcGePoint3d at(right + 10 * place.scale, top, 0);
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
