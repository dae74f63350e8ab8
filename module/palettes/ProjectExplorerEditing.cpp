// The editing operations of the project explorer tree: each writes its
// change at once and changes the tree in place to match.
#include "palettes/ProjectExplorerWidget.h"
#include "ui_ProjectExplorerWidget.h"

#include "core/DialogButtons.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectTreeProxyFilterModel.h"
#include "palettes/ProjectTreeStatements.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>

namespace {

// The small dialogs of the tree: a field on the first row, a spacer and two
// buttons on the second.
QGridLayout* buildSmallDialog(QDialog& dialog, const QString& title, QWidget* field, const QString& okText)
{
    dialog.setWindowTitle(title);
    dialog.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dialog.setMinimumSize(300, 50);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(field, 0, 0, 1, 3);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    const DialogButtons buttons = addDialogButtons(dialog, layout, okText, 1, 1);
    buttons.ok->setObjectName(QStringLiteral("okButton"));
    buttons.ok->setDefault(true);
    buttons.cancel->setObjectName(QStringLiteral("cancelButton"));
    return layout;
}

} // namespace

void ProjectExplorerWidget::renameItem(QStandardItem* item)
{
    if (!item || item->column() != 0 || !item->data(kItemDataRole).isValid())
        return;
    const ItemData data = itemDataFrom(item->data(kItemDataRole));
    // An item change writes the name only when it is not the stored one (a
    // new underline writes nothing); the blank that stands for an empty name
    // is not a name.
    const bool shownBlank = item->text() == QLatin1String(" ") && item->data(kShownBlankRole).toBool();
    const QString name = shownBlank ? QString() : item->text();
    const QVariant stored = item->data(kStoredNameRole);
    if (stored.isValid() && stored.toString() == name)
        return;
    QString error;
    if (renameTreeRow(projectContext().connection(), data.level, data.id, name, &error)) {
        item->setData(name, kStoredNameRole);  // comes back here and stops above
        return;
    }
    // The change arrives inside the model's own notification: the tree is
    // rebuilt once that has returned.
    QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить изменения:\n%1").arg(error));
    QMetaObject::invokeMethod(this, &ProjectExplorerWidget::loadTree, Qt::QueuedConnection);
}

void ProjectExplorerWidget::showRenameDialog()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    QDialog dialog(this);
    auto* name = new QLineEdit(item->text(), &dialog);
    name->setObjectName(QStringLiteral("nameEdit"));
    buildSmallDialog(dialog, QStringLiteral("Имя"), name, QStringLiteral("OK"));
    if (dialog.exec() == QDialog::Accepted)
        item->setText(name->text());
}

void ProjectExplorerWidget::createChild()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    ui->ProjectTreeView->expand(m_filterModel->mapFromSource(item->index()));
    const ItemData parent = itemDataFrom(item->data(kItemDataRole));
    NewTreeChild child;
    if (!insertTreeChild(projectContext().connection(), parent, &child))
        return;
    auto* created = new QStandardItem(child.text);
    created->setData(child.text, kStoredNameRole);
    created->setData(child.data.id, kItemIdRole);
    created->setData(QVariant::fromValue(child.data), kItemDataRole);
    item->appendRow(created);
}

