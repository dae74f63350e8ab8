#include "measures/MeasureEditDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/CatalogDialogs.h"
#include "measures/ElementViewHelpers.h"
#include "measures/KindMeasure.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

MeasureEditDialog::MeasureEditDialog(KindMeasure* record, const QString& clashText, QWidget* parent)
    : QDialog(parent), m_record(record), m_clashText(clashText)
{
}

MeasureEditDialog::~MeasureEditDialog() = default;

void MeasureEditDialog::setupEdit(const MeasureEditWidgets& widgets, const QString& title)
{
    w = widgets;
    setWindowTitle(title);
    fillEditCyclesCombo(w.CycleCombo, &m_cycles);
    fillEditPerformersCombo(w.PerformerCombo, &m_performers);
    fillEditDevicesCombo(w.ToolCombo, &m_devices);
    for (QDoubleSpinBox* box : w.values) {
        box->setEnabled(false);
        box->setDecimals(4);
        // Qt's default range (0 to 99.99) would show a negative level as 0.
        box->setRange(-1e9, 1e9);
    }
    // Nothing can be sent before a measurement is loaded.
    w.ApplyBTN->setEnabled(false);
    connect(w.CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(w.ApplyBTN, &QPushButton::clicked, this, &MeasureEditDialog::saveMeasure);
}

bool MeasureEditDialog::loadMeasure(int measId)
{
    if (m_record->load(measId) != 0) {
        w.StatusLabel->setText(recordNotLoadedText());
        return false;
    }
    auto choose = [](QComboBox* combo, int id, int& stored) {
        const int index = combo->findData(id);
        if (index < 0)
            return;
        combo->setCurrentIndex(index);
        stored = id;
    };
    choose(w.CycleCombo, m_record->cycleId, m_cycleId);
    choose(w.ToolCombo, m_record->deviceId, m_deviceId);
    choose(w.PerformerCombo, m_record->performerId, m_performerId);
    m_values.clear();
    for (int i = 0; i < m_record->valueCount() && i < w.values.size(); ++i) {
        m_values << m_record->value(i);
        w.values[i]->setValue(m_record->value(i));
    }
    m_measId = measId;
    w.MeasID->setText(QString::number(measId));
    m_elementName = m_record->elementName;
    w.ElementName->setText(m_elementName);
    m_date = QDateTime(m_record->date.date(), QTime(0, 0));
    w.dateTimeEdit->setDateTime(m_date);
    m_elementId = m_record->elementId;
    w.StatusLabel->clear();
    w.ApplyBTN->setEnabled(true);
    return true;
}

void MeasureEditDialog::saveMeasure()
{
    if (m_measId == -1)
        return;
    const int cycleId = w.CycleCombo->currentData().toInt();
    if (cycleId != m_cycleId) {
        if (measureExistsForCycle(m_elementId, cycleId, m_record->measTable)) {
            QMessageBox::warning(this, QStringLiteral("Внимание"), m_clashText, QMessageBox::Ok);
            return;
        }
        m_record->setCycleById(cycleId);
    }
    m_record->date = w.dateTimeEdit->dateTime();
    m_record->setDeviceById(w.ToolCombo->currentData().toInt());
    m_record->setPerformerById(w.PerformerCombo->currentData().toInt());
    const sql::Result result = sql::exec(projectContext().connection(), m_record->updateSql(m_measId));
    if (!result.ok()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Измерение не сохранено:\n") + result.error(), QMessageBox::Ok);
        return;
    }
    accept();
}
