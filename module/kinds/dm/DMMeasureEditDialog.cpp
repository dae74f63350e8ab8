/*
 * Sets up the edit dialog of one DM measurement on top of MeasureEditDialog, handing it a fresh
 * DMMeasure, the text for an occupied cycle and the widgets. The two overrides supply the wording
 * for a row that was not found and for a failed write.
 */
#include "kinds/dm/DMMeasureEditDialog.h"

#include "kinds/dm/DMMeasure.h"
#include "ui_DMMeasureEditDialog.h"

#include <QMessageBox>

DMMeasureEditDialog::DMMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new DMMeasure,
                        QStringLiteral("Выбранный цикл уже содержит измерения для этой деформационной марки"), parent),
      ui(new Ui::DMMeasureEditDialogClass)
{
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {ui->Meas}},
              QStringLiteral("Измерение деформационной марки"));
}

DMMeasureEditDialog::~DMMeasureEditDialog() = default;

// The cast holds because the constructor gave the base a DMMeasure; the reference is into the
// dialog's record and must not outlive it.
const DMMeasure& DMMeasureEditDialog::measure() const
{
    return *static_cast<DMMeasure*>(record());
}

void DMMeasureEditDialog::showNotLoaded(int measId)
{
    ui->StatusLabel->setText(QStringLiteral("Измерение с id=%1 не найдено в базе данных").arg(measId));
    ui->ApplyBTN->setEnabled(false);
}

void DMMeasureEditDialog::showSaveError(const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
}