void ProjectExplorerWidget::deleteItem()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const ItemData data = itemDataFrom(item->data(kItemDataRole));
    const QString name = item->text();
    if (QMessageBox::question(this, QStringLiteral("Удаление объектов"), QStringLiteral("Удалить ") + name + QStringLiteral("?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    PGconn* conn = projectContext().connection();
    switch (data.level) {
    case 1:
    case 2:
        if (!deleteTreeRow(conn, data.level, data.id)) {
            QMessageBox::information(this, QStringLiteral("Ошибка"),
                                     QStringLiteral("Удаление невозможно \n \"") + name
                                         + QStringLiteral("\" содержит вложенные объекты"));
            return;
        }
        break;
    case 3: {
        // The question names what goes with the position: its elements, their
        // measurements and inspection sheets.
        const PositionContents contents = positionContents(conn, data.id);
        const bool hasElements = contents.read ? contents.elements > 0 : positionHasElements(conn, data.id);
        if (hasElements
            && QMessageBox::question(this, QStringLiteral("Внимание"),
                                     QStringLiteral("Позиция содержит элементы мониторинга \n Удалить их?") +
                                         (contents.read ? QStringLiteral("\n\nБудут удалены элементы: %1.")
                                                              .arg(positionContentsText(contents))
                                                        : QString()),
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        QString error;
        if (!deleteTreeRow(conn, data.level, data.id, &error)) {
            QMessageBox::warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Позиция \"%1\" не удалена:\n%2").arg(name, error));
            return;
        }
        hostPrint(hasElements && contents.read
                      ? QStringLiteral("\nПозиция %1 удалена вместе с элементами: %2\n").arg(name, positionContentsText(contents))
                      : QStringLiteral("\nПозиция %1 удалена\n").arg(name));
        ProjectContext& ctx = projectContext();
        if (ctx.PositionID == data.id) {
            // Nothing may be written into a position that is gone: the
            // project has no current position until the user chooses one.
            ctx.setCurrentPosition(-1);
            ctx.PositionID = -1;
            ctx.PositionDrawingPath.clear();
            hostPrint(QStringLiteral("Удалена текущая позиция проекта: текущая позиция не установлена. Выберите "
                                     "позицию в обозревателе проекта (\"Установить текущей\").\n"));
            item->parent()->removeRow(item->row());
            QMetaObject::invokeMethod(this, [] { refreshAllPalettes(); }, Qt::QueuedConnection);
            return;
        }
        break;
    }
    default:
        return;  // projects are not deleted here
    }
    item->parent()->removeRow(item->row());
}

void ProjectExplorerWidget::moveToParent()
{
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const ItemData data = itemDataFrom(item->data(kItemDataRole));
    QDialog dialog(this);
    auto* parents = new QComboBox(&dialog);
    parents->setObjectName(QStringLiteral("parentCombo"));
    for (const TreeParentChoice& choice : possibleTreeParents(projectContext().connection(), data.level))
        parents->addItem(choice.name, QVariant::fromValue(choice.data));
    buildSmallDialog(dialog, QStringLiteral("Переместить в "), parents, QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted || parents->currentIndex() < 0)
        return;
    // A parent that is not in the tree would leave the screen and the
    // database apart: nothing is moved then.
    const ItemData target = itemDataFrom(parents->currentData());
    QStandardItem* newParent = findItem(m_model->invisibleRootItem(), target);
    if (!newParent || !item->parent())
        return;
    QString error;
    if (!moveTreeRow(projectContext().connection(), data.level, data.id, target.id, &error)) {
        reportUnsavedChange(error);
        return;
    }
    newParent->appendRow(item->parent()->takeRow(item->row()));
    ui->ProjectTreeView->expand(m_filterModel->mapFromSource(newParent->index()));
}

void ProjectExplorerWidget::moveUp()
{
    moveBy(-1);
}

void ProjectExplorerWidget::moveDown()
{
    moveBy(1);
}

void ProjectExplorerWidget::moveBy(int step)
{
    QTreeView* view = ui->ProjectTreeView;
    QModelIndex shown = view->currentIndex();
    if (!shown.isValid())
        return;
    shown = shown.sibling(shown.row(), 0);
    const QModelIndex neighbour = step < 0 ? view->indexAbove(shown) : view->indexBelow(shown);
    if (!neighbour.isValid())
        return;
    QStandardItem* moved = m_model->itemFromIndex(m_filterModel->mapToSource(shown));
    QStandardItem* other = m_model->itemFromIndex(m_filterModel->mapToSource(neighbour.sibling(neighbour.row(), 0)));
    if (!moved || !other)
        return;
    const ItemData x = itemDataFrom(moved->data(kItemDataRole));
    const ItemData a = itemDataFrom(other->data(kItemDataRole));
    // Only a sibling shown right beside the row (the row above a first child
    // is its parent); projects have no stored order.
    if (x.level != a.level || x.level == 0 || moved->parent() != other->parent())
        return;
    QString error;
    if (!swapTreeOrder(projectContext().connection(), x.level, x, a, &error)) {
        reportUnsavedChange(error);
        return;
    }
    // The two rows exchange their places, also when a filtered-out sibling
    // lies between them, so the screen shows the order just stored.
    QStandardItem* parent = moved->parent();
    const int movedRow = moved->row(), otherRow = other->row();
    QList<QList<QStandardItem*>> rows;
    while (parent->rowCount() > 0)
        rows << parent->takeRow(0);
    rows.swapItemsAt(movedRow, otherRow);
    for (const QList<QStandardItem*>& row : rows)
        parent->appendRow(row);
    view->setCurrentIndex(m_filterModel->mapFromSource(moved->index()));
    moved->setData(QVariant::fromValue(ItemData{x.id, x.level, a.appearence}), kItemDataRole);
    other->setData(QVariant::fromValue(ItemData{a.id, a.level, x.appearence}), kItemDataRole);
}
