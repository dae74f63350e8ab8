/*
 * Shows one element with its measurements and writes the edited fields to the database and then to
 * the drawing. setupPage has to run first, as it supplies the widgets and the model; loadElement
 * then fills the page and m_stored, the baseline applyChanges compares with. The row version
 * travels with that baseline, so a write can notice that the row has changed since it was read.
 * elementRecord and blockId stand for the drawing's side and are changed only after the row is
 * written.
 */
#include "measures/ElementInspectorPage.h"

#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementFieldsWrite.h"
#include "hostqt/qwinwidget.h"
#include "measures/ElementPassportDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureEditDialog.h"
#include "measures/MeasureRows.h"
#include "measures/FieldNumber.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/mainwnd.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>

// Derives the table names and queries from the code: "abc" gives abc_elements, abc_types and
// abc_meas. The title, the message texts and measKey are not set here.
InspectorPageKind inspectorTablesOf(const QString& code, ElementFamily family)
{
    InspectorPageKind kind;
    const QString elements = code + QStringLiteral("_elements");
    kind.elementTable = elements;
    kind.typesTable = code + QStringLiteral("_types");
    kind.measTable = code + QStringLiteral("_meas");
    kind.family = family;
    // row_version has to stay the last column, where loadElement looks for it. Columns of a
    // special kind belong between h and row_version, from index 8 on.
    kind.loadQuery = QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h, row_version from ") + elements +
                     QStringLiteral(" where element_id=$1");
    // Here %1 is filled in by QString::arg, while the $1 of loadQuery is a server parameter.
    kind.measuresQuery =
        QStringLiteral("select meas_id from ") + kind.measTable + QStringLiteral(" where element_id=%1 order by date");
    kind.namesQuery = QStringLiteral("select element_name from ") + elements + QStringLiteral(" ");
    return kind;
}

ElementInspectorPage::ElementInspectorPage(const InspectorPageKind& kind, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
}

ElementInspectorPage::~ElementInspectorPage()
{
    // The page owns the measurement records that relistMeasures puts into m_records.
    qDeleteAll(m_records);
}

void ElementInspectorPage::setupPage(const InspectorPageWidgets& widgets)
{
    w = widgets;
    if (!m_kind.title.isEmpty())
        setWindowTitle(m_kind.title);
    // Lists the server refused are said once; nothing is written from them.
    m_lists.keep(this, readInspectorCombos(w.StateCombo, w.TypeCombo, w.PositionCombo, m_kind.typesTable));
    m_menu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
    m_model = new QStandardItemModel(this);
    setMeasuresTableHeader(w.MeasTable, m_model);
    // Nothing can be written before an element is loaded.
    w.ApplyBtn->setEnabled(false);
    connect(w.ApplyBtn, &QPushButton::clicked, this, &ElementInspectorPage::applyChanges);
    connect(w.MeasDetailBTN, &QPushButton::clicked, this, &ElementInspectorPage::openPassport);
    connect(w.MeasTable, &QWidget::customContextMenuRequested, this, &ElementInspectorPage::showMeasuresMenu);
}

// Returns false when the read is refused or no such element exists; in both cases the id and the
// texts shown are left as they were.
bool ElementInspectorPage::loadElement(int elementId)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn, m_kind.loadQuery, {elementId});
    // Refused, nothing of the element is left editable, and Apply says why again.
    const RowsRead<ReadDone> read = rowsReadOf(conn, r);
    setEntryFieldsEnabled(this, read.ok());
    if (!m_row.keep(this, read) || r.rows() < 1)
        return false;
    m_elementId = elementId;
    w.element_id->setText(QString::number(elementId));
    // A coordinate not stored (NULL) shows empty and, left so, stays unstored.
    m_stored.read(r, 0);
    // A value missing from the list gives index -1, a combo without a current item, and
    // applyChanges then keeps the stored value.
    w.TypeCombo->setCurrentIndex(w.TypeCombo->findData(m_stored.typeId));
    w.Name->setText(m_stored.name);
    w.StateCombo->setCurrentIndex(w.StateCombo->findData(m_stored.stateId));
    w.PositionCombo->setCurrentIndex(w.PositionCombo->findData(m_stored.positionId));
    // The shown texts are kept beside the stored numbers, so that applyChanges can pass on both
    // and an untouched field can be told from an edited one.
    m_shownX = fieldNumberText(m_stored.x, 3);
    m_shownY = fieldNumberText(m_stored.y, 3);
    m_shownZ = fieldNumberText(m_stored.z, 3);
    m_shownH = fieldNumberText(m_stored.h, 3);
    w.CoordX->setText(m_shownX);
    w.CoordY->setText(m_shownY);
    w.CoordZ->setText(m_shownZ);
    w.HeightGround->setText(m_shownH);
    // Reads from the end because extra columns shift the version. The plain query has 9 columns,
    // which puts it at index 8; two extra columns would put it at 10.
    m_stored.version = r.text(0, r.columns() - 1).toLongLong();
    showExtraColumns(r, 8);
    w.ApplyBtn->setEnabled(true);
    loadMeasures();
    return true;
}

