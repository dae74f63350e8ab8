#include "kinds/dm/DMMeasureEditDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/ElementViewHelpers.h"
#include "ui_DMMeasureEditDialog.h"

#include <QMessageBox>

namespace {

// Selects the item of that id; without one the combo shows no item, so that
// Save keeps the stored id instead of writing the first item's.
bool selectId(QComboBox* combo, int id)
{
    const int i = combo->findData(id);
    combo->setCurrentIndex(i);
    return i >= 0;
}

} // namespace

DMMeasureEditDialog::DMMeasureEditDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::DMMeasureEditDialogClass), m_measure(new DMMeasure)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Измерение деформационной марки"));
    fillEditCyclesCombo(ui->CycleCombo, &m_cycles);
    fillEditPerformersCombo(ui->PerformerCombo, &m_performers);
    fillEditDevicesCombo(ui->ToolCombo, &m_devices);
    // Nothing can be written before a measurement is loaded.
    ui->ApplyBTN->setEnabled(false);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &DMMeasureEditDialog::save);
}

DMMeasureEditDialog::~DMMeasureEditDialog() = default;

bool DMMeasureEditDialog::loadMeasure(int measId)
{
    if (m_measure->load(measId) != 0) {
        ui->StatusLabel->setText(QStringLiteral("Измерение с id=%1 не найдено в базе данных").arg(measId));
        ui->ApplyBTN->setEnabled(false);
        return false;
    }
    m_cycleId = selectId(ui->CycleCombo, m_measure->cycleId) ? m_measure->cycleId : -1;
    m_deviceId = selectId(ui->ToolCombo, m_measure->deviceId) ? m_measure->deviceId : -1;
    m_performerId = selectId(ui->PerformerCombo, m_measure->performerId) ? m_measure->performerId : -1;
    m_meas = m_measure->meas;
    ui->Meas->setValue(m_meas);
    m_measId = measId;
    ui->MeasID->setText(QString::number(measId));
    m_elementName = m_measure->elementName;
    ui->ElementName->setText(m_elementName);
    m_dateTime = m_measure->date;
    ui->dateTimeEdit->setDateTime(m_dateTime);
    m_elementId = m_measure->elementId;
    ui->StatusLabel->clear();
    ui->ApplyBTN->setEnabled(true);
    return true;
}

void DMMeasureEditDialog::save()
{
    if (m_measId < 0)
        return;
    const int cycle = ui->CycleCombo->currentIndex() < 0 ? m_measure->cycleId : ui->CycleCombo->currentData().toInt();
    if (m_cycleId == -1 || cycle != m_cycleId) {
        if (measureExistsForCycle(m_elementId, cycle, QStringLiteral("dm_meas"))) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Выбранный цикл уже содержит измерения для этой деформационной марки"));
            return;
        }
        m_measure->setCycleById(cycle);
    }
    m_measure->date = ui->dateTimeEdit->dateTime();
    if (ui->ToolCombo->currentIndex() >= 0)
        m_measure->setDeviceById(ui->ToolCombo->currentData().toInt());
    if (ui->PerformerCombo->currentIndex() >= 0)
        m_measure->setPerformerById(ui->PerformerCombo->currentData().toInt());
    const sql::Result r = sql::exec(projectContext().connection(), m_measure->updateSql(m_measId));
    if (!r.commandOk()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Ошибка записи в базу данных:\n%1").arg(r.error()));
        return;
    }
    accept();
}
