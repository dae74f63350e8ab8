/*
 * Carries an inspection sheet between its record, the widgets and the database. A kind's
 * constructor hands over its widgets through setupSheet; loadInspection then reads the record, and
 * showRecord displays it and leaves a baseline in m_loaded. On save the cycle is tested first,
 * fillRecord takes the widgets into the record, and writeSheet inserts the row or updates what
 * differs from the baseline. The newSheet flag decides between insert and update, and
 * m_photoChosen whether a stored sheet's picture is written again.
 */
#include "measures/SheetFields.h"
#include "measures/InspectionSheetForm.h"

#include "core/FormReadRefusal.h"
#include "core/ProjectContext.h"
#include "core/QLabelClickable.h"
#include "core/RefusedRead.h"
#include "elements/SqlTransaction.h"
#include "measures/FieldNumber.h"
#include "measures/ImageUploader.h"
#include "measures/InspectionSheetChecks.h"
#include "measures/KindInspectionRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

InspectionSheetForm::InspectionSheetForm(KindInspectionRecord* record, QWidget* parent)
    : QDialog(parent), m_record(record)
{
}

InspectionSheetForm::~InspectionSheetForm() = default;

void InspectionSheetForm::setupSheet(const InspectionSheetWidgets& widgets, const QString& title)
{
    // The widgets have to be stored first, because the fill calls and the connections below reach
    // them through w.
    w = widgets;
    setWindowTitle(title);
    fillCycles();
    fillStates();
    inspectionchecks::install(this);
    connect(w.CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(w.ApplyBTN, &QPushButton::clicked, this, &InspectionSheetForm::save);
    if (w.PhotoLabel)
        connect(w.PhotoLabel, &QLabelClickable::doubleClicked, this, &InspectionSheetForm::uploadPhoto);
}

void InspectionSheetForm::setNumberField(QLineEdit* field)
{
    // The field is the validator's parent and deletes it with itself.
    field->setValidator(new QRegularExpressionValidator(projectContext().numberPattern(), field));
}

QString InspectionSheetForm::numberText(double value)
{
    // A missing value shows empty; left so, it stays missing.
    return std::isfinite(value) ? QString::number(value, 'f', 2) : QString();
}

bool InspectionSheetForm::readNumberField(const QLineEdit* field, const QString& shown, double stored, double* value)
{
    FieldNumber number;
    // The caller's value is assigned after a successful read, so a refused text leaves it
    // untouched.
    if (readFieldNumber(field->text(), shown, stored, &number)) {
        *value = number.value;
        return true;
    }
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Неверное числовое значение: %1").arg(field->text()),
                         QMessageBox::Ok);
    return false;
}

void InspectionSheetForm::fillCycles()
{
    fillSheetCycles(w.CycleCombo, m_record->cycles);
}

void InspectionSheetForm::fillStates()
{
    fillSheetStates(w.StateCombo, m_record->states);
}

bool InspectionSheetForm::setStateId(const QString& stateId)
{
    const int index = w.StateCombo->findData(stateId);
    // findData gives -1 for an id the combo does not list; the current selection then stays as it
    // was.
    if (index < 0)
        return false;
    w.StateCombo->setCurrentIndex(index);
    return true;
}

bool InspectionSheetForm::loadInspection(int inspectId)
{
    const RowsRead<bool> found = m_record->read(inspectId);
    if (!found) {
        showRefusedRead(parentWidget(), sheetNotOpenedText(sheetUnreadText(found.why())));
        return false;
    }
    if (!*found)
        return false;
    showRecord();
    newSheet = false;
    return true;
}

void InspectionSheetForm::showRecord()
{
    showSheetHead(*m_record, w.CycleCombo, w.InspectionID, w.ElementName);
    w.InspectResult->setChecked(m_record->inspectresult != 0);
    w.Note->setText(m_record->note);
    setStateId(m_record->state_id);
    for (const SheetCheck& check : m_checks)
        check.box->setChecked(*check.flag != 0);
    showKindFields();
    if (w.PhotoLabel && m_record->loadPhoto(m_record->spec().table))
        showPhoto();
    // This comes last because the lambda reads the widgets back. Passing the record through
    // fillRecord gives the baseline the same conversions a later save makes: a stored flag of 5
    // shows as checked and is taken as 1 both times, so it does not count as a change. A record
    // without a stored row has nothing to compare with.
    if (m_record->loaded && m_record->inspectId != -1)
        m_loaded.remember(this, m_record->updateColumns(), [this] {
            fillRecord();
            return m_record->literalValues();
        });
}

