/*
 * Checks the context menu of a measurement list and the lookup of the current row's measurement
 * id, using an in-memory model and no database.
 */
#include "measures/MeasureListActions.h"

#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(MeasureListActions, MenuAndCurrentRowId)
{
    QWidget owner;
    int edits = 0, removals = 0;
    QMenu* menu = makeMeasureListMenu(&owner, [&] { ++edits; }, [&] { ++removals; });
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Редактировать данные"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Удалить измерение"));
    // The uneven counts, two removals and one edit, make swapped callbacks fail the test.
    actions[2]->trigger();
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(removals, 2);

    QStandardItemModel model;
    for (int id : {17, 4}) {
        // Only the first column carries the id, so selecting the "x" cell of row 1 must still
        // yield 4.
        auto* item = new QStandardItem(QString::number(id));
        item->setData(id, Qt::UserRole);
        model.appendRow({item, new QStandardItem("x")});
    }
    // Without Qt::UserRole data this row gives -1, as having no current row does.
    model.appendRow(new QStandardItem("без id"));
    QTableView view;
    view.setModel(&model);
    EXPECT_EQ(currentRowMeasureId(&view, &model), -1);  // no current row
    view.setCurrentIndex(model.index(1, 1));             // any column of the row
    EXPECT_EQ(currentRowMeasureId(&view, &model), 4);
    view.setCurrentIndex(model.index(2, 0));
    EXPECT_EQ(currentRowMeasureId(&view, &model), -1);
}
