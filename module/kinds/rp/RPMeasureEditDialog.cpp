#include "kinds/rp/RPMeasureEditDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/rp/RPMeasure.h"
#include "measures/CatalogDialogs.h"
#include "measures/ElementViewHelpers.h"
#include "ui_RPMeasureEditDialog.h"

#include <QMessageBox>

namespace {

void selectData(QComboBox* combo, int id)
{
    const int i = combo->findData(id);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

} // namespace

RPMeasureEditDialog::RPMeasureEditDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::RPMeasureEditDialogClass), m_record(new RPMeasure)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Измерение вертикальный перемещений репера"));
    fillEditCyclesCombo(ui->CycleCombo, &m_cycles);
    fillEditPerformersCombo(ui->PerformerCombo, &m_performers);
    fillEditDevicesCombo(ui->ToolCombo, &m_devices);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &RPMeasureEditDialog::save);
}

RPMeasureEditDialog::~RPMeasureEditDialog() = default;

bool RPMeasureEditDialog::loadMeasure(int measId)
{
    if (m_record->load(measId) != 0) {
        ui->ApplyBTN->setEnabled(false);
        ui->ElementName->setText(recordNotLoadedText());
        return false;
    }
    // A cycle without an entry counts as changed on save, so the clash test runs.
    m_loadedCycleId = ui->CycleCombo->findData(m_record->cycleId) >= 0 ? m_record->cycleId : -1;
    selectData(ui->CycleCombo, m_record->cycleId);
    selectData(ui->ToolCombo, m_record->deviceId);
    selectData(ui->PerformerCombo, m_record->performerId);
    ui->Meas->setValue(m_record->meas);
    ui->Precission->setValue(m_record->precis);
    ui->MeasID->setText(QString::number(measId));
    ui->ElementName->setText(m_record->elementName);
    ui->dateTimeEdit->setDateTime(m_record->date);
    m_measId = measId;
    m_elementId = m_record->elementId;
    m_loaded = true;
    ui->ApplyBTN->setEnabled(true);
    return true;
}

void RPMeasureEditDialog::save()
{
    if (!m_loaded)
        return;  // nothing to write; the dialog says why and stays open
    const int cycle = ui->CycleCombo->currentData().toInt();
    if (cycle != m_loadedCycleId) {
        if (measureExistsForCycle(m_elementId, cycle, QStringLiteral("rp_meas"))) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Выбранный цикл уже содержит измерения для этого репера"));
            return;
        }
        // The dialog's lists are the server's; the record's own list may lack a newer cycle.
        if (m_record->setCycleById(cycle) != 0)
            m_record->cycleId = cycle;
    }
    m_record->date = ui->dateTimeEdit->dateTime();
    const int device = ui->ToolCombo->currentData().toInt();
    if (m_record->setDeviceById(device) != 0)
        m_record->deviceId = device;
    const int performer = ui->PerformerCombo->currentData().toInt();
    if (m_record->setPerformerById(performer) != 0)
        m_record->performerId = performer;
    // The element id stays the stored one even when the record's list lacks it.
    m_record->elementId = m_elementId;
    const sql::Result r = sql::exec(projectContext().connection(), m_record->updateSql(m_measId));
    if (!r.commandOk()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось записать измерение:\n%1").arg(r.error()));
        return;
    }
    accept();
}
