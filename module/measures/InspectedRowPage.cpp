/*
 * Loads an element's row into an inspector page and writes the edited row and its block together.
 * Loading remembers the stored values and the row version; writing compares the page against them,
 * sends the changed fields, redraws the block and commits last. The page's own copies of the
 * record, block reference and stored values move forward only after the commit, so showStoredRow
 * has to succeed before writeRow has anything sound to compare with.
 */
#include "measures/InspectedRowPage.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementKinds.h"
#include "elements/SqlTransaction.h"
#include "measures/FieldNumber.h"
#include "measures/InspectedBlock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

static QString inspectedRowNumberText(double value)
{
    return fieldNumberText(value, 3);
}

void InspectedRowPage::setupRow(const RowFields& fields, const QString& typesTable, QAbstractButton* apply)
{
    m_fields = fields;
    m_lists.keep(this, readInspectorCombos(fields.state, fields.type, fields.position, typesTable));
    // applyChanges is virtual, so the button runs the concrete page's version.
    connect(apply, &QAbstractButton::clicked, this, [this] { applyChanges(); });
}

ShownElementFields InspectedRowPage::rowAsLeft() const
{
    // With nothing selected, currentData() is an invalid QVariant: type and state become empty
    // texts and the position becomes 0, not -1.
    return {m_fields.type->currentData().toString(), m_fields.name->text().trimmed(),
            m_fields.state->currentData().toString(), m_fields.position->currentData().toInt()};
}

static void selectInspectedRowItem(QComboBox* combo, const QVariant& data)
{
    // findData answers -1 for a value not in the list, which clears the selection instead of
    // leaving the previous element's item showing.
    combo->setCurrentIndex(combo->findData(data));
}

bool InspectedRowPage::keepRowRead(const QString& what, const RowsRead<ReadDone>& read)
{
    // Starts a fresh record for each read, so an earlier refusal does not outlast a later
    // successful one.
    m_row = FormRowsRead(what);
    setEntryFieldsEnabled(this, read.ok());
    return m_row.keep(this, read);
}

bool InspectedRowPage::rowRefusedSaying()
{
    return m_row.refusedSaying(this);
}

bool InspectedRowPage::showStoredRow(const QString& what, const QString& elementTable, int elementId,
                                     void (*select)(QComboBox*, const QVariant&))
{
    if (!select)
        select = selectInspectedRowItem;
    const RowFields& fields = m_fields;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
                                          QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h, "
                                                         "row_version from ") + sql::identifier(conn, elementTable) +
                                              QStringLiteral(" where element_id=$1"),
                                          {elementId});
    // Both checks come before any assignment, so m_elementId and m_read keep their former values
    // when there is no row to show.
    if (!keepRowRead(what, rowsReadOf(conn, r)) || r.rows() < 1)
        return false;
    m_elementId = elementId;
    fields.id->setText(QString::number(elementId));
    select(fields.type, r.text(0, 0));
    select(fields.state, r.text(0, 2));
    select(fields.position, r.toInt(0, 3));
    // A coordinate not stored (NULL) shows empty and, left so, stays unstored.
    m_read.read(r, 0);
    // Handed back to writeElementFields on saving, which is how a change made meanwhile by another
    // user is noticed.
    m_read.version = r.text(0, 8).toLongLong();
    fields.name->setText(m_read.name);
    fields.x->setText(inspectedRowNumberText(m_read.x));
    fields.y->setText(inspectedRowNumberText(m_read.y));
    fields.z->setText(inspectedRowNumberText(m_read.z));
    if (fields.h)
        fields.h->setText(inspectedRowNumberText(m_read.h));
    return true;
}

bool InspectedRowPage::readShownNumber(const QLineEdit* field, double stored, FieldNumber* value)
{
    // Formats the stored value exactly as showStoredRow did, so untouched text is recognised:
    // 1.23456 shows as 1.235 and, left alone, is still read as 1.23456 without losing digits.
    return readFieldNumberOrWarn(this, field, inspectedRowNumberText(stored), stored, value);
}

InspectedRowPage::Outcome InspectedRowPage::writeRow(const QString& elementTable, int elementId, const Change& change,
                                                     const Reports& reports,
                                                     const std::function<bool(PGconn*)>& alongside)
{
    if (rowRefusedSaying() || m_lists.refusedSaying(this))
        return Outcome::Refused;
    const ShownElementFields& now = change.now;
    PGconn* conn = projectContext().connection();
    // Edits go to a copy, so a refusal at any later step leaves `record` as it was.
    ElementRecord changed = record;
    if (now.name != record.attributes.value(QStringLiteral("name"))) {
        // The stored name (a passport may have renamed the element) is the element's own, not a taken one.
        if (now.name != m_read.name) {
            const RowsRead<bool> free =
                readNameFree(this, QStringLiteral("select element_name from ") + elementTable + QStringLiteral(" "),
                             now.name);
            if (!free)
                reports.nameUnchecked(free.why());
            if (!free || !*free)
                return Outcome::Refused;
        }
        changed.setAttribute(QStringLiteral("name"), now.name);
    }
    placeAsLeft(&changed, blockId, change.x, change.y, change.z);
    changed.setState(now.stateId);

    SqlTransaction transaction(conn);
    ElementFieldChanges changes;
    addShownFieldChanges(&changes, m_read, now, change.x, change.y, change.z, change.h);
    for (const ElementField& field : change.extra)
        changes.set(field.column, field.value);
    const ElementFieldsWrite write =
        writeElementFields(conn, ElementKey{elementTable, elementId}, m_read.version, m_read.name, changes.fields());
    if (!write.written()) {
        // Rolled back before any message, so the transaction does not stay open while the user
        // reads the box.
        transaction.rollback();
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile) {
            reports.refused(write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.refusal());
            return Outcome::Refused;
        }
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        return Outcome::ChangedMeanwhile;
    }
    changed.rowVersion = write.version;
    if (alongside && !alongside(conn))
        return Outcome::Refused;
    // The range check keeps the index inside kindCodes; a kind outside it gets an empty code.
    const QString ownCode =
        changed.kind >= 0 && changed.kind < ElementKindCount ? QString::fromWCharArray(kindCodes[changed.kind]) : QString();
    NcDbObjectId newBlock;
    // The drawing comes after the database writes, so a refused row never touches the block, while
    // a refused block can still take the row back.
    if (!redrawInspectedElement(blockId, changed, now.typeId, ownCode, elementId, &newBlock)) {
        transaction.rollback();
        reports.blockRefused();
        return Outcome::Refused;
    }
    if (!transaction.commit()) {
        reports.refused(transaction.refusal().words);
        return Outcome::Refused;
    }
    record = changed;
    blockId = newBlock;
    // Takes the new version along with the values; with the old one, the next Apply from this page
    // would look like another user's change.
    m_read.keepWritten(now, change.x, change.y, change.z, change.h, write.version);
    return Outcome::Written;
}
