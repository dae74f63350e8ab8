#include "kinds/dm/DMMeasureEditDialog.h"

#include "kinds/dm/DMMeasure.h"
#include "ui_DMMeasureEditDialog.h"

#include <QMessageBox>

namespace {

// A device or cycle missing from the lists shows nothing, so that Save keeps
// the stored id instead of writing the first item's.
MeasureEditRules dmEditRules()
{
    MeasureEditRules rules;
    rules.unlistedShowsNothing = true;
    return rules;
}

} // namespace

DMMeasureEditDialog::DMMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new DMMeasure,
                        QStringLiteral("Выбранный цикл уже содержит измерения для этой деформационной марки"), parent,
                        dmEditRules()),
      ui(new Ui::DMMeasureEditDialogClass)
{
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {ui->Meas}},
              QStringLiteral("Измерение деформационной марки"));
}

DMMeasureEditDialog::~DMMeasureEditDialog() = default;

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
