#pragma once

// The drawing-database library in one include.
#include "NcGe.h"
#include "ncdb.h"
#include "NcDbObjectId.h"
#include "NcDbObject.h"
#include "NcCmColor.h"
#include "NcDbEvalVariant.h"
#include "NcDbSymbolTable.h"
#include "NcDbCurves.h"
#include "NcDbTexts.h"
#include "NcDbBlockReference.h"
#include "NcDbDynBlock.h"
#include "NcDbDatabase.h"
#include "NcDbSummaryInfo.h"
#include "NcDbHostApplicationServices.h"
#include "NcApDocManager.h"
#include "ncedDrawing.h"
