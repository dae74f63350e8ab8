/*
 * Registers the stabiliser's measurement and inspection types, each with its form, under the name
 * "tsg".
 */
#include "kinds/tsg/TSGInspectionForm.h"
#include "kinds/tsg/TSGInspectionRecord.h"
#include "kinds/tsg/TSGMeasure.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerTsgManagers()
{
    kindmanagers::registerStandardKind<TSGMeasure, TSGMeasureEditDialog, TSGInspectionRecord, TSGInspectionForm>(QStringLiteral("tsg"));
}
