#include "measures/InspectedRowPage.h"

#include "core/ProjectContext.h"
#include "elements/ElementKinds.h"
#include "elements/SqlTransaction.h"
#include "measures/FieldNumber.h"
#include "measures/InspectedBlock.h"

#include <QMessageBox>

InspectedRowPage::Outcome InspectedRowPage::writeRow(const QString& elementTable, int elementId, const Change& change,
                                                     const Reports& reports,
                                                     const std::function<bool(PGconn*)>& alongside)
{
    const ShownElementFields& now = change.now;
    PGconn* conn = projectContext().connection();
    ElementRecord changed = record;
    if (now.name != record.attributes.value(QStringLiteral("name"))) {
        // The stored name (a passport may have renamed the element) is the element's own, not a taken one.
        QString error;
        if (now.name != m_read.name
            && !nameFreeFor(this, QStringLiteral("select element_name from ") + elementTable + QStringLiteral(" "),
                            now.name, &error)) {
            if (!error.isEmpty())
                reports.nameUnchecked(error);
            return Outcome::Refused;
        }
        changed.setAttribute(QStringLiteral("name"), now.name);
    }
    changed.x = change.x.value;
    changed.y = change.y.value;
    changed.z = change.z.value;
    changed.setState(now.stateId);

    SqlTransaction transaction(conn);
    ElementFieldChanges changes;
    addShownFieldChanges(&changes, m_read, now, change.x, change.y, change.z, change.h);
    for (const ElementField& field : change.extra)
        changes.set(field.column, field.value);
    const ElementFieldsWrite write =
        writeElementFields(conn, elementTable, elementId, m_version, m_read.name, changes.fields());
    if (!write.written()) {
        transaction.rollback();
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile) {
            reports.refused(write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.row.error());
            return Outcome::Refused;
        }
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        return Outcome::ChangedMeanwhile;
    }
    changed.rowVersion = write.version;
    if (alongside && !alongside(conn))
        return Outcome::Refused;
    const QString ownCode =
        changed.kind >= 0 && changed.kind < ElementKindCount ? QString::fromWCharArray(kindCodes[changed.kind]) : QString();
    NcDbObjectId newBlock;
    if (!redrawInspectedElement(blockId, changed, now.typeId, ownCode, elementId, &newBlock)) {
        transaction.rollback();
        reports.blockRefused();
        return Outcome::Refused;
    }
    if (!transaction.commit()) {
        reports.refused(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        return Outcome::Refused;
    }
    record = changed;
    blockId = newBlock;
    m_read = now;
    m_version = write.version;
    return Outcome::Written;
}
