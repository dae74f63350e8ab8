/*
 * Lists the elements of the chosen kind with the state recorded by their inspection sheet in each
 * shown cycle, and creates, copies, deletes and edits those sheets. The three batch commands open
 * one SqlTransaction, write sheet by sheet, stop at the first error text and hand the outcome to
 * finishSheets, which recomputes the element states and commits, or rolls everything back. The
 * check boxes of the name column decide which elements a batch touches. Editing one cell takes
 * another path: the dialog does the writing and the affected cells are then refreshed in place.
 */
#include "palettes/ElementsInspectionsForm.h"
#include "core/FormReadRefusal.h"

#include "ui_ElementsInspectionsForm.h"

#include "core/HostModal.h"
#include "core/ProjectContext.h"
#include "core/YesNoForAll.h"
#include "elements/ElementListProxyFilterModel.h"
#include "elements/SqlTransaction.h"
#include "measures/KindInspectionRecord.h"
#include "palettes/ElementStates.h"
#include "palettes/KindManagers.h"

#include <QStandardItemModel>

namespace {

const QString kSheetFailure = QStringLiteral("Не удалось сохранить ведомости обследования:\n%1");

QString connectionError()
{
    // libpq ends its messages with a newline, hence the trim. The text describes the latest
    // operation on the connection, so it has to be fetched before another statement runs.
    return QString::fromUtf8(PQerrorMessage(projectContext().connection())).trimmed();
}

// Whether a sheet was written; a refusal without a message of its own gets the server's.
bool noteWrite(bool ok, QString& error)
{
    if (!ok && error.isEmpty())
        error = connectionError();
    // The loops and finishSheets recognise a failure by a non-empty error text, not by the
    // returned bool. A refusal for which neither the record nor the server has words therefore
    // becomes "?", so the batch still stops and rolls back.
    if (!ok && error.isEmpty())
        error = QStringLiteral("?");
    return ok;
}

} // namespace

ElementsInspectionsForm::ElementsInspectionsForm(QWidget* parent)
    : ManagerFrameForm(parent),
      ui(std::make_unique<Ui::ElementsInspectionsFormClass>()),
      m_stateNotes(projectContext().stateNotes())
{
    ui->setupUi(this);
    // startFrame calls the virtual reloadCycleTable, which from this constructor's body reaches
    // the override below. That override reads m_stateNotes, so the notes have to be loaded in the
    // initialiser list, before this call.
    startFrame(QStringLiteral("Управление состоянием элементов мониторинга"), frameWidgets(*ui, ui->InspectionsView),
               [this](const QModelIndex& index) { editSheet(index); });
    connect(ui->CreateInspectionBTN, &QPushButton::clicked, this, &ElementsInspectionsForm::createSheetsForCycle);
    connect(ui->CopyInspectionsBTN, &QPushButton::clicked, this, &ElementsInspectionsForm::copySheets);
    connect(ui->DeleteInspectionsBTN, &QPushButton::clicked, this, &ElementsInspectionsForm::deleteCycleSheets);
}

ElementsInspectionsForm::~ElementsInspectionsForm() = default;

void ElementsInspectionsForm::reloadCycleTable()
{
    reloadEntries(
        &readElementSheets, QStringLiteral("Элементы и их ведомости обследования"), &m_entries,
        {QStringLiteral("Имя"), QStringLiteral("Тек.состояние")},
        [this](const ElementCycleSheets& entry) {
            // These two cells fill columns 0 and 1 and the cycles follow from column 2, a boundary
            // editSheet relies on. The state id is kept in Qt::UserRole because the cell shows
            // only its note.
            return QList<QStandardItem*>{makeNameCell(entry.elementName, entry.elementId),
                                         makeCell(stateNote(entry.stateId), entry.stateId)};
        },
        &ElementCycleSheets::sheetIds,
        [this](const ElementCycleSheets& entry, int cycle) { return stateNote(entry.sheetStates.value(cycle)); });
}

// Ends a batch. With no error and something written it recomputes, commits and reloads; with an
// error it rolls back, tells the user and reloads; with no error and nothing written it returns
// true without a commit or a reload.
bool ElementsInspectionsForm::finishSheets(SqlTransaction& transaction, bool written, const QString& error)
{
    QString failure = error;
    if (failure.isEmpty() && written) {
        // The recompute runs inside the transaction and before the commit, so the sheets and the
        // element states derived from them are stored together or not at all.
        if (!recomputeKindStates(projectContext().connection(), *managerKind(currentKind()), &failure) ||
            !transaction.commit()) {
            // A failure text that is still empty here is put down to the commit, whose refusal the
            // transaction itself keeps.
            if (failure.isEmpty())
                failure = transaction.refusal().words;
        }
    }
    if (!failure.isEmpty()) {
        // The rollback precedes the modal box, so the transaction is not held open while the box
        // waits for the user.
        transaction.rollback();
        QMessageBox::critical(this, QStringLiteral("Ошибка"), kSheetFailure.arg(failure));
        reloadCycleTable();
        return false;
    }
    if (written)
        reloadCycleTable();
    return true;
}

