#include "kinds/ts/TSInspectionForm.h"

#include "core/DecimalValue.h"
#include "core/QLabelClickable.h"
#include "measures/MeasureNumber.h"
#include "ui_TSInspectionForm.h"

#include <QMessageBox>

namespace {

// A typed length: a comma reads as the point, an empty field is 0.
bool readLength(const QString& text, double& value)
{
    if (text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    return measurenumber::read(text, value);
}

} // namespace

TSInspectionForm::TSInspectionForm(QWidget* parent)
    : InspectionSheetForm(new TSInspectionRecord, parent),
      record(static_cast<TSInspectionRecord&>(*sheetRecord())),
      ui(new Ui::TSInspectionFormClass)
{
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, ui->PhotoLabel},
               windowTitle());
    setChecks({{ui->NameMarked, &record.namemarked}, {ui->ProtectCase, &record.protectcase},
               {ui->CaseCover, &record.casecover}, {ui->PipeCover, &record.ttcover}, {ui->Insulation, &record.insulation},
               {ui->IceInPipe, &record.iceinpipe}, {ui->WaterInPipe, &record.waterinpipe}});
    setSaveStyle({true, true, QStringLiteral("Ошибка базы данных"), QStringLiteral("Не удалось сохранить данные:\n\n%1")});
    ui->PhotoLabel->setScaledContents(true);
}

TSInspectionForm::~TSInspectionForm() = default;

void TSInspectionForm::showKindFields()
{
    // As stored: a form saved unchanged writes the same values.
    ui->Depth->setText(decimal::entered(record.depth, 2));
    ui->Heigth->setText(decimal::entered(record.h, 2));
}

bool TSInspectionForm::fillKindFields()
{
    double depth = 0, h = 0;
    const struct { const QLineEdit* field; double* value; } lengths[] = {
        {ui->Depth, &depth},
        {ui->Heigth, &h},
    };
    for (const auto& l : lengths) {
        if (!readLength(l.field->text(), *l.value)) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Неверное числовое значение: %1").arg(l.field->text()));
            return false;
        }
    }
    record.depth = depth;
    record.h = h;
    return true;
}
