/*
 * Registers the measurement and inspection types, each with its editing window, under the key
 * "rp".
 */
#include "kinds/rp/RPInspectionForm.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerRpManagers()
{
    kindmanagers::registerStandardKind<RPMeasure, RPMeasureEditDialog, RPInspectionRecord, RPInspectionForm>(QStringLiteral("rp"));
}
