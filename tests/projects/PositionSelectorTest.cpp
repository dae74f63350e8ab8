/*
 * Checks the item data kept in tree nodes and the widget that picks positions from the project
 * tree. The widget reads the tree while it is being constructed, through the connection held in
 * the shared project context, so the cases with a database build ProjectFixture first and the
 * widget after it. They then change check states or the view's selection and compare what
 * selectedPositions returns.
 */
#include "ProjectFixture.h"

#include "core/Sql.h"
#include "support/HostTranscript.h"

#include "projects/ItemData.h"
#include "projects/ReportPositionSelectorWidget.h"

#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Searches at every depth and takes the first match, so a label should occur once in the tree. The
// result is null when nothing matches, and callers that dereference it at once rely on the fixture
// having created that label.
QStandardItem* find(QStandardItemModel* m, const QString& text)
{
    const QList<QStandardItem*> items = m->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

TEST(ItemData, TravelsInVariantsAndReadsZerosOtherwise)
{
    // The lookup by name below works only for a type whose name is registered, hence this call
    // first.
    registerItemData();
    EXPECT_EQ(QMetaType::type("ItemData"), qMetaTypeId<ItemData>());
    const ItemData d = itemDataFrom(QVariant::fromValue(ItemData{7, 3, 2}));
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.level, 3);
    EXPECT_EQ(d.appearence, 2);
    for (const QVariant& other : {QVariant(), QVariant(5), QVariant(QStringLiteral("x"))}) {
        const ItemData z = itemDataFrom(other);
        EXPECT_EQ(z.id, 0);
        EXPECT_EQ(z.level, 0);
        EXPECT_EQ(z.appearence, 0);
    }
}

TEST(PositionSelector, WithoutConnectionStaysEmpty)
{
    // No fixture here: the shared context has no open connection, the state in which
    // ProjectFixture's destructor also leaves it for cases that run later.
    ReportPositionSelectorWidget w;
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_TRUE(w.selectedPositions().isEmpty());
}

// A level of the tree another user keeps locked whole beyond the bound (a
// maintenance of positions): no tree missing its positions is shown as the
// project's; the user reads why, naming who keeps the table.
TEST(PositionSelector, ATreeThatCannotBeReadIsNotShownAndIsSaid)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // The lock is released by this same thread only after the constructor returns, so the widget's
    // read has to give up by itself. The setting is in milliseconds and applies to the context's
    // session only.
    ASSERT_TRUE(sql::exec(f.ctx.Connection, QStringLiteral("SET lock_timeout = 200")).commandOk());
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN")).commandOk());
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("LOCK TABLE positions IN ACCESS EXCLUSIVE MODE")).commandOk());
    // Has to exist before the widget, because the refusal is reported during construction.
    HostTranscript out;
    ReportPositionSelectorWidget w;
    sql::exec(f.db.conn(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Дерево проекта не прочитано из базы данных: данные заняты дольше "
                                                   "допустимого ожидания: таблицу positions держит пользователь %1")
                                        .arg(f.db.srv().user)))
        << out.text().toStdString();
    EXPECT_EQ(out.text().count(QStringLiteral("Дерево проекта не прочитано")), 1) << out.text().toStdString();
}

