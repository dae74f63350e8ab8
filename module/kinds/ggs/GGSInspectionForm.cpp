#include "kinds/ggs/GGSInspectionForm.h"

#include "kinds/ggs/GGSInspectionRecord.h"
#include "ui_GGSInspectionForm.h"

GGSInspectionForm::GGSInspectionForm(QWidget* parent)
    : InspectionSheetForm(new GGSInspectionRecord, parent),
      record(static_cast<GGSInspectionRecord*>(sheetRecord())),
      ui(new Ui::GGSInspectionFormClass)
{
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, ui->PhotoLabel},
               QStringLiteral("Ведомость обследования ГГС"));
    setNumberField(ui->Heigth);
    setNumberField(ui->Depth);
}

GGSInspectionForm::~GGSInspectionForm() = default;

void GGSInspectionForm::showKindFields()
{
    ui->NameMarked->setChecked(record->namemarked != 0);
    ui->ProtectCase->setChecked(record->protectcase != 0);
    ui->CaseCover->setChecked(record->casecover != 0);
    ui->PipeCover->setChecked(record->ttcover != 0);
    ui->Insulation->setChecked(record->insulation != 0);
    ui->IceInPipe->setChecked(record->iceinpipe != 0);
    ui->WaterInPipe->setChecked(record->waterinpipe != 0);
    m_shownMeas = numberText(record->meas);
    m_shownH = numberText(record->h);
    ui->Depth->setText(m_shownMeas);
    ui->Heigth->setText(m_shownH);
}

bool GGSInspectionForm::fillKindFields()
{
    double meas = 0;
    double h = 0;
    if (!readNumberField(ui->Depth, m_shownMeas, record->meas, &meas) ||
        !readNumberField(ui->Heigth, m_shownH, record->h, &h))
        return false;
    record->namemarked = ui->NameMarked->isChecked() ? 1 : 0;
    record->protectcase = ui->ProtectCase->isChecked() ? 1 : 0;
    record->casecover = ui->CaseCover->isChecked() ? 1 : 0;
    record->ttcover = ui->PipeCover->isChecked() ? 1 : 0;
    record->insulation = ui->Insulation->isChecked() ? 1 : 0;
    record->iceinpipe = ui->IceInPipe->isChecked() ? 1 : 0;
    record->waterinpipe = ui->WaterInPipe->isChecked() ? 1 : 0;
    record->meas = meas;
    record->h = h;
    return true;
}
