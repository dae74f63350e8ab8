/*
 * Registers the measurement, its edit dialog, the inspection record and its form together under
 * the kind name "tss".
 */
#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSInspectionRecord.h"
#include "kinds/tss/TSSMeasure.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "palettes/KindManagers.h"

void registerTssManagers()
{
    kindmanagers::registerStandardKind<TSSMeasure, TSSMeasureEditDialog, TSSInspectionRecord, TSSInspectionForm>(QStringLiteral("tss"));
}