TEST(PositionSelector, TreeCarriesItemDataAndTheCurrentPositionIsChecked)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.db.exec("insert into projects (project_id, name) overriding system value values (2, 'Второй');"
              "insert into objects (object_id, project_id, object, appearence) overriding system value values (20, 2, 'Объект В', 1);"
              "update objects set appearence = null where object_id = 20");
    // Set before the widget is built, since the current position is marked while the tree is
    // loaded.
    f.ctx.ObjectID = 10;
    f.ctx.SubobjectID = 100;
    f.ctx.PositionID = 1001;
    ReportPositionSelectorWidget w;
    QStandardItemModel* m = w.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->item(0)->text(), "Проект");
    EXPECT_EQ(m->item(1)->text(), "Второй");
    EXPECT_EQ(m->item(1)->child(0)->text(), "Объект В");
    // A NULL appearence reads as 0.
    EXPECT_EQ(itemDataFrom(m->item(1)->child(0)->data(kItemDataRole)).appearence, 0);

    QStandardItem* p2 = find(m, "П-2");
    ASSERT_NE(p2, nullptr);
    const ItemData d = itemDataFrom(p2->data(kItemDataRole));
    EXPECT_EQ(d.id, 1001);
    // Levels count from 0 at the project, so a position is at 3.
    EXPECT_EQ(d.level, 3);
    EXPECT_EQ(d.appearence, 2);
    EXPECT_EQ(p2->data(kItemIdRole).toInt(), 1001);
    // Underlining marks the current position and the object above it, while the check is on the
    // position alone.
    EXPECT_TRUE(p2->font().underline());
    EXPECT_TRUE(find(m, "Объект А")->font().underline());
    EXPECT_FALSE(find(m, "П-1")->font().underline());
    EXPECT_EQ(w.selectedPositions(), QList<int>{1001});
}

TEST(PositionSelector, CheckingPropagatesDownOnly)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    ReportPositionSelectorWidget w;
    QStandardItemModel* m = w.model();
    ASSERT_TRUE(w.selectedPositions().isEmpty());

    QStandardItem* sub = find(m, "Подобъект 1");
    sub->setCheckState(Qt::Checked);  // as a click does: the model reports the change
    EXPECT_EQ(w.selectedPositions(), (QList<int>{1000, 1001, 1002}));
    find(m, "П-2")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(sub->checkState(), Qt::Checked);
    EXPECT_EQ(w.selectedPositions(), (QList<int>{1000, 1002}));

    w.clearAll();
    EXPECT_TRUE(w.selectedPositions().isEmpty());
    w.selectAll();
    EXPECT_EQ(w.selectedPositions(), (QList<int>{1000, 1001, 1002, 1100}));
}

TEST(PositionSelector, InvertTogglesEveryItemOnItsOwn)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    ReportPositionSelectorWidget w;
    QStandardItemModel* m = w.model();
    find(m, "П-1")->setCheckState(Qt::Checked);
    find(m, "Объект Б")->setCheckState(Qt::Checked);  // checks its subobject and П-4 too
    // Before this call П-1, Объект Б, Подобъект 2 and П-4 are checked. Flipping each item once
    // leaves Проект, Объект А, Подобъект 1, П-2 and П-3, hence 1001 and 1002. The downward
    // propagation must not act meanwhile, or checking Проект would overwrite the items below it.
    w.invertSelection();
    EXPECT_EQ(w.selectedPositions(), (QList<int>{1001, 1002}));
    EXPECT_EQ(find(m, "Проект")->checkState(), Qt::Checked);
    EXPECT_EQ(find(m, "Объект А")->checkState(), Qt::Checked);
    EXPECT_EQ(find(m, "Объект Б")->checkState(), Qt::Unchecked);
    EXPECT_EQ(find(m, "Подобъект 2")->checkState(), Qt::Unchecked);
}

TEST(PositionSelector, SingleSelectionOfPositionsOnly)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    ReportPositionSelectorWidget w;
    w.multiSelect = false;
    w.positionsOnlySelectable = true;
    // The constructor has already built a tree with the default flags, so it is loaded again for
    // the new ones to reach the items.
    w.loadTree();
    QStandardItemModel* m = w.model();
    auto* view = w.findChild<QTreeView*>("ProjectTree");
    ASSERT_NE(view, nullptr);
    QStandardItem* sub = find(m, "Подобъект 2");
    EXPECT_FALSE(sub->isCheckable());
    EXPECT_FALSE(sub->isSelectable());
    w.selectAll();
    EXPECT_TRUE(w.selectedPositions().isEmpty());

    // In this mode the answer follows the view's selection instead of check states: a selected
    // subobject gives nothing, П-4 gives 1100.
    view->selectionModel()->select(sub->index(), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(w.selectedPositions().isEmpty());
    view->selectionModel()->select(find(m, "П-4")->index(), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(w.selectedPositions(), QList<int>{1100});
}
