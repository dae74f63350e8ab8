/*
 * Shows the project tree and reports which positions the user chose, by check marks or by a single
 * selection depending on multiSelect. loadTree builds the items, and each carries an ItemData
 * whose level decides how it is treated later. A change of one check mark reaches onItemChanged,
 * which copies the state to everything below; the three buttons apply their own rule from the
 * root. Both ways go through markTree, which silences the model so that the marks it sets don't
 * start further rounds. Nothing is stored apart from the items: selectedPositions reads the answer
 * from the tree when asked.
 */
#include "projects/ReportPositionSelectorWidget.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ItemData.h"
#include "projects/ProjectTreeLoader.h"
#include "ui_ReportPositionSelectorWidget.h"

#include <QStandardItemModel>

namespace {

enum Level { ProjectLevel = 0, ObjectLevel = 1, SubobjectLevel = 2, PositionLevel = 3 };

int levelOf(const QStandardItem* item)
{
    return itemDataFrom(item->data(kItemDataRole)).level;
}

// Gives every checkable item from item down its next state; below a
// position nothing changes.
void markSubtree(QStandardItem* item, const std::function<Qt::CheckState(Qt::CheckState)>& next)
{
    // The model's invisible root is not checkable, so a walk started there passes straight on to
    // the projects.
    if (item->isCheckable()) {
        item->setCheckState(next(item->checkState()));
        if (levelOf(item) == PositionLevel)
            return;
    }
    for (int r = 0; r < item->rowCount(); ++r)
        markSubtree(item->child(r, 0), next);
}

} // namespace

ReportPositionSelectorWidget::ReportPositionSelectorWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportPositionSelectorWidgetClass)
{
    registerItemData();
    ui->setupUi(this);
    m_model = new QStandardItemModel(ui->ProjectTree);
    ui->ProjectTree->setModel(m_model);
    ui->ProjectTree->setHeaderHidden(true);
    // The slot for itemChanged is connected further down, after this first load, so building the
    // tree can't trigger it.
    loadTree();
    connect(ui->SelectAllBtn, &QToolButton::clicked, this, &ReportPositionSelectorWidget::selectAll);
    connect(ui->ClearAllBtn, &QToolButton::clicked, this, &ReportPositionSelectorWidget::clearAll);
    connect(ui->InvertSelBtn, &QToolButton::clicked, this, &ReportPositionSelectorWidget::invertSelection);
    connect(m_model, &QStandardItemModel::itemChanged, this, &ReportPositionSelectorWidget::onItemChanged);
}

// Defined here, where the Ui class is complete, because the unique_ptr in the header sees only a
// forward declaration and could not delete it there.
ReportPositionSelectorWidget::~ReportPositionSelectorWidget() = default;

QStandardItem* ReportPositionSelectorWidget::makeItem(const QString& text, int id, int level, int appearence,
                                                      int currentId)
{
    auto* item = new QStandardItem(text);
    item->setData(id, kItemIdRole);
    item->setData(QVariant::fromValue(ItemData{id, level, appearence}), kItemDataRole);
    item->setEditable(false);
    item->setCheckable(multiSelect);
    if (multiSelect)
        item->setCheckState(Qt::Unchecked);
    item->setSelectable(level == PositionLevel || !positionsOnlySelectable);
    // Projects are left out since loadTree passes -1 as their current id. The open object,
    // subobject and position are underlined, but only the position starts checked, so the initial
    // answer is at most the position being worked on.
    if (level != ProjectLevel && id == currentId) {
        QFont font = item->font();
        font.setUnderline(true);
        item->setFont(font);
        if (level == PositionLevel && multiSelect)
            item->setCheckState(Qt::Checked);
    }
    return item;
}

void ReportPositionSelectorWidget::loadTree()
{
    ProjectContext& ctx = projectContext();
    // Without a connection the items already shown stay; the model is cleared only after this
    // test.
    if (!ctx.checkConnection())
        return;
    m_model->clear();
    appendProjectTreeItems(m_model->invisibleRootItem(), shownProjectTree(loadProjectTree(ctx.connection())),
                           [&](const ProjectTreeNode& n) {
                               const int currentId = n.level == ObjectLevel      ? ctx.ObjectID
                                                     : n.level == SubobjectLevel ? ctx.SubobjectID
                                                     : n.level == PositionLevel  ? ctx.PositionID
                                                                                 : -1;
                               return makeItem(n.text, n.id, n.level, n.appearence, currentId);
                           });
}

void ReportPositionSelectorWidget::repaintTree()
{
    ui->ProjectTree->viewport()->update();
}

void ReportPositionSelectorWidget::markTree(QStandardItem* from, const std::function<Qt::CheckState(Qt::CheckState)>& next)
{
    // Each setCheckState would otherwise emit itemChanged and call onItemChanged again for every
    // descendant. The former blocking state is put back rather than simply switched off. The view
    // misses these changes too, which is why a repaint follows.
    const bool was = m_model->blockSignals(true);
    markSubtree(from, next);
    m_model->blockSignals(was);
    repaintTree();
}

void ReportPositionSelectorWidget::selectAll()
{
    markTree(m_model->invisibleRootItem(), [](Qt::CheckState) { return Qt::Checked; });
}

void ReportPositionSelectorWidget::clearAll()
{
    markTree(m_model->invisibleRootItem(), [](Qt::CheckState) { return Qt::Unchecked; });
}

void ReportPositionSelectorWidget::invertSelection()
{
    // Each item flips on its own, whatever its parent shows, and a partially checked one becomes
    // checked.
    markTree(m_model->invisibleRootItem(),
             [](Qt::CheckState state) { return state == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void ReportPositionSelectorWidget::onItemChanged(QStandardItem* item)
{
    if (!item || !item->isCheckable())
        return;
    const Qt::CheckState state = item->checkState();
    // A partial mark says nothing definite about the items below, so it is not passed down.
    if (state == Qt::PartiallyChecked)
        return;
    markTree(item, [state](Qt::CheckState) { return state; });
}

void ReportPositionSelectorWidget::collectCheckedPositions(QStandardItem* item, QList<int>& out) const
{
    // Only the marks of positions count. An unchecked object doesn't stop the walk, so a position
    // checked below it is still found, and a checked object adds nothing itself.
    if (item->isCheckable() && levelOf(item) == PositionLevel) {
        if (item->checkState() == Qt::Checked)
            out.append(itemDataFrom(item->data(kItemDataRole)).id);
        return;
    }
    for (int r = 0; r < item->rowCount(); ++r)
        collectCheckedPositions(item->child(r, 0), out);
}

QList<int> ReportPositionSelectorWidget::selectedPositions() const
{
    QList<int> out;
    if (multiSelect) {
        collectCheckedPositions(m_model->invisibleRootItem(), out);
        return out;
    }
    const QModelIndexList selected = ui->ProjectTree->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return out;
    const ItemData data = itemDataFrom(selected.first().data(kItemDataRole));
    // A selected project, object or subobject gives an empty list, even when
    // positionsOnlySelectable is off.
    if (data.level == PositionLevel)
        out.append(data.id);
    return out;
}
