#include "kinds/tsg/TSGMeasureEditDialog.h"

#include "kinds/tsg/TSGMeasure.h"
#include "ui_TSGMeasureEditDialog.h"

TSGMeasureEditDialog::TSGMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new TSGMeasure,
                        QStringLiteral("Выбранный цикл уже содержит измерения для этого термостабилизационного элемента"),
                        parent),
      ui(new Ui::TSGMeasureEditDialogClass)
{
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {ui->MeasEnvTemp, ui->MeasExchangerTemp}},
              QStringLiteral("Измерение температуры СОУ"));
    // The form leaves the exchanger box at the spin box's own 2 decimals.
    ui->MeasExchangerTemp->setDecimals(2);
}

TSGMeasureEditDialog::~TSGMeasureEditDialog() = default;
