#pragma once

// Model space, the paper-space sheet and its viewports of a drawing, kept in TILEMODE and CVPORT
// as modules read them: TILEMODE 1 is model space; TILEMODE 0 the sheet, where CVPORT 1 works on
// the sheet itself and CVPORT n (n >= 2) inside a viewport, which is then the current viewport.
// The sheet's viewports are numbered from 2 in drawing order.

#include "NcDbObjectId.h"

#include <QString>

#include <vector>

class NcDbDatabase;

namespace SpaceSwitch {

// The viewports of the sheet in drawing order (the first has number 2); a sheet's own viewport read
// from a file (number 1, the paper) is none of them.
std::vector<NcDbObjectId> sheetViewports(NcDbDatabase* db);

// TILEMODE 1.
bool toModel(NcDbDatabase* db, QString& error);
// TILEMODE 0, CVPORT 1: the sheet itself, no current viewport.
bool toSheet(NcDbDatabase* db, QString& error);
// TILEMODE 0 inside viewport `number`; 0 takes the current viewport, else the first.
bool enterViewport(NcDbDatabase* db, int number, QString& error);
// The values typed for the variables: TILEMODE 0 or 1; CVPORT 1 or a viewport's number.
bool setTilemode(NcDbDatabase* db, int value, QString& error);
bool setCvport(NcDbDatabase* db, int value, QString& error);

} // namespace SpaceSwitch
