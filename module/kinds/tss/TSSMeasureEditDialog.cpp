#include "kinds/tss/TSSMeasureEditDialog.h"

#include "kinds/tss/TSSMeasure.h"
#include "ui_TSSMeasureEditDialog.h"

TSSMeasureEditDialog::TSSMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new TSSMeasure,
                        QStringLiteral("Выбранный цикл уже содержит измерения для этой точки снегомерной съемки"),
                        parent),
      ui(new Ui::TSSMeasureEditDialogClass)
{
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {ui->MeasDensity, ui->MeasHeigth}},
              QStringLiteral("Измерение точки снегомерной съемки"));
    // The form leaves the density box at the spin box's own 2 decimals.
    ui->MeasDensity->setDecimals(2);
}

TSSMeasureEditDialog::~TSSMeasureEditDialog() = default;
