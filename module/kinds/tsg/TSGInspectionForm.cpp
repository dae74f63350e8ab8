/*
 * Sets up the stabiliser inspection sheet and ties its integrity field to the record's member.
 */
#include "kinds/tsg/TSGInspectionForm.h"

#include "ui_TSGInspectionForm.h"

TSGInspectionForm::TSGInspectionForm(QWidget* parent) : KindSheetForm(parent)
{
    setupKindSheet(nullptr, QStringLiteral("Ведомость обследования ТСГ"));
    bindKindFields({{ui->Integrity, &TSGInspectionRecord::integrity}});
}