bool ElementInspectorPage::loadMeasures()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, m_kind.measuresQuery.arg(m_elementId));
    const RowsRead<ReadDone> listed = relistMeasures(
        conn, r, m_kind.elementTable, false, [this](const MeasureLookupSet& lookups) { return makeMeasure(lookups); },
        m_model, &m_records);
    // Refused, the measurements shown stay as they were, and the page says why.
    if (!listed)
        sayFormReadRefused(this, QStringLiteral("Замеры элемента"), listed.why());
    return listed.ok();
}

void ElementInspectorPage::warn(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), text, QMessageBox::Ok);
}

// False means that the user has already been warned, so callers just return.
bool ElementInspectorPage::readNumber(QLineEdit* field, const QString& shown, double stored, FieldNumber& value)
{
    return readFieldNumberOrWarn(this, field, shown, stored, &value);
}

// Goes in a fixed order: check the input, prepare a changed copy of the record, write the row,
// then update the drawing and the baseline. A return before the row is written leaves
// elementRecord and the stored values untouched.
bool ElementInspectorPage::applyChanges()
{
    if (m_row.refusedSaying(this) || m_elementId == -1 || m_lists.refusedSaying(this)
        || !inspectedElementWritable(this, blockId, {m_kind.elementTable, m_elementId}))
        return false;
    // Everything is checked before the database or the drawing changes.
    FieldNumber x, y, z, h;
    // The chain stops at the first field that can't be read, so the user gets one warning at a
    // time.
    if (!readNumber(w.CoordX, m_shownX, m_stored.x, x) || !readNumber(w.CoordY, m_shownY, m_stored.y, y)
        || !readNumber(w.CoordZ, m_shownZ, m_stored.z, z)
        || !readNumber(w.HeightGround, m_shownH, m_stored.h, h))
        return false;
    ElementFieldChanges changes;
    if (!readExtraValues(&changes))
        return false;
    const QString name = w.Name->text().trimmed();
    // A combo without a current item stands for the loaded value.
    const QString typeId = w.TypeCombo->currentIndex() < 0 ? m_stored.typeId : w.TypeCombo->currentData().toString();
    const QString stateId =
        w.StateCombo->currentIndex() < 0 ? m_stored.stateId : w.StateCombo->currentData().toString();
    const int positionId =
        w.PositionCombo->currentIndex() < 0 ? m_stored.positionId : w.PositionCombo->currentData().toInt();

    const int newKind = kindIndexOfCode(typeId);
    // A copy, so that a later refusal leaves the page's own record as it is.
    ElementRecord record = elementRecord;
    const QString currentCode = kindCode(record.kind);
    const bool kindChange = typeId != currentCode;
    // changeKind is tried only when the type differs and the new kind is of this page's family; it
    // already alters the copy.
    if (typeId.isEmpty() || kindFamily(newKind) != m_kind.family || (kindChange && !record.changeKind(newKind))) {
        // The message names the type by its text in the list, or by its bare code when the list
        // lacks it.
        const int shown = w.TypeCombo->findData(typeId);
        warn(sql::fillPlaceholders(m_kind.typeRefused, {shown < 0 ? typeId : w.TypeCombo->itemText(shown)}));
        return false;
    }
    // A new kind means another block, so its definition and write access to the old block are
    // checked before the row is written. Otherwise the database could hold a kind that the drawing
    // can't follow.
    if (kindChange) {
        ensureElementBlockDefs();
        if (!hasBlockDefinition(record.blockName)) {
            hostPrint(QStringLiteral("\n Block %1 not found in current AcDbDatabase\n").arg(record.blockName));
            return false;
        }
        if (!blockId.isNull()) {
            // Opened only as a test; the pointer closes the block again at the end of this scope,
            // before it is replaced further down.
            NcDbObjectPointer<NcDbBlockReference> old(blockId, NcDb::kForWrite);
            if (!old) {
                warn(QStringLiteral("Блок элемента не может быть изменен"));
                return false;
            }
        }
    }
    // Compared with the name in the drawing, not the stored one. If the drawing says "A" while the
    // row and the field say "B", the check for a free name is skipped, yet the record still takes
    // "B".
    if (name != elementRecord.attributes.value(QStringLiteral("name"))) {
        // The stored name (a passport may have renamed the element) is the element's own, not a taken one.
        if (name != m_stored.name) {
            const RowsRead<bool> free = readNameFree(this, m_kind.namesQuery, name, m_kind.nameTaken);
            if (!free)
                warn(sql::fillPlaceholders(m_kind.nameCheckFailed, {free.why()}));
            // A refused check and a taken name both stop the write, but only the refusal is
            // reported here; the text for a taken name went into readNameFree.
            if (!free || !*free)
                return false;
        }
        record.setAttribute(QStringLiteral("name"), name);
    }
    placeAsLeft(&record, blockId, x, y, z);
    record.setState(stateId);

    const ShownElementFields now{typeId, name, stateId, positionId};
    addShownFieldChanges(&changes, m_stored, now, x, y, z, h);
    // The version from the last load or write goes along, which is what allows the outcome
    // ChangedMeanwhile.
    const ElementFieldsWrite write =
        writeElementFields(projectContext().connection(), ElementKey{m_kind.elementTable, m_elementId}, m_stored.version,
                           m_stored.name, changes.fields());
    if (!write.written()) {
        // NameTaken is handled here too, although the name was checked above: someone else may
        // have taken it in between.
        switch (write.outcome) {
        case ElementFieldsWrite::NameTaken: warn(sql::fillPlaceholders(m_kind.nameTaken, {name})); break;
        case ElementFieldsWrite::ChangedMeanwhile:
            // The page shows what is stored now, for the user to make the change again over it.
            warn(write.message);
            loadElement(m_elementId);
            break;
        default: warn(sql::fillPlaceholders(m_kind.updateFailed, {name, write.refusal()})); break;
        }
        return false;
    }
    // Without the new version the next Apply would send an outdated one.
    m_stored.version = write.version;
    record.rowVersion = write.version;
    // The row is written: now the drawing follows.
    elementRecord = record;
    if (!kindChange) {
        updateElementBlock(blockId, elementRecord);
    } else {
        replaceElementBlock(blockId, elementRecord);
        // The old id belongs to the replaced block, so the new block is looked up by its
        // element_id.
        blockId = findElementBlock(elementRecord.blockName, QStringLiteral("element_id"), QString::number(m_elementId));
    }
    // What was just written becomes the baseline for the next Apply.
    m_stored.keepWritten(now, x, y, z, h, write.version);
    keepExtraValues();
    if (m_kind.reshowWrittenNumbers) {
        w.CoordX->setText(fieldNumberText(m_stored.x, 3));
        w.CoordY->setText(fieldNumberText(m_stored.y, 3));
        w.CoordZ->setText(fieldNumberText(m_stored.z, 3));
        w.HeightGround->setText(fieldNumberText(m_stored.h, 3));
    }
    // Taken after the optional rewriting above, so that the baseline matches what the fields now
    // show, be it the formatted number or the user's own typing.
    m_shownX = w.CoordX->text();
    m_shownY = w.CoordY->text();
    m_shownZ = w.CoordZ->text();
    m_shownH = w.HeightGround->text();
    return true;
}

