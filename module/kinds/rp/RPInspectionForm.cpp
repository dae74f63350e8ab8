#include "kinds/rp/RPInspectionForm.h"

#include "core/ProjectContext.h"
#include "elements/SqlTransaction.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "measures/SheetFields.h"
#include "measures/ImageUploader.h"
#include "measures/InspectionSheetChecks.h"
#include "ui_RPInspectionForm.h"

#include <QMessageBox>

namespace {

const QString kTable = QStringLiteral("rp_inspection");

} // namespace

RPInspectionForm::RPInspectionForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::RPInspectionFormClass), m_record(new RPInspectionRecord)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Ведомость обследования РП"));
    fillCombos();
    inspectionchecks::install(this);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &RPInspectionForm::save);
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this, &RPInspectionForm::editPhoto);
}

RPInspectionForm::~RPInspectionForm() = default;

void RPInspectionForm::fillCombos()
{
    fillSheetCycles(ui->CycleCombo, m_record->cycles);
    fillSheetStates(ui->StateCombo, m_record->states);
}

void RPInspectionForm::showRecord()
{
    showSheetHead(*m_record, ui->CycleCombo, ui->InspectionID, ui->ElementName);
    ui->Fence->setChecked(m_record->fence != 0);
    ui->ProtectPit->setChecked(m_record->protectPit != 0);
    ui->ProtectPitCover->setChecked(m_record->protectPitCover != 0);
    ui->ProtectPipe->setChecked(m_record->protectPipe != 0);
    ui->Mark->setChecked(m_record->mark != 0);
    ui->Sealing->setChecked(m_record->sealing != 0);
    ui->InspectResult->setChecked(m_record->inspectResult != 0);
    ui->Note->setText(m_record->note);
    setStateId(m_record->stateId);
    if (m_record->loadPhoto(kTable))
        showPhoto();
}

void RPInspectionForm::showPhoto()
{
    ui->PhotoLabel->setPixmap(m_record->photo.scaled(ui->PhotoLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void RPInspectionForm::readRecord()
{
    m_record->cycleId = ui->CycleCombo->currentData().toInt();
    m_record->fence = ui->Fence->isChecked() ? 1 : 0;
    m_record->protectPit = ui->ProtectPit->isChecked() ? 1 : 0;
    m_record->protectPitCover = ui->ProtectPitCover->isChecked() ? 1 : 0;
    m_record->protectPipe = ui->ProtectPipe->isChecked() ? 1 : 0;
    m_record->mark = ui->Mark->isChecked() ? 1 : 0;
    m_record->sealing = ui->Sealing->isChecked() ? 1 : 0;
    m_record->inspectResult = ui->InspectResult->isChecked() ? 1 : 0;
    m_record->note = ui->Note->text();
    const QString state = ui->StateCombo->currentData().toString();
    if (m_record->states.contains(state))
        m_record->stateId = state;
}

bool RPInspectionForm::loadInspection(int inspectId)
{
    if (!m_record->load(inspectId))
        return false;
    showRecord();
    newSheet = false;
    return true;
}

bool RPInspectionForm::setStateId(const QString& stateId)
{
    for (int i = 0; i < ui->StateCombo->count(); ++i) {
        if (ui->StateCombo->itemData(i).toString() == stateId) {
            ui->StateCombo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool RPInspectionForm::write(QString* error)
{
    SqlTransaction transaction(projectContext().connection());
    if (!transaction.isOpen()) {
        *error = QString::fromUtf8(PQerrorMessage(projectContext().connection()));
        return false;
    }
    const bool written = newSheet ? m_record->insert() : m_record->update();
    if (!written) {
        *error = m_record->lastError;
        return false;
    }
    // A sheet without a photograph stores none; that is no failure.
    if (!m_record->photo.isNull() && !m_record->savePhoto(kTable)) {
        *error = QString::fromUtf8(PQerrorMessage(projectContext().connection()));
        return false;
    }
    if (!transaction.commit()) {
        *error = QString::fromUtf8(PQerrorMessage(projectContext().connection()));
        return false;
    }
    return true;
}

void RPInspectionForm::save()
{
    // The manager's template sheet belongs to no element: it only carries values.
    if (m_record->elementId == -1) {
        readRecord();
        accept();
        return;
    }
    const int chosen = ui->CycleCombo->currentData().toInt();
    const int before = m_record->inspectId;
    const bool occupied = m_record->findForCycle(chosen);
    // The test only asks: the sheet written in edit mode is always the loaded one.
    m_record->inspectId = before;
    if (occupied && (newSheet || chosen != m_record->cycleId)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Выбранный  выбранный цикл уже содержит ведомость обследования"));
        return;
    }
    const RPInspectionRecord kept = *m_record;
    readRecord();
    QString error;
    if (!write(&error)) {
        // Nothing was written: the record is as it was, so a photograph can never land on another sheet.
        const QPixmap photo = m_record->photo;
        *m_record = kept;
        m_record->photo = photo;
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось записать ведомость обследования:\n%1").arg(error));
        return;
    }
    accept();
}

void RPInspectionForm::editPhoto()
{
    QPixmap photo;
    if (!pickCroppedPicture(this, ui->PhotoLabel, &photo))
        return;
    m_record->photo = photo;
    showPhoto();
}
