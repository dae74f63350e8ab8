#include "kinds/tss/TSSInspectionForm.h"

#include "kinds/tss/TSSInspectionRecord.h"
#include "ui_TSSInspectionForm.h"

TSSInspectionForm::TSSInspectionForm(QWidget* parent)
    : InspectionSheetForm(new TSSInspectionRecord, parent),
      record(static_cast<TSSInspectionRecord*>(sheetRecord())),
      ui(new Ui::TSSInspectionFormClass)
{
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, nullptr},
               QStringLiteral("Ведомость обследования ТСС"));
}

TSSInspectionForm::~TSSInspectionForm() = default;
