/*
 * Moves a drawing between its model space and its sheet by writing three values of the database:
 * the tilemode, the cvport number and the current viewport's id. Cvport 1 is the sheet itself, and
 * numbers from 2 up are places in the list sheetViewports gathers afresh on each call. The two
 * setters check a value and hand over to toModel, toSheet or enterViewport, which do the writing.
 * A refused request returns false with a message in `error`, before anything is written.
 */
#include "cadhost/SpaceSwitch.h"

#include "NcDbBlockReference.h"
#include "NcDbDatabase.h"
#include "NcDbForeignOutline.h"
#include "NcDbSymbolTable.h"

#include <algorithm>

namespace SpaceSwitch {

namespace {

bool haveDrawing(NcDbDatabase* db, QString& error)
{
    if (!db)
        error = QStringLiteral("Нет открытого чертежа.");
    return db != nullptr;
}

} // namespace

// The order is that of the sheet's entity list, and viewport numbers rest on it: erase one and
// those after it move down. A null database or a sheet that does not open gives an empty list.
std::vector<NcDbObjectId> sheetViewports(NcDbDatabase* db)
{
    std::vector<NcDbObjectId> viewports;
    NcDbBlockTableRecord* sheet = nullptr;
    if (!db || ncdbOpenNcDbObject(sheet, db->paperSpaceId(), NcDb::kForRead) != Nc::eOk)
        return viewports;
    for (const NcDbObjectId& id : sheet->entityIds())
        if (!id.isErased() && id.objectClass() && id.objectClass()->isDerivedFrom(NcDbViewport::desc())) {
            NcDbViewport* vp = nullptr;
            if (ncdbOpenNcDbObject(vp, id, NcDb::kForRead) != Nc::eOk)
                continue;
            if (!ncdbIsSheetsOwnViewport(vp))   // the paper itself
                viewports.push_back(id);
            vp->close();
        }
    sheet->close();
    return viewports;
}

bool toModel(NcDbDatabase* db, QString& error)
{
    if (!haveDrawing(db, error))
        return false;
    db->setTilemode(1);
    return true;
}

bool toSheet(NcDbDatabase* db, QString& error)
{
    if (!haveDrawing(db, error))
        return false;
    db->setTilemode(0);
    db->setCvport(1);
    // With no viewport current, enterViewport asked for number 0 falls back to the first of the
    // list.
    db->setCurrentViewportId(NcDbObjectId());
    return true;
}

bool enterViewport(NcDbDatabase* db, int number, QString& error)
{
    if (!haveDrawing(db, error))
        return false;
    const std::vector<NcDbObjectId> viewports = sheetViewports(db);
    if (viewports.empty()) {
        error = QStringLiteral("На листе нет видовых экранов.");
        return false;
    }
    std::size_t index = 0;
    // Number 0 asks for the current viewport; index stays 0, the first one, when that is not on
    // the sheet.
    if (number == 0) {
        for (std::size_t i = 0; i < viewports.size(); ++i)
            if (viewports[i] == db->currentViewportId())
                index = i;
    } else if (number >= 2 && std::size_t(number - 2) < viewports.size()) {
        // With three viewports the numbers 2 to 4 pass: 4 gives index 2, and 5 is refused. Testing
        // for 2 first keeps the unsigned conversion from a negative value.
        index = std::size_t(number - 2);
    } else {
        error = QStringLiteral("Нет видового экрана с номером %1.").arg(number);
        return false;
    }
    db->setTilemode(0);
    db->setCvport(int(index) + 2);
    db->setCurrentViewportId(viewports[index]);
    return true;
}

bool setTilemode(NcDbDatabase* db, int value, QString& error)
{
    if (value == 1)
        return toModel(db, error);
    if (value != 0) {
        error = QStringLiteral("Значение TILEMODE должно быть 0 или 1.");
        return false;
    }
    if (!haveDrawing(db, error))
        return false;
    // Back on the sheet where the user left it: inside the viewport if it is still there.
    const std::vector<NcDbObjectId> viewports = sheetViewports(db);
    const auto current = std::find(viewports.begin(), viewports.end(), db->currentViewportId());
    // The viewport is found by its id and numbered by its present place, since the stored cvport
    // may be out of date: place 1 is entered as 3.
    if (db->cvport() >= 2 && current != viewports.end())
        return enterViewport(db, int(current - viewports.begin()) + 2, error);
    return toSheet(db, error);
}

bool setCvport(NcDbDatabase* db, int value, QString& error)
{
    if (!haveDrawing(db, error))
        return false;
    if (value == 1)
        return toSheet(db, error);
    // 0 has to stop here, because enterViewport would take it for the current viewport.
    if (value < 2) {
        error = QStringLiteral("Нет видового экрана с номером %1.").arg(value);
        return false;
    }
    return enterViewport(db, value, error);
}

} // namespace SpaceSwitch
