/*
 * Sets up the snow-survey inspection sheet; it binds no extra fields.
 */
#include "kinds/tss/TSSInspectionForm.h"

#include "ui_TSSInspectionForm.h"

TSSInspectionForm::TSSInspectionForm(QWidget* parent) : KindSheetForm(parent)
{
    setupKindSheet(nullptr, QStringLiteral("Ведомость обследования ТСС"));
}
