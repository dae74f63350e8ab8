/*
 * Checks a project tree whose positions carry count columns supplied apart from the items. The
 * tests build a small four-level tree, put a sort and filter proxy over it and read everything
 * through that proxy, as a view would. setCounts() gives the column titles and the numbers by
 * position id, and calling it with empty lists takes the columns away again. A second test expands
 * a real QTreeView to check which rows may have children.
 */
#include "palettes/ProjectTreeModel.h"
#include "projects/ItemData.h"

#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The id is stored twice, under its own role and inside ItemData together with the level, 0 for
// the project down to 3 for a position. The caller owns the item until appendRow() hands it to a
// parent or the model.
QStandardItem* node(const QString& text, int id, int level)
{
    auto* item = new QStandardItem(text);
    item->setData(id, kItemIdRole);
    item->setData(QVariant::fromValue(ItemData{id, level, 1}), kItemDataRole);
    return item;
}

// Проект > Объект > Подобъект > Поз.7 (counted), Поз.8 (not in the table).
struct SmallTree
{
    // Declared before the proxy, so the proxy is destroyed first and never outlives its source.
    ProjectTreeModel model;
    QSortFilterProxyModel shown;
    QStandardItem* subobject = nullptr;
    SmallTree()
    {
        auto* project = node(QStringLiteral("Проект"), 1, 0);
        // The object and the subobject share id 7 with the counted position, so a lookup by id
        // alone, without the level, would wrongly give them counts.
        auto* object = node(QStringLiteral("Объект"), 7, 1);
        subobject = node(QStringLiteral("Подобъект"), 7, 2);
        subobject->appendRow(node(QStringLiteral("Поз.7"), 7, 3));
        subobject->appendRow(node(QStringLiteral("Поз.8"), 8, 3));
        object->appendRow(subobject);
        project->appendRow(object);
        model.appendRow(project);
        shown.setSourceModel(&model);
    }
    // Searches the names in all levels from the first top row down and returns the first exact
    // match. With no match the result is an invalid index.
    QModelIndex shownIndex(const QString& text) const
    {
        return shown.match(shown.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
};

} // namespace

// Only positions in the table show counts, as the view reads them through a
// proxy; ids of other levels equal to a counted position's show nothing.
TEST(ProjectTreeModel, CountCellsOfPositionsInTheTableOnly)
{
    SmallTree tree;
    // The first title belongs to the name column, the others to the counts. For id 7 the zero in
    // column 1 is shown as "-" and the 12 in column 2 as "12".
    tree.model.setCounts({"Наименование", "ДМ", "РП"}, {{7, {0, 12}}});
    EXPECT_EQ(tree.shown.columnCount(tree.shownIndex("Подобъект")), 3);
    const struct
    {
        const char* row;
        int column;
        QVariant text;
        bool selectable;
    } cases[] = {{"Поз.7", 1, "-", false},     {"Поз.7", 2, "12", false}, {"Поз.8", 1, QVariant(), true},
                 {"Подобъект", 1, QVariant(), true}, {"Объект", 2, QVariant(), true}};
    for (const auto& c : cases) {
        const QModelIndex name = tree.shownIndex(QString::fromUtf8(c.row));
        const QModelIndex cell = name.sibling(name.row(), c.column);
        ASSERT_TRUE(cell.isValid()) << c.row << c.column;
        EXPECT_EQ(cell.data(), c.text) << c.row << c.column;
        EXPECT_EQ(bool(cell.flags() & Qt::ItemIsSelectable), c.selectable) << c.row << c.column;
        // Count cells can be neither selected nor edited, while blank cells keep the usual item
        // flags, so one expected value serves both checks.
        EXPECT_EQ(bool(cell.flags() & Qt::ItemIsEditable), c.selectable) << c.row << c.column;
        EXPECT_EQ(cell.data(Qt::TextAlignmentRole).isValid(), !c.selectable) << c.row << c.column;
        // Cells of one row must report the same parent as the name, since views and proxies find a
        // row through it.
        EXPECT_EQ(cell.parent(), name.parent()) << c.row << c.column;
    }

    // Without titles the names alone, the items untouched.
    tree.model.setCounts({}, {});
    EXPECT_EQ(tree.shown.columnCount(tree.shownIndex("Подобъект")), 1);
    EXPECT_EQ(tree.model.columnCount(), 1);
    EXPECT_FALSE(tree.shownIndex("Поз.7").sibling(0, 1).isValid());
    EXPECT_EQ(tree.subobject->rowCount(), 2);
}

// A view expanding the whole tree opens every row above the positions and
// keeps nothing for the positions themselves.
TEST(ProjectTreeModel, PositionsNeverHaveChildren)
{
    // Declared before the view, so the view is destroyed while its model still exists.
    SmallTree tree;
    QTreeView view;
    view.setModel(&tree.shown);
    view.expandAll();
    for (const char* row : {"Проект", "Объект", "Подобъект"}) {
        EXPECT_FALSE(tree.shownIndex(QString::fromUtf8(row)).flags() & Qt::ItemNeverHasChildren) << row;
        EXPECT_TRUE(view.isExpanded(tree.shownIndex(QString::fromUtf8(row)))) << row;
    }
    for (const char* row : {"Поз.7", "Поз.8"}) {
        EXPECT_TRUE(tree.shownIndex(QString::fromUtf8(row)).flags() & Qt::ItemNeverHasChildren) << row;
        EXPECT_FALSE(view.isExpanded(tree.shownIndex(QString::fromUtf8(row)))) << row;
    }
}
