/*
 * Sets up the editor of one stored measurement on top of the shared edit dialog. The constructor
 * passes the base a new RPMeasure, the text for a cycle already taken and the rules, and then the
 * widgets; loading and saving run in the base, which reports back through the two overrides below.
 */
#include "kinds/rp/RPMeasureEditDialog.h"

#include "kinds/rp/RPMeasure.h"
#include "measures/CatalogDialogs.h"
#include "ui_RPMeasureEditDialog.h"

#include <QMessageBox>

namespace {

MeasureEditRules rpEditRules()
{
    MeasureEditRules rules;
    rules.writesUnknownIds = true;
    rules.saveBeforeLoad = true;
    rules.formValueBoxes = true;
    return rules;
}

} // namespace

RPMeasureEditDialog::RPMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new RPMeasure, QStringLiteral("Выбранный цикл уже содержит измерения для этого репера"), parent,
                        rpEditRules()),
      ui(new Ui::RPMeasureEditDialogClass)
{
    // Creates the widgets whose pointers the next call takes, so the order is fixed.
    ui->setupUi(this);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, nullptr, {ui->Meas, ui->Precission}},
              QStringLiteral("Измерение вертикальный перемещений репера"));
}

RPMeasureEditDialog::~RPMeasureEditDialog() = default;

RPMeasure* RPMeasureEditDialog::record() const
{
    // Valid because the constructor gave the base an RPMeasure.
    return static_cast<RPMeasure*>(MeasureEditDialog::record());
}

void RPMeasureEditDialog::showNotLoaded(int)
{
    // With nothing loaded, the button must not start a save.
    ui->ApplyBTN->setEnabled(false);
    ui->ElementName->setText(recordNotLoadedText());
}

void RPMeasureEditDialog::showSaveError(const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Не удалось записать измерение:\n%1").arg(error));
}
