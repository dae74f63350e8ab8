/*
 * Guards writes from an inspector page by comparing what the page was made for with what is open
 * now. markPageProject stores the project's identity on the page as a dynamic property; the
 * refusal check later compares it, then checks the block, and inspectedElementWritable turns a
 * refusal into a warning box.
 */
#include "elements/InspectedElement.h"

#include "core/ProjectContext.h"
#include "elements/ElementRecord.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QMessageBox>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kProjectProperty = "velkaProject";

// The open project: its server, database and project row.
QString openProject()
{
    const ProjectContext& ctx = projectContext();
    return QStringList{ctx.SQLHost, ctx.SQLPort, ctx.SQLDatabase, QString::number(ctx.ProjectID)}.join(QLatin1Char('\n'));
}

} // namespace

void markPageProject(QWidget* page)
{
    if (page)
        page->setProperty(kProjectProperty, openProject());
}

QString inspectedElementRefusal(const QWidget* page, const NcDbObjectId& blockId, const ElementKey& element)
{
    NcDbDatabase* working = ncdbHostApplicationServices()->workingDatabase();
    if (!working)
        return QStringLiteral("Отсутствует открытый чертеж.");
    const QVariant project = page ? page->property(kProjectProperty) : QVariant();
    // A page that was never marked has no valid property, so the project comparison is passed over
    // and the block check alone decides.
    if (project.isValid() && project.toString() != openProject())
        return QStringLiteral("Элемент относится к другому проекту: выберите его в чертеже заново");
    // The id is tested before the record is read from the block. The colour map is empty because
    // only the key is compared.
    const bool inDrawing = blockId.isValid() && !blockId.isErased() && blockId.database() == working
        && ElementRecord::fromBlockReference(blockId, QMap<QString, int>()).key() == element;
    if (!inDrawing)
        return QStringLiteral("Элемент не найден в открытом чертеже: выберите его в чертеже заново");
    return QString();
}

bool inspectedElementWritable(QWidget* page, const NcDbObjectId& blockId, const ElementKey& element)
{
    const QString refusal = inspectedElementRefusal(page, blockId, element);
    if (refusal.isEmpty())
        return true;
    QMessageBox::warning(page, QStringLiteral("Внимание"), refusal);
    return false;
}