bool ElementsInspectionsForm::sheetsOpen(const SqlTransaction& transaction)
{
    if (transaction.isOpen())
        return true;
    QMessageBox::critical(this, QStringLiteral("Ошибка"), kSheetFailure.arg(transaction.refusal().words));
    return false;
}

// The filter `takes` sees the listed entry before its sheet is read; `write` gets the loaded
// record and may change it before storing it, as copySheets does with the cycle id.
void ElementsInspectionsForm::writeEntrySheets(
    const kindmanagers::KindManager& manager, int cycle, const std::function<bool(const ElementCycleSheets&)>& takes,
    const std::function<bool(kindmanagers::ManagedSheet&, QString*)>& write)
{
    SqlTransaction transaction(projectContext().connection());
    if (!sheetsOpen(transaction))
        return;
    bool written = false;
    QString error;
    const QVector<bool> taking = takingEntries(m_entries);
    for (int i = 0; i < m_entries.size() && error.isEmpty(); ++i) {
        const ElementCycleSheets& entry = m_entries.at(i);
        // The contains test also guards value(cycle) below, which would give a default id for an
        // element without a sheet in that cycle.
        if (!taking.at(i) || !entry.sheetIds.contains(cycle) || !takes(entry))
            continue;
        // Each entry gets a new record, so no field of the previous sheet can carry over into the
        // next one.
        std::unique_ptr<kindmanagers::ManagedSheet> sheet = manager.newSheet();
        const RowsRead<bool> found = sheet->read(entry.sheetIds.value(cycle));
        // A sheet refused is no sheet missing: nothing of the whole is written, and the box says why.
        if (!found) {
            error = sheetUnreadText(found.why());
            break;
        }
        // The id came from the list, and its row may have been deleted since the list was filled.
        // Such an entry is passed over and does not fail the batch.
        if (!*found)
            continue;
        // The write has to stand left of the ||. With `written` first, short-circuiting would skip
        // the write of every sheet after the first success.
        written = noteWrite(write(*sheet, &error), error) || written;
    }
    finishSheets(transaction, written, error);
}

