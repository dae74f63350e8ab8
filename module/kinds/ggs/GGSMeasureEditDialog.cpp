#include "kinds/ggs/GGSMeasureEditDialog.h"

#include "kinds/ggs/GGSMeasure.h"
#include "ui_GGSMeasureEditDialog.h"

GGSMeasureEditDialog::GGSMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new GGSMeasure,
                        QStringLiteral("Выбранный цикл уже содержит измерения для этой гидрогеологической скважины"),
                        parent),
      ui(new Ui::GGSMeasureEditDialogClass)
{
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {ui->Meas}},
              QStringLiteral("Измерение гидрогеологической скважины"));
}

GGSMeasureEditDialog::~GGSMeasureEditDialog() = default;
