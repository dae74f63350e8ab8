#include "kinds/dm/DMInspectionForm.h"

#include "measures/SheetFields.h"
#include "measures/ImageUploader.h"
#include "measures/InspectionSheetChecks.h"
#include "palettes/QLabelClickable.h"
#include "ui_DMInspectionForm.h"

#include <QMessageBox>

namespace {

const QString kTable = QStringLiteral("dm_inspection");

} // namespace

DMInspectionForm::DMInspectionForm(QWidget* parent) : QDialog(parent), ui(new Ui::DMInspectionFormClass)
{
    ui->setupUi(this);
    fillCycleCombo();
    fillStateCombo();
    inspectionchecks::install(this);
    setWindowTitle(QStringLiteral("Ведомость обследования ДМ"));
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &DMInspectionForm::save);
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this, &DMInspectionForm::editPhoto);
}

DMInspectionForm::~DMInspectionForm() = default;

void DMInspectionForm::fillCycleCombo()
{
    fillSheetCycles(ui->CycleCombo, record.cycles);
}

void DMInspectionForm::fillStateCombo()
{
    fillSheetStates(ui->StateCombo, record.states);
}

bool DMInspectionForm::selectState(const QString& stateId)
{
    const int i = ui->StateCombo->findData(stateId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    ui->StateCombo->setCurrentIndex(i);
    return true;
}

void DMInspectionForm::showRecord()
{
    showSheetHead(record, ui->CycleCombo, ui->InspectionID, ui->ElementName);
    ui->MarkNumber->setChecked(record.marknumber != 0);
    ui->MarkMark->setChecked(record.markmark != 0);
    ui->ConstructIntegrity->setChecked(record.constructintegrity != 0);
    ui->RailSet->setChecked(record.railset != 0);
    ui->InspectResult->setChecked(record.inspectresult != 0);
    ui->HRailSet->setChecked(record.h_railset != 0);
    ui->Note->setText(record.note);
    selectState(record.state_id);
    if (record.loadPhoto(kTable))
        showPhoto();
}

bool DMInspectionForm::loadInspection(int inspectId)
{
    if (!record.load(inspectId))
        return false;
    showRecord();
    newSheet = false;
    return true;
}

void DMInspectionForm::showPhoto()
{
    ui->PhotoLabel->setScaledContents(true);
    ui->PhotoLabel->setPixmap(record.photo.scaled(ui->PhotoLabel->size()));
}

void DMInspectionForm::setPhoto(const QPixmap& photo)
{
    record.photo = photo;
    showPhoto();
}

void DMInspectionForm::applyFormToRecord()
{
    record.cycleId = ui->CycleCombo->currentData().toInt();
    record.marknumber = ui->MarkNumber->isChecked() ? 1 : 0;
    record.markmark = ui->MarkMark->isChecked() ? 1 : 0;
    record.constructintegrity = ui->ConstructIntegrity->isChecked() ? 1 : 0;
    record.railset = ui->RailSet->isChecked() ? 1 : 0;
    record.inspectresult = ui->InspectResult->isChecked() ? 1 : 0;
    record.h_railset = ui->HRailSet->isChecked() ? 1 : 0;
    record.note = ui->Note->text();
    const QString state = ui->StateCombo->currentData().toString();
    if (record.states.contains(state))
        record.state_id = state;
}

void DMInspectionForm::save()
{
    const int cycle = ui->CycleCombo->currentData().toInt();
    if (record.elementId == -1) {
        // The managers' common sheet: they write it for each chosen mark themselves.
        applyFormToRecord();
        accept();
        return;
    }
    const int previousId = record.inspectId;
    const bool exists = record.findForCycle(cycle);
    if (exists && (newSheet || cycle != record.cycleId)) {
        record.inspectId = previousId;
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Выбранный  выбранный цикл уже содержит ведомость обследования"));
        return;
    }
    applyFormToRecord();
    QString error;
    const bool written = newSheet ? record.insert(&error) : record.update(&error);
    if (!written) {
        // A copy whose insert failed still holds its source's id: its photograph must not be written.
        record.inspectId = previousId;
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
        return;
    }
    record.savePhoto(kTable);
    accept();
}

void DMInspectionForm::editPhoto()
{
    // The database is written by Save only.
    QPixmap photo;
    if (pickCroppedPicture(this, ui->PhotoLabel, &photo))
        setPhoto(photo);
}
