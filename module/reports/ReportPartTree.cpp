/*
 * Shows the project tree in a combo's drop-down and keeps the part the user picked there. load
 * refills the model without changing the pick; takeCurrentItem copies the current item's data into
 * chosen, level and partId, from which partTable gives the table name.
 */
#include "reports/ReportPartTree.h"

#include "core/ProjectContext.h"
#include "palettes/TreeComboSelection.h"
#include "projects/ProjectTreeLoader.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

ReportPartTree::ReportPartTree(QComboBox* combo)
    : QObject(combo), m_combo(combo), m_model(new QStandardItemModel(this)), m_view(new QTreeView(combo))
{
    registerItemData();
    // Before the first pick the part is the position current at construction, which agrees with
    // the initial level 3.
    partId = projectContext().PositionID;
    m_view->setHeaderHidden(true);
    m_view->setItemsExpandable(false);
    m_view->setRootIsDecorated(false);
    m_combo->setView(m_view);
    m_combo->setMaxVisibleItems(30);
}

void ReportPartTree::load()
{
    // Refilling and selecting by name move the combo's index; blocked, they do not run a
    // currentIndexChanged handler, and the chosen part is kept.
    const QSignalBlocker blocker(m_combo);
    m_model->clear();
    const ProjectContext& ctx = projectContext();
    if (ctx.connection()) {
        appendProjectTreeItems(m_model->invisibleRootItem(), shownProjectTree(loadProjectTree(ctx.connection())),
                               [&](const ProjectTreeNode& n) {
                                   QStandardItem* item = projectTreeItem(n, ctx);
                                   item->setEditable(false);
                                   return item;
                               });
    }
    m_combo->setModel(m_model);
    // The user cannot expand items in this view, so the tree is opened again after each refill.
    m_view->expandAll();
    if (!ctx.PositionName.isEmpty())
        selectTreeComboItemByText(m_combo, ctx.PositionName);
}

void ReportPartTree::takeCurrentItem()
{
    // The combo's data is that of its current item wherever it sits in the tree.
    chosen = itemDataFrom(m_combo->currentData(kItemDataRole));
    level = chosen.level;
    // With no current item the data is an invalid QVariant and the id becomes 0.
    partId = m_combo->currentData(kItemIdRole).toInt();
}

QString ReportPartTree::partTable() const
{
    return tableOfLevel(level);
}

QString ReportPartTree::tableOfLevel(int level)
{
    switch (level) {
    case 0: return QStringLiteral("projects");
    case 1: return QStringLiteral("objects");
    case 2: return QStringLiteral("subobjects");
    case 3: return QStringLiteral("positions");
    default: return QString();
    }
}
