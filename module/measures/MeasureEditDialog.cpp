/*
 * Edits one stored measurement through a form and sends the server an UPDATE of the columns that
 * changed. setupEdit fills the lists and connects the buttons, loadMeasure reads the row into the
 * record and the widgets and registers a baseline, and saveMeasure takes the widgets back into the
 * record and compares. The calls have to come in that order. Form and record meet in takeFields,
 * which serves both the baseline and the save. A read the server refused is kept apart from one
 * that found nothing, and each is reported in its own way.
 */
#include "measures/MeasureEditDialog.h"
#include "core/DateText.h"

#include "core/DateTypedWhole.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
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
#include <cmath>

// Takes ownership of the record. The widget pointers are null until the derived constructor has
// called setupEdit.
MeasureEditDialog::MeasureEditDialog(KindMeasure* record, const QString& clashText, QWidget* parent,
                                     const MeasureEditRules& rules)
    : QDialog(parent), m_record(record), m_clashText(clashText), m_rules(rules)
{
}

// Defined here because the header only declares KindMeasure, and unique_ptr needs the complete
// type to delete the record.
MeasureEditDialog::~MeasureEditDialog() = default;

void MeasureEditDialog::setupEdit(const MeasureEditWidgets& widgets, const QString& title)
{
    w = widgets;
    setWindowTitle(title);
    // Lists the server refused would pass for a project without cycles,
    // performers or devices: the dialog says so and closes, nothing written.
    const RowsRead<ReadDone> lists =
        readInTurn({[this] { return readEditCyclesCombo(w.CycleCombo, &m_cycles); },
                    [this] { return readEditPerformersCombo(w.PerformerCombo, &m_performers); },
                    [this] { return readEditDevicesCombo(w.ToolCombo, &m_devices); }});
    // Setup goes on after a refusal, so the form is still fully wired when the dialog closes.
    if (!lists)
        closeRefusedDialog(this, QStringLiteral("Списки циклов, исполнителей и оборудования не прочитаны из базы "
                                                "данных: %1. Окно измерения закрыто, ничего не изменено.")
                                     .arg(lists.why()));
    setUpDateEditor(w.dateTimeEdit);
    for (QDoubleSpinBox* box : w.values) {
        // Done before the rule is looked at: the boxes are display only for every kind, and
        // formValueBoxes affects just decimals and range.
        box->setEnabled(false);
        if (m_rules.formValueBoxes)
            continue;
        // A value of 1.23456 is shown as 1.2346. The decimals come first because the spin box
        // rounds its range to them.
        box->setDecimals(4);
        // Qt's default range (0 to 99.99) would show a negative level as 0.
        box->setRange(-1e9, 1e9);
    }
    // Nothing can be sent before a measurement is loaded.
    if (!m_rules.saveBeforeLoad)
        w.ApplyBTN->setEnabled(false);
    connect(w.CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(w.ApplyBTN, &QPushButton::clicked, this, &MeasureEditDialog::saveMeasure);
}

bool MeasureEditDialog::loadMeasure(int measId)
{
    // Three outcomes: no answer from the server, an answer without such a row, and a row. Only the
    // last one reaches the widgets.
    const RowsRead<bool> found = m_record->read(measId);
    // A refused read is no missing row: the dialog closes naming who holds the table.
    if (!found) {
        closeRefusedDialog(this, QStringLiteral("Измерение не прочитано из базы данных: %1. Окно измерения закрыто, "
                                                "ничего не изменено.")
                                     .arg(found.why()));
        return false;
    }
    if (!*found) {
        showNotLoaded(measId);
        return false;
    }
    // Selects the id in the list and notes it as loaded. An id the list lacks, say device 7,
    // leaves the list without a selection and the noted id unchanged; takeFields then falls back
    // on the 7 still in the record.
    auto choose = [this](QComboBox* combo, int id, int& stored) {
        const int index = combo->findData(id);
        if (index < 0) {
            combo->setCurrentIndex(-1);
            return;
        }
        combo->setCurrentIndex(index);
        stored = id;
    };
    choose(w.CycleCombo, m_record->cycleId, m_cycleId);
    choose(w.ToolCombo, m_record->deviceId, m_deviceId);
    choose(w.PerformerCombo, m_record->performerId, m_performerId);
    m_values.clear();
    // Stops at the shorter of the two, so a kind with three values and two boxes shows the first
    // two.
    for (int i = 0; i < m_record->valueCount() && i < w.values.size(); ++i) {
        m_values << m_record->value(i);
        // No value shows nothing, not the box's maximum.
        if (std::isfinite(m_record->value(i)))
            w.values[i]->setValue(m_record->value(i));
        else
            w.values[i]->clear();
    }
    m_measId = measId;
    w.MeasID->setText(QString::number(measId));
    m_elementName = m_record->elementName;
    w.ElementName->setText(m_elementName);
    m_date = datetext::wallClock(m_record->date.date());
    w.dateTimeEdit->setDateTime(m_date);
    m_elementId = m_record->elementId;
    showKindFields();
    if (w.StatusLabel)
        w.StatusLabel->clear();
    w.ApplyBTN->setEnabled(true);
    // Comes after the widgets and m_elementId are set, since takeFields reads them. Because the
    // save uses the same function, whatever the widgets do to a value, such as showing the date
    // without its stored time of day, is on both sides of the comparison and does not count as a
    // change.
    m_loaded.remember(this, columnNames(m_record->rowColumns()), [this] { return takeFields(); });
    return true;
}

void MeasureEditDialog::showNotLoaded(int)
{
    w.StatusLabel->setText(recordNotLoadedText());
}

void MeasureEditDialog::showSaveError(const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Измерение не сохранено:\n") + error,
                         QMessageBox::Ok);
}