void InspectionSheetForm::showPhoto()
{
    w.PhotoLabel->setPixmap(scaledPhoto(m_record->photo, w.PhotoLabel->size()));
}

void InspectionSheetForm::setPhoto(const QPixmap& photo)
{
    m_record->photo = photo;
    m_photoChosen = true;
    if (w.PhotoLabel)
        showPhoto();
}

bool InspectionSheetForm::fillRecord()
{
    // The kind's fields go first because they are the step that can be refused; nothing else has
    // been taken into the record by then.
    if (!fillKindFields())
        return false;
    for (const SheetCheck& check : m_checks)
        *check.flag = check.box->isChecked() ? 1 : 0;
    m_record->cycleId = w.CycleCombo->currentData().toInt();
    m_record->inspectresult = w.InspectResult->isChecked() ? 1 : 0;
    m_record->note = w.Note->text();
    const QString state = w.StateCombo->currentData().toString();
    // A state id that the record's list does not hold, as when the combo has no selection, leaves
    // the record's state alone.
    if (m_record->states.contains(state))
        m_record->state_id = state;
    return true;
}

// The row and its photo land together or not at all.
bool InspectionSheetForm::writeSheet(QString* error)
{
    const bool withPhoto = w.PhotoLabel && !m_record->photo.isNull() && (newSheet || m_photoChosen);
    // A stored sheet gets only what the user changed; nothing changed, nothing is written.
    QList<QPair<QString, QString>> changes;
    if (!newSheet) {
        changes = m_loaded.changes(m_record->literalValues());
        if (changes.isEmpty() && !withPhoto)
            return true;
    }
    PGconn* conn = projectContext().connection();
    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        *error = transaction.refusal().words;
        return false;
    }
    // When the photo alone was replaced, changes is empty here and updateChanged returns true
    // without running a statement, so the save goes on to the picture.
    const bool written = newSheet ? m_record->insert(error) : m_record->updateChanged(changes, error);
    if (!written)
        return false;
    // The photo follows the row because insert is what gives a new record its id.
    if (withPhoto && !m_record->savePhoto(m_record->spec().table, error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.refusal().words;
        return false;
    }
    return true;
}

void InspectionSheetForm::save()
{
    if (m_saveStyle.templateFirst && m_record->elementId == -1) {
        // The managers' template: filled for the rows they write themselves.
        if (fillRecord())
            accept();
        return;
    }
    const int chosen = w.CycleCombo->currentData().toInt();
    // findInCycle overwrites the record's id with that of the sheet it finds, so the own id is
    // kept aside and put back right after the search.
    const int ownId = m_record->inspectId;
    const RowsRead<bool> taken = m_record->findInCycle(chosen);
    // A stored sheet is always written back under its own id.
    m_record->inspectId = ownId;
    // Whether the cycle holds a sheet is not known: nothing is written over one that may be there.
    if (!taken) {
        sayFormReadRefused(this, QStringLiteral("Ведомости обследования выбранного цикла"), taken.why());
        return;
    }
    // This test has to precede fillRecord, which replaces cycleId with the chosen cycle. A stored
    // sheet of cycle 3 passes with 3 still chosen, since the sheet found there can be itself, but
    // is refused for cycle 4 if that one has a sheet. A new sheet is refused for any cycle already
    // taken.
    if (*taken && (newSheet || chosen != m_record->cycleId)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Выбранный цикл уже содержит ведомость обследования"),
                             QMessageBox::Ok);
        return;
    }
    if (!fillRecord())
        return;
    // The managers' template: filled for the rows they write themselves.
    if (m_record->elementId == -1) {
        accept();
        return;
    }
    QString error;
    if (!writeSheet(&error)) {
        // insert may already have set a new id before the photo or the commit failed. Putting the
        // old one back keeps the record from pointing at a row that was not stored, and the dialog
        // stays open for another try.
        m_record->inspectId = ownId;
        const QString text = m_saveStyle.failureText.arg(error);
        if (m_saveStyle.critical)
            QMessageBox::critical(this, m_saveStyle.failureTitle, text, QMessageBox::Ok);
        else
            QMessageBox::warning(this, m_saveStyle.failureTitle, text, QMessageBox::Ok);
        return;
    }
    accept();
}

void InspectionSheetForm::uploadPhoto()
{
    if (!w.PhotoLabel)
        return;
    QPixmap photo;
    if (!pickCroppedPicture(this, w.PhotoLabel, &photo))
        return;
    setPhoto(photo);
}