void ElementInspectorPage::openPassport()
{
    if (m_elementId == -1)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    // Declared after wrapper and therefore destroyed before it, so the dialog is gone by the time
    // the window it was made for goes.
    std::unique_ptr<ElementPassportDialog> passport(makePassport(&wrapper));
    passport->move(pos());
    passport->loadElement(m_elementId);
    wrapper.showCentered();
    passport->exec();
    // Runs however the passport was closed, as its result is not looked at.
    loadMeasures();
}

int ElementInspectorPage::currentMeasureId() const
{
    return currentRowMeasureId(w.MeasTable, m_model);
}

// An id of -1 means that no measurement is current. The list is read again only when the dialog
// reports success; deleteMeasure follows the same pattern.
void ElementInspectorPage::editMeasure()
{
    const int id = currentMeasureId();
    if (id == -1)
        return;
    if (runEditDialog(id))
        loadMeasures();
}

void ElementInspectorPage::deleteMeasure()
{
    const int id = currentMeasureId();
    if (id != -1 && deleteMeasureAfterQuestion(this, m_kind.measTable, m_kind.measKey, id))
        loadMeasures();
}

void ElementInspectorPage::showMeasuresMenu(const QPoint& pos)
{
    m_menu->exec(w.MeasTable->mapToGlobal(pos));
}
