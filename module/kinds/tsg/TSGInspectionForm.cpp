#include "kinds/tsg/TSGInspectionForm.h"

#include "kinds/tsg/TSGInspectionRecord.h"
#include "ui_TSGInspectionForm.h"

TSGInspectionForm::TSGInspectionForm(QWidget* parent)
    : InspectionSheetForm(new TSGInspectionRecord, parent),
      record(static_cast<TSGInspectionRecord*>(sheetRecord())),
      ui(new Ui::TSGInspectionFormClass)
{
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, nullptr},
               QStringLiteral("Ведомость обследования ТСГ"));
}

TSGInspectionForm::~TSGInspectionForm() = default;

void TSGInspectionForm::showKindFields()
{
    ui->Integrity->setChecked(record->integrity != 0);
}

bool TSGInspectionForm::fillKindFields()
{
    record->integrity = ui->Integrity->isChecked() ? 1 : 0;
    return true;
}