// Runs for the baseline and again for each save, so it and any takeKindFields override must bear
// repetition.
QStringList MeasureEditDialog::takeFields()
{
    // The id a list gives; a list without a current item keeps the stored one.
    auto chosen = [](QComboBox* combo, int stored) {
        return combo->currentIndex() < 0 ? stored : combo->currentData().toInt();
    };
    // The record takes an id its lists hold; with writesUnknownIds any other as chosen.
    auto take = [this](int (BaseMeasure::*set)(int), int id, int* field) {
        // The setter stands first in the condition so that it is called whatever the rule says; a
        // nonzero answer means it did not take the id.
        if ((m_record.get()->*set)(id) != 0 && m_rules.writesUnknownIds)
            *field = id;
    };
    take(&BaseMeasure::setCycleById, chosen(w.CycleCombo, m_record->cycleId), &m_record->cycleId);
    m_record->date = w.dateTimeEdit->dateTime();
    take(&BaseMeasure::setDeviceById, chosen(w.ToolCombo, m_record->deviceId), &m_record->deviceId);
    take(&BaseMeasure::setPerformerById, chosen(w.PerformerCombo, m_record->performerId), &m_record->performerId);
    if (m_rules.writesUnknownIds)
        m_record->elementId = m_elementId;
    // Last before the row is built, so a kind finds the shared fields already taken and its own
    // fields still get into the row.
    takeKindFields();
    return m_record->rowValuesKeepingNulls();
}

void MeasureEditDialog::saveMeasure()
{
    // The id is -1 until a load has succeeded, and the button may be enabled earlier under
    // saveBeforeLoad.
    if (m_measId == -1)
        return;
    // Worked out before takeFields runs, which would overwrite the record's cycle and hide the
    // move.
    const int cycleId = w.CycleCombo->currentIndex() < 0 ? m_record->cycleId : w.CycleCombo->currentData().toInt();
    // The second test matters after a refused UPDATE. Loaded in cycle 4 and tried with 6, the
    // record now holds 6; going back to 4 differs from the record, yet the measurement found in
    // cycle 4 would be this very one.
    if (cycleId != m_record->cycleId && cycleId != m_cycleId) {
        const RowsRead<bool> taken = readMeasureInCycle(m_elementId, cycleId, m_record->measTable());
        // Without an answer a clash cannot be ruled out, so nothing is written.
        if (!taken) {
            showRefusedRead(this, QStringLiteral("Измерения элемента в цикле не прочитаны из базы данных: %1. "
                                                 "Измерение не сохранено.")
                                      .arg(taken.why()));
            return;
        }
        if (*taken) {
            QMessageBox::warning(this, QStringLiteral("Внимание"), m_clashText, QMessageBox::Ok);
            return;
        }
    }
    // takeFields is called only now, so a save stopped by the cycle check leaves the record as it
    // was.
    const QString statement = LoadedRow::updateSql(m_record->measTable(), m_loaded.changes(takeFields()),
                                                   m_record->spec().idColumn + QLatin1Char('=') + QString::number(m_measId));
    // With nothing changed there is no statement to send, and the dialog is accepted all the same.
    if (!statement.isEmpty()) {
        const sql::Result result = sql::exec(projectContext().connection(), statement);
        if (!result.ok()) {
            // Returning without accept keeps the user's entries on the form, and the baseline is
            // not renewed, so another try compares with the loaded row again.
            showSaveError(result.error());
            return;
        }
    }
    accept();
}
