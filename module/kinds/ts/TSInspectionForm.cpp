/*
 * Ties the widgets of the well's inspection sheet to its record and handles the two typed lengths,
 * depth and height. The constructor hands the common widgets and the check boxes to the base form;
 * the lengths go through the two overrides. showKindFields remembers the texts it put in the
 * fields, and fillKindFields compares against them to tell an edited field from an untouched one.
 */
#include "kinds/ts/TSInspectionForm.h"

#include "core/DecimalValue.h"
#include "core/QLabelClickable.h"
#include "core/MeasureNumber.h"
#include "ui_TSInspectionForm.h"

#include <QMessageBox>

#include <cmath>

namespace {

// A typed length: a comma reads as the point, an empty field is 0.
bool readLength(const QString& text, double& value)
{
    if (text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    const measurenumber::Cell typed = measurenumber::readCell(text);
    if (!typed.isNumber())
        return false;
    value = typed.value;
    return true;
}

} // namespace

// The base is built first and holds the new record, so `record` can refer to it; the downcast
// holds because the object passed in is a TSInspectionRecord.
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

// Defined here, where the Ui class is complete: the unique_ptr cannot delete it from the header's
// forward declaration.
TSInspectionForm::~TSInspectionForm() = default;

void TSInspectionForm::showKindFields()
{
    // A missing value shows empty; left as shown, a field writes the stored value.
    m_shownDepth = std::isfinite(record.depth) ? decimal::entered(record.depth, 2) : QString();
    m_shownH = std::isfinite(record.h) ? decimal::entered(record.h, 2) : QString();
    ui->Depth->setText(m_shownDepth);
    ui->Heigth->setText(m_shownH);
}

// Going through showKindFields renews the remembered texts too, so fields left untouched write
// exactly these values.
void TSInspectionForm::takeDepthAndHeight(double depth, double h)
{
    record.depth = depth;
    record.h = h;
    showKindFields();
}

bool TSInspectionForm::fillKindFields()
{
    // Both fields are read into locals first, so a bad height cannot leave a new depth in the
    // record.
    double depth = record.depth, h = record.h;
    const struct { const QLineEdit* field; const QString& shown; double* value; } lengths[] = {
        {ui->Depth, m_shownDepth, &depth},
        {ui->Heigth, m_shownH, &h},
    };
    for (const auto& l : lengths) {
        // A depth missing in the row shows empty and, left so, stays missing; a shown 5.00 that
        // the user clears differs from the remembered text and becomes 0.
        if (l.field->text() == l.shown)
            continue;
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
