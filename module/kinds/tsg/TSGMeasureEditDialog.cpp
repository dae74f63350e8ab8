#include "kinds/tsg/TSGMeasureEditDialog.h"

#include "ui_TSGMeasureEditDialog.h"

TSGMeasureEditDialog::TSGMeasureEditDialog(QWidget* parent)
    : KindEditForm(QStringLiteral("Выбранный цикл уже содержит измерения для этого термостабилизационного элемента"), parent)
{
    setupKindEdit({ui->MeasEnvTemp, ui->MeasExchangerTemp}, QStringLiteral("Измерение температуры СОУ"));
    // The form leaves the exchanger box at the spin box's own 2 decimals.
    ui->MeasExchangerTemp->setDecimals(2);
}
