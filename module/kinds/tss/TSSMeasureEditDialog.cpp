#include "kinds/tss/TSSMeasureEditDialog.h"

#include "ui_TSSMeasureEditDialog.h"

TSSMeasureEditDialog::TSSMeasureEditDialog(QWidget* parent)
    : KindEditForm(QStringLiteral("Выбранный цикл уже содержит измерения для этой точки снегомерной съемки"), parent)
{
    setupKindEdit({ui->MeasDensity, ui->MeasHeigth}, QStringLiteral("Измерение точки снегомерной съемки"));
    // The form leaves the density box at the spin box's own 2 decimals.
    ui->MeasDensity->setDecimals(2);
}
