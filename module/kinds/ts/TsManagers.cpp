/*
 * Registers the measure, its edit dialog, its record and its inspection form together under the
 * key "ts".
 */
#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSInspectionRecord.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerTsManagers()
{
    kindmanagers::registerStandardKind<TSMeasure, TSMeasureEditDialog, TSInspectionRecord, TSInspectionForm>(QStringLiteral("ts"));
}
