/*
 * Registers the kind "ggs" with its measurement class, edit dialog, inspection record and sheet
 * form.
 */
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSInspectionRecord.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerGgsManagers()
{
    kindmanagers::registerStandardKind<GGSMeasure, GGSMeasureEditDialog, GGSInspectionRecord, GGSInspectionForm>(QStringLiteral("ggs"));
}
