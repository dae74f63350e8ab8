/*
 * Binds the four DM measure and inspection classes to the kind key "dm" through the shared
 * registration template.
 */
#include "kinds/dm/DMInspectionForm.h"
#include "kinds/dm/DMInspectionRecord.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerDmManagers()
{
    kindmanagers::registerStandardKind<DMMeasure, DMMeasureEditDialog, DMInspectionRecord, DMInspectionForm>(QStringLiteral("dm"));
}