// The dialog is filled once and its record serves as a template: for each checked row the element
// id and name are replaced, and the same object is inserted or used to overwrite that element's
// sheet.
void ElementsInspectionsForm::createSheetsForCycle()
{
    const ManagerKind* kind = managerKind(currentKind());
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    if (!kind || !manager)
        return;
    std::unique_ptr<kindmanagers::ManagedSheetDialog> dialog = manager->newSheetDialog(this);
    dialog->prepareTemplate(projectContext().defaultStateId(), ui->CurrentCyclesCombo->currentData().toInt());
    if (dialog->dialog()->exec() != QDialog::Accepted)
        return;
    kindmanagers::ManagedSheet& sheet = dialog->sheet();
    // The combo only proposes a cycle to the dialog; the cycle written is the one the accepted
    // record holds.
    const int cycle = sheet.base().cycleId;

    SqlTransaction transaction(projectContext().connection());
    if (!sheetsOpen(transaction))
        return;
    // Declared outside the loop so that an answer given for all elements holds for the remaining
    // rows.
    ForAllAnswer replaceAll = ForAllAnswer::Ask;
    bool written = false;
    QString error;
    // The rows come from the source model, so a checked row counts even when the proxy does not
    // show it.
    for (int row = 0; row < m_model->rowCount() && error.isEmpty(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (item->checkState() != Qt::Checked)
            continue;
        const int elementId = item->data(Qt::UserRole).toInt();
        if (elementId == -1)
            continue;  // no sheet ever belongs to the placeholder element
        // findInCycle searches by the record's element, so the id is set before it is called. The
        // name is loaded early as well, because both the refusal text and the replace question use
        // it.
        sheet.base().elementId = elementId;
        if (const RowsRead<ReadDone> named = sheet.loadElementName(elementId); !named) {
            error = elementNameUnreadText(named.why());
            break;
        }
        // The photo picked for the cycle goes with every sheet written.
        const RowsRead<bool> stored = sheet.findInCycle(cycle);
        if (!stored) {
            error = formReadRefusedText(QStringLiteral("Ведомости обследования элемента %1").arg(sheet.base().elementName),
                                        stored.why());
            break;
        }
        if (!*stored) {
            // savePhoto writes over a stored row, so it may run only after the insert has
            // succeeded; the && keeps that order.
            written = noteWrite(sheet.insert(&error) && sheet.savePhoto(&error), error) || written;
            continue;
        }
        // findInCycle has put the stored sheet's id into the record, so update overwrites that
        // row. Answering no leaves the stored sheet alone and is not an error.
        const bool replace = askYesNoForAll(
            this, QStringLiteral("Внимание!"),
            kind->replaceSheetQuestion.arg(sheet.base().elementName, sheet.base().cycleCaption()), replaceAll);
        if (replace)
            written = noteWrite(sheet.update(&error) && sheet.savePhoto(&error), error) || written;
    }
    // `sheet` refers to a member of the dialog, so the dialog has to live through the loop and the
    // reference must not be used after this line.
    dialog.reset();
    finishSheets(transaction, written, error);
}

void ElementsInspectionsForm::copySheets()
{
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    if (!manager)
        return;
    int source = -1, destination = -1;
    if (!chosenCycle(ui->BaseCyclesCombo, &source) || !chosenCycle(ui->CurrentCyclesCombo, &destination))
        return;
    if (QMessageBox::question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Для выделенных элементов будут скопированы ведомости обследования\n"
                                             " из цикла %1 в цикл %2")
                                  .arg(cycleNumber(source), cycleNumber(destination)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Only elements with a sheet in the source cycle and none in the destination are copied, so no
    // existing sheet is replaced. With sheets in cycles 3 and 5, copying 3 to 5 skips the element;
    // with a sheet in 3 alone it gains one in 5. Equal source and destination copy nothing.
    writeEntrySheets(
        *manager, source, [destination](const ElementCycleSheets& entry) { return !entry.sheetIds.contains(destination); },
        [destination](kindmanagers::ManagedSheet& sheet, QString* error) {
            // Only the cycle id of the loaded record changes; the insert then adds a row and
            // leaves the source sheet as it was.
            sheet.base().cycleId = destination;
            return sheet.insert(error);
        });
}

void ElementsInspectionsForm::deleteCycleSheets()
{
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    if (!manager)
        return;
    int cycle = -1;
    if (!askCycle(QStringLiteral("Укажите цикл обследования"), &cycle))
        return;
    if (QMessageBox::question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Для выделенных элементов будут удалены ведомости обследования\n"
                                             " для цикла %1 ")
                                  .arg(cycleNumber(cycle)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    writeEntrySheets(
        *manager, cycle, [](const ElementCycleSheets&) { return true; },
        [](kindmanagers::ManagedSheet& sheet, QString* error) { return sheet.remove(error); });
}

void ElementsInspectionsForm::editSheet(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The view hands out proxy indexes, while itemFromIndex and the row number used below belong
    // to the source model.
    const QModelIndex source = m_proxy->mapToSource(index);
    const int sheetId = source.data(Qt::UserRole).toInt();
    const ManagerKind* kind = managerKind(currentKind());
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    // The column test matters because the first two columns keep other ids in the same role: the
    // name cell of element 17 would otherwise open sheet 17. A sheet id of -1 opens nothing.
    if (source.column() < 2 || sheetId == -1 || !kind || !manager)
        return;
    std::unique_ptr<kindmanagers::ManagedSheetDialog> dialog = manager->newSheetDialog(this);
    // Not read (refused, said over this form, or gone), the sheet is not opened:
    // its OK would write blanks over the stored one.
    if (!dialog->loadInspection(sheetId))
        return;
    if (dialog->dialog()->exec() != QDialog::Accepted)
        return;
    const ProjectContext& ctx = projectContext();
    kindmanagers::ManagedSheet& sheet = dialog->sheet();
    // The edited sheet may be the one that decides the element's current state, so that state is
    // worked out again.
    const QString state = recomputeElementState(ctx.connection(), *kind, sheet.base().elementId, ctx.defaultStateId());
    // Changing the two cells in place keeps the user's check marks, whereas a reload builds new
    // name cells that start checked.
    m_model->itemFromIndex(source)->setText(stateNote(sheet.stateId()));
    QStandardItem* current = m_model->item(source.row(), 1);
    current->setText(stateNote(state));
    current->setData(state, Qt::UserRole);
}

void showElementsInspectionsForm()
{
    execOverHost<ElementsInspectionsForm>();
}
