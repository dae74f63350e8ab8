// The actions of the project explorer tree that reach beyond the tree: the
// current position, drawing a part of the project, a position's drawing.
#include "palettes/ProjectExplorerWidget.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectChoices.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementSyncFilter.h"
#include "elements/GeometryDrawFilterForm.h"
#include "elements/SyncDbToDrawing.h"
#include "projects/PositionGeometry.h"

#include "nrxdbgate/NcApDocManager.h"

#include <QMessageBox>
#include <QStandardItemModel>

// Moves the underline that marks the current position in the tree. With position 5 current and 8
// selected, row 5 loses its underline and row 8 gains it, but only after the context has accepted
// 8.
void ProjectExplorerWidget::makeCurrentPosition()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const ItemData data = itemDataFrom(item->data(kItemDataRole));
    ProjectContext& ctx = projectContext();
    // Read before the switch, which replaces it; both the failure message and the search for the
    // old row need it.
    const int previous = ctx.PositionID;
    // A switch that fails says why itself and leaves the previous position current.
    if (!ctx.setCurrentPosition(data.id)) {
        hostPrint(QStringLiteral("Текущая позиция не изменена: ID=%1").arg(previous));
        return;
    }
    // Searched in the model, not the view: the old row may be filtered out.
    if (QStandardItem* old = findItem(m_model->invisibleRootItem(), ItemData{previous, 3, 0})) {
        QFont font = old->font();
        font.setUnderline(false);
        old->setFont(font);
    }
    // Read only after the old row was cleared: if the current position is chosen again, both are
    // the same row, and it ends up underlined.
    QFont font = item->font();
    font.setUnderline(true);
    item->setFont(font);
    hostPrint(QStringLiteral("Установлена текущая позиция ID: %1 '%2'").arg(QString::number(data.id), item->text()));
    keepProjectChoices();
}

void ProjectExplorerWidget::drawScopeElements()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const ItemData data = itemDataFrom(item->data(kItemDataRole));
    ElementSyncFilter filter(this);
    if (filter.exec() != QDialog::Accepted)
        return;
    // Comes after the dialog, so cancelling the filter does not leave a new empty drawing behind.
    if (!ncDocManagerPtr()->curDocument())
        newDrawingFromTemplate();
    // The id is passed with its level, as the selected row may be a position or a whole branch
    // above it.
    syncDbToDrawing(data.id, data.level, filter.mask());
}

void ProjectExplorerWidget::showPositionDrawing()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const int id = itemDataFrom(item->data(kItemDataRole)).id;
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select file_id from positions_files  where position_id=%1").arg(id));
    // A failed query and a position without file rows end here alike, before anything is exported.
    if (!r.tuplesOk() || r.rows() == 0) {
        QMessageBox::information(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Для данной позиции еще не загружены файлы"));
        return;
    }
    QString path;
    // The order matters: the export fills in the path that the second call opens, and a failure of
    // either stops before a drawing is marked.
    if (!exportPositionDrawingFile(id, path) || !openDrawingDocument(path))
        return;
    // The opened drawing is looked up by its path and given the position's id as a custom
    // property, tying the document to that position.
    if (NcApDocument* doc = findOpenDocument(path))
        setDocumentCustomProperty(doc, QStringLiteral("position_id"), QString::number(id));
}

void ProjectExplorerWidget::drawScopeGeometry()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    // Unlike drawScopeElements, this needs a drawing that is already open, and says so before
    // asking for the filter.
    if (!ncDocManagerPtr()->curDocument()) {
        hostPrint(QStringLiteral("Нет активного документа"));
        return;
    }
    GeometryDrawFilterForm filter(this);
    if (filter.exec() != QDialog::Accepted)
        return;
    QList<int> positions;
    // Turns the selected row into a list of position ids; an empty list draws nothing. The same
    // three filter choices apply to each position.
    positionsOfScope(itemDataFrom(item->data(kItemDataRole)), positions);
    for (int id : positions)
        drawPositionGeometry(id, filter.drawDeformationProfiles(), filter.drawTermalProfiles(), filter.drawContours());
}
