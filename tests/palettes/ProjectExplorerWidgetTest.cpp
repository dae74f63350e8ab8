/*
 * Drives ProjectExplorerWidget inside the test process and compares what the tree shows, what its
 * source model holds and what the database stores. The fixture seeds two projects and builds the
 * widget on the shared projectContext; tests then act through its buttons, its items or its
 * methods. The view reads through a filter, so shownIndex searches the filtered rows while item
 * searches the source model and also finds hidden ones. Dialog and menu answers are queued before
 * the action that opens the window and are used up in order. Tests that add or remove tree rows by
 * SQL call loadTree before they look for the change.
 */
#include "PalettesFixture.h"

#include "palettes/ProjectExplorerWidget.h"
#include "palettes/ProjectTreeProxyFilterModel.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"
#include "support/StatementCounter.h"

#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "projects/ContourClass.h"
#include "NrxDbGate.h"
#include "nrxdbgate/NcApDocManager.h"
#include "hostqt/iconlibrary.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {

// The fixture's tree plus a second project:
//   Проект > Объект > Подобъект > Поз.1 (current), Поз.2
//   Второй > Север > Склад > "" (empty name), Ангар
//          > "" (empty object) > Цех > Литейка
class ProjectExplorerTest : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp leaves only that function, so it has to be
        // tested here; otherwise the seeding would go on without a usable database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The rows carry explicit ids, so the sequences of objects and subobjects are moved to
        // 100; whatever the widget creates later starts at 101 and cannot collide with them.
        db().exec("insert into projects (project_id, name) overriding system value values (2, 'Второй');"
                  "insert into objects (object_id, project_id, object, appearence) overriding system value values "
                  " (2, 2, 'Север', 1), (3, 2, '', 2);"
                  "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
                  " values (2, 2, 'Склад', 1), (3, 3, 'Цех', 1);"
                  "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
                  " values (3, 2, '', 1), (4, 2, 'Ангар', 2), (5, 3, 'Литейка', 1);"
                  "select setval(pg_get_serial_sequence(t, c), 100) from (values ('objects', 'object_id'), "
                  " ('subobjects', 'subobject_id')) s(t, c);");
        // The current object and subobject are set before the widget is built, because the
        // constructor already fills the tree: many tests use it without calling loadTree.
        ProjectContext& ctx = projectContext();
        ctx.ObjectID = 1;
        ctx.SubobjectID = 1;
        widget = std::make_unique<ProjectExplorerWidget>();
    }
    void TearDown() override
    {
        // The widget goes first, while the connection and the context it works on still exist. The
        // dialog driver is shared by the whole process, so unused answers are dropped here; a
        // leftover one could hold a pointer to this fixture and answer a box of a later test.
        widget.reset();
        HostDialogDriver::instance().clearAnswers();
        HostDialogDriver::instance().clearMenuAnswers();
        ProjectContext& ctx = projectContext();
        ctx.ObjectID = ctx.SubobjectID = -1;
        PalettesDbTest::TearDown();
    }

    QTreeView* view() const { return widget->findChild<QTreeView*>(QStringLiteral("ProjectTreeView")); }
    QAbstractItemModel* shown() const { return view()->model(); }
    QModelIndex shownIndex(const QString& text) const
    {
        // The search starts at the first top-level row, descends into children and stops at one
        // hit, so of several rows with the same text the first in tree order is returned. No hit
        // gives an invalid index, through value(0) of an empty list.
        const QModelIndexList found = shown()->match(shown()->index(0, 0), Qt::DisplayRole, text, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    QStandardItem* item(const QString& text) const
    {
        // Searching the source model makes this independent of the filter: a row that is hidden in
        // the view is still found. The result is null when the name is absent, which tests use to
        // prove that a row has gone.
        const QModelIndexList found = widget->treeModel()->match(widget->treeModel()->index(0, 0), Qt::DisplayRole,
                                                                 text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : widget->treeModel()->itemFromIndex(found.first());
    }
    void makeCurrent(const QString& text)
    {
        const QModelIndex index = shownIndex(text);
        // The assertion leaves only this helper. The calling test goes on, with the failure
        // recorded and the selection as it was.
        ASSERT_TRUE(index.isValid()) << text.toStdString();
        view()->setCurrentIndex(index);
    }
    // Every shown name in tree order, children indented by two blanks.
    QStringList shownTree(const QModelIndex& parent = QModelIndex(), int depth = 0) const
    {
        QStringList lines;
        // Depth first: a row's line is followed by those of its whole subtree before the next
        // sibling. The depth is part of the text, so a row under the wrong parent changes the list
        // even when its name is right; an object at depth 1 gets two blanks, a position at depth 3
        // six.
        for (int row = 0; row < shown()->rowCount(parent); ++row) {
            const QModelIndex index = shown()->index(row, 0, parent);
            lines << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
            lines << shownTree(index, depth + 1);
        }
        return lines;
    }
    QStringList childNames(QStandardItem* parent) const
    {
        QStringList names;
        // A null parent gives an empty list, so the result of item can be passed in without a
        // check.
        for (int row = 0; parent && row < parent->rowCount(); ++row)
            names << parent->child(row)->text();
        return names;
    }
    void setFilter(const QString& text) { widget->findChild<QLineEdit*>(QStringLiteral("filter"))->setText(text); }
    QToolButton* button(const char* name) const { return widget->findChild<QToolButton*>(QString::fromLatin1(name)); }
    // Answers the next message box with the button and records title and text.
    void answerBox(QMessageBox::StandardButton button)
    {
        // The handler runs later, when the box opens, and therefore captures the button by value.
        // The text is recorded before the click, because the click ends the box. A window of
        // another kind fails the assertion and is not clicked.
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }

    std::unique_ptr<ProjectExplorerWidget> widget;
    // Entries have the form title|text, in the order the boxes appeared. Tests with several stages
    // clear the list between them.
    QStringList boxes;
};

} // namespace

TEST_F(ProjectExplorerTest, TreeInStoredOrderWithCurrentRowsUnderlined)
{
    db().exec("update positions set appearence = 3 where position_id = 1");  // Поз.1 after Поз.2
    widget->loadTree();
    // The nameless position shows as a single blank, not as nothing: its line has seven blanks,
    // six for the depth and one for the name. The nameless object stays truly empty, so its line
    // is just the two blanks of depth 1. Поз.1 comes after Поз.2 because its order number 3 is
    // greater than 2.
    EXPECT_EQ(shownTree(), (QStringList{"Проект", "  Объект", "    Подобъект", "      Поз.2", "      Поз.1", "Второй",
                                        "  Север", "    Склад", "       ", "      Ангар", "  ", "    Цех",
                                        "      Литейка"}));
    EXPECT_TRUE(item("Поз.1")->font().underline());
    EXPECT_TRUE(item("Объект")->font().underline());
    EXPECT_TRUE(item("Подобъект")->font().underline());
    EXPECT_FALSE(item("Поз.2")->font().underline());
    // The item carries its record along with its text. Levels count from the project at 0, so a
    // position is at 3, and the order number is the value just written by the update.
    const ItemData data = itemDataFrom(item("Поз.1")->data(kItemDataRole));
    EXPECT_EQ(data.id, 1);
    EXPECT_EQ(data.level, 3);
    EXPECT_EQ(data.appearence, 3);
    EXPECT_EQ(item("Поз.1")->data(kItemIdRole).toInt(), 1);
    EXPECT_TRUE(view()->isExpanded(shownIndex("Склад")));

    // Without a connection the old tree stays.
    db().exec("insert into objects (project_id, object) values (1, 'Позже')");
    // The connection is finished and its pointer set to null, so that nothing uses the freed
    // object; the changed port then makes a new connection fail. The object added just before must
    // stay out of the tree, which keeps its 13 rows. With the port restored, loadTree connects
    // again by itself and brings the new row.
    const QString keptPort = projectContext().SQLPort;
    PQfinish(projectContext().Connection);
    projectContext().Connection = nullptr;
    projectContext().SQLPort = QStringLiteral("1");
    widget->loadTree();
    EXPECT_EQ(shownTree().size(), 13);
    projectContext().SQLPort = keptPort;
    widget->loadTree();
    EXPECT_TRUE(shownIndex("Позже").isValid());
}

TEST_F(ProjectExplorerTest, FilterKeepsAncestorsOfMatches)
{
    struct Case
    {
        QString filter;
        QStringList tree;
    };
    const Case cases[] = {
        // Two letters in either case, with the ancestors of each match; "Цех"
        // and the nameless object stay above "Литейка".
        {"ЛИ", {"Второй", "  ", "    Цех", "      Литейка"}},
        {"оз", {"Проект", "  Объект", "    Подобъект", "      Поз.1", "      Поз.2"}},
        // A subobject whose name matches shows without its positions.
        {"склад", {"Второй", "  Север", "    Склад"}},
        {"нет такого", {}},
    };
    for (const Case& c : cases) {
        // The filter is replaced without being emptied in between, so each case also shows that
        // rows hidden by the previous text come back when they match.
        setFilter(c.filter);
        EXPECT_EQ(shownTree(), c.tree) << c.filter.toStdString();
    }
    // Back to empty: the blank position passes, the nameless object only
    // because its subobject does.
    setFilter(QString());
    EXPECT_EQ(shownTree().size(), 13);
    // With its only subobject gone, the nameless object has no child left to keep it visible.
    // Three rows disappear, Литейка, Цех and the nameless object, which takes the tree from 13
    // rows to 10.
    db().exec("delete from positions where position_id = 5; delete from subobjects where subobject_id = 3");
    widget->loadTree();
    EXPECT_EQ(shownTree(), (QStringList{"Проект", "  Объект", "    Подобъект", "      Поз.1", "      Поз.2", "Второй",
                                        "  Север", "    Склад", "       ", "      Ангар"}));
}

TEST_F(ProjectExplorerTest, CountsShowOnlyOnceTheViewHasRows)
{
    auto* stat = widget->findChild<QCheckBox*>(QStringLiteral("ShowStatCB"));
    // The fixture's positions_counts has rows from the start.
    stat->setChecked(true);
    EXPECT_TRUE(widget->statAvailable());
    EXPECT_FALSE(view()->header()->isHidden());
    QStringList labels;
    for (int c = 0; c < widget->treeModel()->columnCount(); ++c)
        labels << widget->treeModel()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(labels, (QStringList{"Наименование", "ДМ", "РП", "ТС", "ТСС", "ТСГ", "ГГС", "ИГС", "ДП", "ТП", "К"}));
    EXPECT_EQ(view()->columnWidth(0), 300);
    EXPECT_EQ(view()->columnWidth(5), 40);
    // The cells as the view reads them, through the filter.
    const QModelIndex position = shownIndex("Поз.1");
    QStringList counts;
    // Column 0 is the name, so the ten counts start at 1. The cells must be enabled but neither
    // editable nor selectable, so that they can't be renamed or chosen in place of the position
    // itself.
    for (int c = 1; c < 11; ++c) {
        const QModelIndex cell = position.sibling(position.row(), c);
        ASSERT_TRUE(cell.isValid());
        counts << cell.data().toString();
        EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(cell.flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(cell.flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // The 2 stands under ДМ and the 1 under ИГС; a kind without elements reads as a dash instead
    // of a zero.
    EXPECT_EQ(counts, (QStringList{"2", "-", "-", "-", "-", "-", "1", "-", "-", "-"}));
    // A standard item model keeps a column count for each parent, so a full header alone would not
    // prove that the rows below this subobject have cells.
    EXPECT_EQ(shown()->columnCount(shownIndex("Подобъект")), 11);
    const QModelIndex hangar = shownIndex("Ангар");
    EXPECT_EQ(hangar.sibling(hangar.row(), 1).data().toString(), "-");
    // Rows above positions have empty cells.
    const QModelIndex subobject = shownIndex("Подобъект");
    // An invalid value means no data at all, as opposed to the dash, which says that a position
    // was counted and had nothing.
    EXPECT_FALSE(subobject.sibling(subobject.row(), 1).data().isValid());

    // One statement reads the counts of every position.
    {
        // The counter lives only in this block, so it records just the statements of this one
        // loadTree. A query sent for each position would raise the sum to the number of positions.
        StatementCounter trace(projectContext().connection());
        widget->loadTree();
        int countStatements = 0;
        for (const std::string& sent : trace.statements())
            countStatements += sent.find("positions_counts") != std::string::npos;
        EXPECT_EQ(countStatements, 1);
    }
    stat->setChecked(false);
    EXPECT_TRUE(view()->header()->isHidden());
    EXPECT_EQ(shown()->columnCount(shownIndex("Подобъект")), 1);
    // Поз.1 is in row 0, so this asks for its own first count cell; unticking has to remove the
    // column and not only hide the header.
    EXPECT_FALSE(shownIndex("Поз.1").sibling(0, 1).isValid());
}

TEST_F(ProjectExplorerTest, TickingTheCountsReadsOnlyTheCountsAndKeepsTheTreeOpen)
{
    auto* stat = widget->findChild<QCheckBox*>(QStringLiteral("ShowStatCB"));
    const QStringList before = shownTree();
    // The box starts unticked, so both passes really change its state; setting the state it
    // already has would emit no signal. The loop ends with the box off, which lets the tick
    // further down be a change again.
    for (const bool on : {true, false}) {
        StatementCounter trace(projectContext().connection());
        stat->setChecked(on);
        // Besides the connection's probe, one statement: the counts.
        int countStatements = 0;
        for (const std::string& sent : trace.statements()) {
            const bool counts = sent.find("positions_counts") != std::string::npos;
            // Anything other than the counts or the probe fails here, so a reload of projects,
            // objects or positions would be noticed even if the tree looked the same afterwards.
            EXPECT_TRUE(counts || sent.find("\"SELECT 1\"") != std::string::npos) << sent;
            countStatements += counts;
        }
        // One statement is expected in both directions: unticking reads the counts as well.
        EXPECT_EQ(countStatements, 1) << on;
        EXPECT_EQ(shownTree(), before) << on;
        for (const char* parent : {"Проект", "Объект", "Подобъект", "Второй", "Север", "Склад", "Цех"})
            EXPECT_TRUE(view()->isExpanded(shownIndex(QString::fromUtf8(parent)))) << parent << on;
        EXPECT_EQ(view()->header()->isHidden(), !on);
    }
    // A position added after the tree was read gets its counts too: they are
    // read when the box is ticked.
    makeCurrent("Подобъект");
    // The row is created while the box is off, so its dash below can only come from the read that
    // ticking starts.
    button("create_btn")->click();
    stat->setChecked(true);
    const QModelIndex added = shownIndex("Новая позиция");
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(added.sibling(added.row(), 1).data().toString(), "-");
}

TEST_F(ProjectExplorerTest, CountsWaitForTheFirstRowsAndThenStay)
{
    // A database whose positions_counts never answered: no header, no cells.
    db().exec("alter view positions_counts rename to positions_counts_kept;"
              "create view positions_counts as select * from positions_counts_kept where false");
    // A widget of its own is used because availability, once seen, is remembered; this one is
    // built while the view is already empty and so cannot have met any rows.
    ProjectExplorerWidget fresh;
    auto* stat = fresh.findChild<QCheckBox*>(QStringLiteral("ShowStatCB"));
    auto* freshView = fresh.findChild<QTreeView*>(QStringLiteral("ProjectTreeView"));
    stat->setChecked(true);
    EXPECT_FALSE(fresh.statAvailable());
    EXPECT_TRUE(freshView->header()->isHidden());
    // Only the name column exists although the box is ticked: the tick is a wish that waits for
    // the first rows.
    EXPECT_EQ(fresh.treeModel()->columnCount(), 1);

    db().exec("drop view positions_counts; alter view positions_counts_kept rename to positions_counts");
    fresh.loadTree();
    EXPECT_TRUE(fresh.statAvailable());
    EXPECT_FALSE(freshView->header()->isHidden());
    // Once seen, the counts stay available although the view has no rows now.
    db().exec("alter view positions_counts rename to positions_counts_kept;"
              "create view positions_counts as select * from positions_counts_kept where false");
    fresh.loadTree();
    EXPECT_TRUE(fresh.statAvailable());
    EXPECT_FALSE(freshView->header()->isHidden());
}

TEST_F(ProjectExplorerTest, ButtonsFollowTheSelectedLevel)
{
    struct Case
    {
        QString row;
        bool create;
        bool remove;
    };
    // The two ends of the tree differ: a project can get children but cannot be deleted, and a
    // position can be deleted but gets no children. Поз.2 is last on purpose, because the check
    // after the loop relies on the state it leaves.
    const Case cases[] = {{"Проект", true, false}, {"Объект", true, true}, {"Подобъект", true, true},
                          {"Второй", true, false}, {"Поз.2", false, true}};
    for (const Case& c : cases) {
        makeCurrent(c.row);
        EXPECT_EQ(button("create_btn")->isEnabled(), c.create) << c.row.toStdString();
        EXPECT_EQ(button("delete_btn")->isEnabled(), c.remove) << c.row.toStdString();
        for (const char* other : {"move_btn", "moveUp_btn", "moveDown_btn", "collapseAll_btn", "refresh_btn"})
            EXPECT_TRUE(button(other)->isEnabled());
    }
    // An empty selection changes nothing.
    view()->selectionModel()->clearSelection();
    // Both buttons still show the state of Поз.2. Had the empty selection been treated as a level
    // of its own, at least one of them could have changed.
    EXPECT_FALSE(button("create_btn")->isEnabled());
    EXPECT_TRUE(button("delete_btn")->isEnabled());
}

TEST_F(ProjectExplorerTest, MenuEntriesByLevel)
{
    const QStringList object{"Вывести элементы мониторинга", "Вывести геометрию", "Переименовать", "Переместить вверх",
                             "Переместить вниз", "Переместить в раздел", "Удалить"};
    struct Case
    {
        QString row;
        QStringList entries;
    };
    const Case cases[] = {
        {"Проект", {"Вывести элементы мониторинга", "Вывести геометрию", "Переименовать"}},
        {"Объект", object},
        {"Подобъект", object},
        {"Поз.1", QStringList{"Установить текущей", "Показать чертеж"} + object},
    };
    for (const Case& c : cases) {
        makeCurrent(c.row);
        QStringList entries;
        // The handler is queued before the menu opens. It writes into a list that belongs to this
        // pass of the loop, which is still alive because the menu is raised within the same pass,
        // and it closes the menu without choosing an entry.
        HostDialogDriver::instance().answerNextMenu([&entries](QMenu* menu) {
            for (QAction* action : menu->actions())
                entries << action->text();
            menu->close();
        });
        // The signal is raised by name, without a mouse. The point is the same for all rows, yet
        // the entries differ, so the menu follows the current row and not the row under the point.
        QMetaObject::invokeMethod(view(), "customContextMenuRequested", Q_ARG(QPoint, QPoint(1, 1)));
        EXPECT_EQ(entries, c.entries) << c.row.toStdString();
    }
}

TEST_F(ProjectExplorerTest, CreateAppendsTheNumberedChild)
{
    makeCurrent("Проект");
    button("create_btn")->click();
    EXPECT_EQ(childNames(item("Проект")), (QStringList{"Объект", "Новый объект"}));
    const QStringList row = db().rows("select object_id, appearence from objects where object = 'Новый объект'");
    ASSERT_EQ(row.size(), 1);
    QStandardItem* created = item("Новый объект");
    const ItemData data = itemDataFrom(created->data(kItemDataRole));
    // The item's id and order number are joined in the same form as the row that was read, so one
    // comparison proves that the tree holds the values the database assigned.
    EXPECT_EQ(QStringLiteral("%1|%2").arg(data.id).arg(data.appearence), row.first());
    EXPECT_EQ(data.level, 1);
    EXPECT_EQ(data.appearence, 3);  // after the objects of every project

    // Under a collapsed subobject: expanded, "Новая позиция" last.
    view()->collapse(shownIndex("Подобъект"));
    // Selecting comes after collapsing; the expansion checked below must therefore be the work of
    // the creation itself.
    makeCurrent("Подобъект");
    button("create_btn")->click();
    EXPECT_TRUE(view()->isExpanded(shownIndex("Подобъект")));
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.1", "Поз.2", "Новая позиция"}));
    EXPECT_EQ(db().scalar("select count(*) from positions where subobject_id = 1 and position = 'Новая позиция'"), "1");

    // Nothing under a position.
    makeCurrent("Поз.2");
    // The method is called directly because the button is disabled on a position. It has to refuse
    // on its own, since it can be reached without the button.
    widget->createChild();
    EXPECT_EQ(item("Поз.2")->rowCount(), 0);
    // Five positions were there from the start and one was created above, so six shows that the
    // last call added none.
    EXPECT_EQ(db().scalar("select count(*) from positions"), "6");
}

TEST_F(ProjectExplorerTest, RenamesStoreHostileNamesAsTyped)
{
    struct Case
    {
        QString row;
        QString name;
        const char* query;
    };
    // The names are picked to break careless SQL building: apostrophes end a literal, %1 and %2
    // would be replaced by a later arg call, a backslash may be read as an escape, and the empty
    // text must be stored as such.
    const Case cases[] = {
        {"Проект", "Проект О'Нил", "select name from projects where project_id = 1"},
        {"Объект", "%1 \\ %2", "select object from objects where object_id = 1"},
        {"Подобъект", "", "select subobject from subobjects where subobject_id = 1"},
        {"Поз.2", "Поз.'2'", "select position from positions where position_id = 2"},
    };
    for (const Case& c : cases) {
        // Setting the item's text stands for an edit in the tree: the change of the model alone
        // has to lead to the write, with no save step.
        item(c.row)->setText(c.name);
        EXPECT_EQ(db().scalar(c.query), c.name) << c.row.toStdString();
    }
    // Through the dialog, to an empty text.
    makeCurrent("Поз.1");
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Имя");
        EXPECT_EQ(w->minimumSize(), QSize(300, 50));
        EXPECT_TRUE(HostDialogActions::setText(w, "nameEdit", ""));
        EXPECT_TRUE(HostDialogActions::click(w, "OK"));
    });
    widget->showRenameDialog();
    EXPECT_EQ(db().scalar("select position from positions where position_id = 1"), "");
    // A rejected dialog writes nothing.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        // The text is typed before the dialog is cancelled, so a dialog that wrote on every change
        // would be caught by the query below.
        HostDialogActions::setText(w, "nameEdit", "Никогда");
        EXPECT_TRUE(HostDialogActions::click(w, "Отмена"));
    });
    widget->showRenameDialog();
    EXPECT_EQ(db().scalar("select position from positions where position_id = 1"), "");
}

TEST_F(ProjectExplorerTest, RefusedRenameIsReportedAndTheStoredTreeComesBack)
{
    // The trigger refuses any update of objects with a text of its own, so the test can tell that
    // the box passes on the server's reason.
    db().exec("create function refuse_rename() returns trigger language plpgsql as $$ begin "
              "raise exception 'переименование запрещено'; end $$;"
              "create trigger refuse before update on objects for each row execute function refuse_rename()");
    // The answer is queued first because the box opens inside the setText call, before it returns.
    answerBox(QMessageBox::Ok);
    item("Север")->setText("Юг");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("Ошибка|Не удалось сохранить изменения:\nERROR:  переименование запрещено"))
        << boxes.first().toStdString();
    // Pending events are handled before the tree is looked at, so that a reload put off until the
    // edit has finished gets its turn. After it the refused name must be gone and the stored one
    // back.
    QCoreApplication::processEvents();
    EXPECT_NE(item("Север"), nullptr);
    EXPECT_EQ(item("Юг"), nullptr);
    EXPECT_EQ(db().scalar("select object from objects where object_id = 2"), "Север");
}

TEST_F(ProjectExplorerTest, DeleteAsksAndLeavesWhatTheDatabaseRefuses)
{
    // No to the first question: nothing happens.
    makeCurrent("Поз.2");
    answerBox(QMessageBox::No);
    button("delete_btn")->click();
    EXPECT_EQ(boxes, QStringList{"Удаление объектов|Удалить Поз.2?"});

    // A position with elements: the second question; No keeps it.
    boxes.clear();
    // Answers are used in the order they are queued: Yes goes to the general question, No to the
    // one about the elements.
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::No);
    button("delete_btn")->click();
    // The question names what goes with the position.
    EXPECT_EQ(boxes, (QStringList{"Удаление объектов|Удалить Поз.2?",
                                  "Внимание|Позиция содержит элементы мониторинга \n Удалить их?\n\nБудут удалены элементы: "
                                  "ДМ1a, Р1 (всего 2); измерений 0, листов обследования 0."}));
    EXPECT_NE(item("Поз.2"), nullptr);
    EXPECT_EQ(db().scalar("select count(*) from positions where position_id = 2"), "1");

    // An object with subobjects: the schema refuses, the box names it.
    boxes.clear();
    makeCurrent("Север");
    // The second answer is for the error box. The deletion is confirmed and really tried, and the
    // refusal is turned into a sentence that names the object instead of the server's text.
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Ok);
    button("delete_btn")->click();
    EXPECT_EQ(boxes, (QStringList{"Удаление объектов|Удалить Север?",
                                  "Ошибка|Удаление невозможно \n \"Север\" содержит вложенные объекты"}));
    EXPECT_NE(item("Север"), nullptr);

    // A position with geology wells only: the second question too; No keeps it with its wells.
    boxes.clear();
    // The well lives in a table other than the marks', so a check of dm_elements alone would miss
    // it and delete the position after a single question.
    db().exec("insert into igs_elements (element_id, type_id, element_name, state_id, position_id) "
              "overriding system value values (71, 'igs', 'ИГС1', 'exist', 4)");
    makeCurrent("Ангар");
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::No);
    button("delete_btn")->click();
    EXPECT_EQ(boxes, (QStringList{"Удаление объектов|Удалить Ангар?",
                                  "Внимание|Позиция содержит элементы мониторинга \n Удалить их?\n\nБудут удалены элементы: "
                                  "ИГС1 (всего 1); измерений 0, листов обследования 0."}));
    EXPECT_NE(item("Ангар"), nullptr);
    EXPECT_EQ(db().scalar("select count(*) from igs_elements where position_id = 4"), "1");
    // Without its well Ангар has no elements, which is what the next stage needs.
    db().exec("delete from igs_elements where element_id = 71");

    // A position without elements goes after one question; so does an empty subobject.
    boxes.clear();
    makeCurrent("Ангар");
    answerBox(QMessageBox::Yes);
    button("delete_btn")->click();
    EXPECT_EQ(item("Ангар"), nullptr);
    EXPECT_EQ(db().scalar("select count(*) from positions where position_id = 4"), "0");
    db().exec("insert into subobjects (subobject_id, object_id, subobject) overriding system value values (9, 2, 'Пусто')");
    widget->loadTree();
    makeCurrent("Пусто");
    answerBox(QMessageBox::Yes);
    button("delete_btn")->click();
    EXPECT_EQ(item("Пусто"), nullptr);
    // The list was cleared before Ангар was deleted, so two entries mean one question for Ангар
    // and one for Пусто, with no second question and no error box.
    EXPECT_EQ(boxes.size(), 2);

    // A position with elements and Yes twice: the schema takes the elements along.
    makeCurrent("Поз.2");
    // Both answers are Yes, so the elements that were kept above now go with their position, as
    // the count of 0 confirms.
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Yes);
    button("delete_btn")->click();
    EXPECT_EQ(item("Поз.2"), nullptr);
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where position_id = 2"), "0");

    // A project is never deleted.
    makeCurrent("Второй");
    // The Yes is queued so that even a confirmed question could not remove a project. The method
    // is called directly because the button is disabled at this level, and TearDown drops the
    // answer if it was not used.
    answerBox(QMessageBox::Yes);
    widget->deleteItem();
    EXPECT_NE(item("Второй"), nullptr);
    EXPECT_EQ(db().scalar("select count(*) from projects"), "2");
}

TEST_F(ProjectExplorerTest, MoveToAnotherParent)
{
    // Поз.2 to "Цех" of the second project: row appended last, order kept.
    makeCurrent("Поз.2");
    QStringList offered;
    HostDialogDriver::instance().answerNext([&offered](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Переместить в ");
        auto* combo = w->findChild<QComboBox*>();
        // The offered parents are collected before one is chosen. For a position they are the
        // subobjects of both projects, in tree order, its own parent included.
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        EXPECT_TRUE(HostDialogActions::choose(w, "parentCombo", "Цех"));
        EXPECT_TRUE(HostDialogActions::click(w, "OK"));
    });
    button("move_btn")->click();
    EXPECT_EQ(offered, (QStringList{"Подобъект", "Склад", "Цех"}));
    EXPECT_EQ(childNames(item("Цех")), (QStringList{"Литейка", "Поз.2"}));
    // Only the parent changes, from 1 to 3; the order number stays 2 and is not recounted for the
    // new siblings.
    EXPECT_EQ(db().rows("select subobject_id, appearence from positions where position_id = 2"), QStringList{"3|2"});

    // Поз.1 to its own subobject: the database keeps it, the row goes last.
    db().exec("insert into positions (position_id, subobject_id, position, appearence) overriding system value "
              "values (6, 1, 'Поз.3', 5)");
    widget->loadTree();
    makeCurrent("Поз.1");
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        EXPECT_TRUE(HostDialogActions::choose(w, "parentCombo", "Подобъект"));
        EXPECT_TRUE(HostDialogActions::click(w, "OK"));
    });
    widget->moveToParent();
    // The row is taken out and appended even when the parent is the same, so Поз.1 stands after
    // Поз.3 for now. Its stored number is still 1 against 5 for Поз.3, and the next loadTree puts
    // it first again.
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.3", "Поз.1"}));
    EXPECT_EQ(db().rows("select subobject_id, appearence from positions where position_id = 1"), QStringList{"1|1"});
    widget->loadTree();
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.1", "Поз.3"}));

    // Rejected, or a project (nothing to choose): nothing changes.
    makeCurrent("Север");
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        // Another parent is chosen before the dialog is cancelled, so it is the cancelling that
        // has to prevent the move.
        HostDialogActions::choose(w, "parentCombo", "Проект");
        EXPECT_TRUE(HostDialogActions::click(w, "Отмена"));
    });
    widget->moveToParent();
    makeCurrent("Второй");
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        // A project has no possible parent, so the list is empty; accepting the dialog without a
        // choice must still change nothing.
        EXPECT_EQ(w->findChild<QComboBox*>()->count(), 0);
        EXPECT_TRUE(HostDialogActions::click(w, "OK"));
    });
    widget->moveToParent();
    EXPECT_EQ(childNames(item("Второй")), (QStringList{"Север", ""}));
    EXPECT_EQ(db().scalar("select project_id from objects where object_id = 2"), "2");
}

TEST_F(ProjectExplorerTest, ReorderExchangesStoredPlacesWithAShownSibling)
{
    // The order number 7 leaves a gap after 1 and 2. It shows whether a move exchanges the two
    // stored numbers or counts the siblings anew: an exchange keeps 1, 2 and 7, a recount would
    // lose the 7.
    db().exec("insert into positions (position_id, subobject_id, position, appearence) overriding system value "
              "values (6, 1, 'Поз.3', 7)");
    widget->loadTree();
    // Reads the stored order straight from the database, so that it can be compared with the order
    // in the tree without a reload.
    auto orders = [this] { return db().rows("select position, appearence from positions where subobject_id = 1 "
                                            "order by appearence"); };
    // The first child does not move up (the row above is its parent).
    makeCurrent("Поз.1");
    button("moveUp_btn")->click();
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.1", "Поз.2", "Поз.3"}));

    // Down past Поз.2: the places and the stored orders exchange.
    button("moveDown_btn")->click();
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.2", "Поз.1", "Поз.3"}));
    EXPECT_EQ(orders(), (QStringList{"Поз.2|1", "Поз.1|2", "Поз.3|7"}));
    // The moved row has to stay current, because the next click on the button acts on the current
    // row and is meant to push Поз.1 further.
    EXPECT_EQ(view()->currentIndex().data().toString(), "Поз.1");
    // The records kept on the items are exchanged along with the rows. Stale numbers here would
    // make the following move write wrong values.
    EXPECT_EQ(itemDataFrom(item("Поз.1")->data(kItemDataRole)).appearence, 2);
    EXPECT_EQ(itemDataFrom(item("Поз.2")->data(kItemDataRole)).appearence, 1);
    button("moveDown_btn")->click();
    // Поз.1 had 2 and Поз.3 had 7; after the exchange they have 7 and 2, while Поз.2 keeps its 1.
    EXPECT_EQ(orders(), (QStringList{"Поз.2|1", "Поз.3|2", "Поз.1|7"}));
    widget->loadTree();
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.2", "Поз.3", "Поз.1"}));

    // An expanded subobject does not move down past its first position;
    // collapsed, objects and subobjects move past their siblings.
    db().exec("insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
              "values (9, 2, 'Гараж', 4)");
    widget->loadTree();
    makeCurrent("Склад");
    // The row shown below an expanded Склад is its own first position and not Гараж, so there is
    // no sibling to change places with and the order stays.
    button("moveDown_btn")->click();
    EXPECT_EQ(childNames(item("Север")), (QStringList{"Склад", "Гараж"}));
    button("collapseAll_btn")->click();
    // Collapsing stops at the subobjects: projects and objects stay open and only the positions
    // are hidden. That makes Гараж the row right below Склад, and the same click now works.
    EXPECT_TRUE(view()->isExpanded(shownIndex("Второй")));
    EXPECT_TRUE(view()->isExpanded(shownIndex("Север")));
    EXPECT_FALSE(view()->isExpanded(shownIndex("Склад")));
    makeCurrent("Склад");
    button("moveDown_btn")->click();
    EXPECT_EQ(childNames(item("Север")), (QStringList{"Гараж", "Склад"}));
    EXPECT_EQ(db().rows("select subobject, appearence from subobjects where object_id = 2 order by appearence"),
              (QStringList{"Гараж|1", "Склад|4"}));

    // Projects are not reordered.
    makeCurrent("Второй");
    // Второй is the second project, so there is a project above it to pass; the first row must
    // still be Проект.
    button("moveUp_btn")->click();
    EXPECT_EQ(shown()->index(0, 0).data().toString(), "Проект");
}

TEST_F(ProjectExplorerTest, RefusedReorderChangesNeitherSide)
{
    // The trigger refuses only position 2. The exchange writes two rows, and moving Поз.1 down
    // touches this one as its partner, so one half of the exchange can succeed on its own.
    db().exec("create function refuse_second() returns trigger language plpgsql as $$ begin "
              "if new.position_id = 2 then raise exception 'занято'; end if; return new; end $$;"
              "create trigger refuse before update on positions for each row execute function refuse_second()");
    makeCurrent("Поз.1");
    answerBox(QMessageBox::Ok);
    button("moveDown_btn")->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("Ошибка|Не удалось сохранить изменения:\n")) << boxes.first().toStdString();
    // The first update ran, the second was refused: both are undone.
    EXPECT_EQ(db().rows("select position, appearence from positions where subobject_id = 1 order by position"),
              (QStringList{"Поз.1|1", "Поз.2|2"}));
    // The rows in the tree must not have changed places either, otherwise the next move would
    // start from an order the database does not have.
    EXPECT_EQ(childNames(item("Подобъект")), (QStringList{"Поз.1", "Поз.2"}));
}

TEST_F(ProjectExplorerTest, MakeCurrentMovesTheUnderlineAlsoFromAHiddenRow)
{
    // The filter leaves only Ангар and its ancestors, so Поз.1, which bears the underline, is not
    // in the view. Taking the underline away has to work on the source model, and item looks there
    // as well.
    setFilter("Анг");
    makeCurrent("Ангар");
    HostTranscript out;
    widget->makeCurrentPosition();
    EXPECT_TRUE(out.text().contains("Установлена текущая позиция ID: 4 '")) << out.text().toStdString();
    EXPECT_EQ(projectContext().PositionID, 4);
    EXPECT_TRUE(item("Ангар")->font().underline());
    EXPECT_FALSE(item("Поз.1")->font().underline());

    // The position without a name keeps it empty when it becomes current.
    setFilter(QString());
    // The nameless position is found by the blank it is shown with. That blank must not be taken
    // for its name and written back, so the stored name is checked to be still empty.
    makeCurrent(" ");
    widget->makeCurrentPosition();
    EXPECT_EQ(projectContext().PositionID, 3);
    EXPECT_EQ(db().scalar("select position from positions where position_id = 3"), "");
    EXPECT_FALSE(item("Ангар")->font().underline());
    ncDocManagerPtr()->closeAllDocuments();
}

// A user allowed only to read chooses the current position: the new underline
// is no rename, nothing is sent to be written and no write error is shown. A
// real rename by that user is still refused with the server's reason.
TEST_F(ProjectExplorerTest, AReaderChoosesTheCurrentPositionWithoutAWrite)
{
    // Roles belong to the whole PostgreSQL server and not to one database, so the process id keeps
    // test runs that share a server from using the same name.
    const QString reader = QStringLiteral("velka_reader_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(reader)));
    PGconn* conn = projectContext().connection();
    struct Back
    {
        PGconn* conn;
        QString role;
        // Runs at the end of the test, also when an assertion leaves it early. The order matters:
        // the connection first gives up the role, then what the role owns or was granted is
        // dropped, because PostgreSQL refuses to drop a role that still has privileges, and the
        // role itself goes last.
        ~Back()
        {
            sql::exec(conn, QStringLiteral("RESET ROLE"));
            TestDatabase::execMaintenance(QStringLiteral("DROP OWNED BY %1").arg(role));
            TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(role));
            ncDocManagerPtr()->closeAllDocuments();
        }
    } back{conn, reader};
    db().exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(reader));
    // NOLOGIN is enough because nobody connects as this role: the widget's own connection switches
    // to it, and from here on its statements have only the right to read.
    ASSERT_TRUE(sql::exec(conn, QStringLiteral("SET ROLE %1").arg(reader)).commandOk());
    // Proves the precondition first: an update on this connection really is denied. Without it,
    // the empty list of boxes below could simply mean that the write had been allowed.
    ASSERT_TRUE(sql::exec(conn, QStringLiteral("UPDATE positions SET position = position")).error().contains(
        "permission denied for table positions"));

    makeCurrent("Поз.2");
    HostTranscript out;
    widget->makeCurrentPosition();
    EXPECT_TRUE(out.text().contains("Установлена текущая позиция ID: 2 '")) << out.text().toStdString();
    EXPECT_EQ(projectContext().PositionID, 2);
    EXPECT_TRUE(item("Поз.2")->font().underline());
    EXPECT_FALSE(item("Поз.1")->font().underline());
    // Changing the font changes the item just as a new text does. An empty list shows that the two
    // kinds of change are told apart, since a write sent here would have been refused and
    // reported.
    EXPECT_EQ(boxes, QStringList());

    answerBox(QMessageBox::Ok);
    item("Поз.2")->setText(QStringLiteral("Поз.22"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("permission denied for table positions")) << boxes.first().toStdString();
    EXPECT_EQ(db().scalar("select position from positions where position_id = 2"), "Поз.2");
}

TEST_F(ProjectExplorerTest, DrawElementsIntoANewStampedDrawing)
{
    // Closes the documents on any way out of the test, including a failed assertion, so that later
    // tests do not find a drawing open.
    struct CloseAll
    {
        ~CloseAll() { ncDocManagerPtr()->closeAllDocuments(); }
    } closeAll;
    // The test starts with no document, because only then does drawing have to create one.
    ncDocManagerPtr()->closeAllDocuments();
    ProjectContext& ctx = projectContext();
    ctx.ProjectID = 1;
    ctx.ProjectName = QStringLiteral("Проект");
    makeCurrent("Проект");
    // Rejected: nothing.
    HostDialogDriver::instance().answerNext([](QWidget* w) { EXPECT_TRUE(HostDialogActions::click(w, "CancelBtn")); });
    // The cancelled dialog must not leave an empty document behind, so the creation has to wait
    // until the choice is accepted.
    widget->drawScopeElements();
    EXPECT_EQ(ncDocManagerPtr()->curDocument(), nullptr);

    HostDialogDriver::instance().answerNext([](QWidget* w) {
        EXPECT_TRUE(HostDialogActions::click(w, "ApplyBtn"));
    });
    HostTranscript out;
    widget->drawScopeElements();
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    ASSERT_NE(doc, nullptr);
    // The new drawing carries the name of the project from the context, which ties it to that
    // project.
    EXPECT_EQ(documentCustomProperty(doc, "project"), "Проект");
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 1);
    // The marks of the whole project (the dialog's default kinds) were
    // looked for in it.
    for (const char* name : {"ДМ2", "ДМ10", "ДМ1a"})
        EXPECT_TRUE(out.text().contains(QStringLiteral("Деформационная марка %1 с ID=").arg(name))) << name;

    // With a drawing open (given the block definitions) the elements of a
    // position are drawn into it.
    addAllKindBlockDefs(doc->database());
    makeCurrent("Поз.1");
    HostDialogDriver::instance().answerNext([](QWidget* w) { EXPECT_TRUE(HostDialogActions::click(w, "ApplyBtn")); });
    widget->drawScopeElements();
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 1);
    std::vector<QString> names;
    // The list is for the whole model space, so it also shows that the first run, made before the
    // block definitions were added, left no references. Only the two marks of Поз.1 are there;
    // ДМ1a belongs to Поз.2 and stays out.
    for (const NcDbObjectId& id : modelSpaceReferences(doc->database()))
        names.push_back(attributeText(id, "name"));
    EXPECT_EQ(names, (std::vector<QString>{"ДМ2", "ДМ10"}));
}

TEST_F(ProjectExplorerTest, PositionWithoutAStoredDrawingSaysSo)
{
    makeCurrent("Поз.2");
    answerBox(QMessageBox::Ok);
    widget->showPositionDrawing();
    EXPECT_EQ(boxes, QStringList{"Внимание|Для данной позиции еще не загружены файлы"});
    // The failed request must not make Поз.2 current; the context keeps position 1.
    EXPECT_EQ(projectContext().PositionID, 1);
}

TEST_F(ProjectExplorerTest, DrawGeometryOfEveryPositionOfTheScope)
{
    for (int position : {1, 2, 4}) {
        ContourClass contour;
        contour.position_id = position;
        contour.name = QStringLiteral("Контур %1").arg(position);
        for (int i = 0; i < 3; ++i) {
            ContourPoint p;
            // The first x is a hundred times the position id, so a polyline found later tells
            // whose contour it is: 100, 200 or 400.
            p.x = position * 100 + i;
            p.y = i * i;
            p.param = i;
            contour.points.append(p);
        }
        ASSERT_TRUE(contour.insert());
    }
    makeCurrent("Подобъект");
    // Without a drawing: said on the command line, no dialog.
    ncDocManagerPtr()->closeAllDocuments();
    HostTranscript out;
    widget->drawScopeGeometry();
    // The comparison is exact, so this line must be all that is printed. No dialog answer is
    // queued at this point, since none should be needed.
    EXPECT_EQ(out.text(), "Нет активного документа");

    auto owned = std::make_unique<NcDbDatabase>();
    // The plain pointer is taken before the database is handed to the document, because owned is
    // empty after the move. It is good only until the document is closed at the end of the test.
    NcDbDatabase* drawing = owned.get();
    NcApDocument* doc = ncDocManagerPtr()->addDocument(std::move(owned), L"Геометрия.dwg");
    // Looks at the drawing anew on each call and gives the start x of every live polyline, so the
    // same helper proves both that nothing was drawn and what was drawn.
    auto polylines = [drawing] {
        std::vector<double> firstX;
        for (std::size_t i = 0; i < drawing->objectCount(); ++i) {
            if (auto* p = NcDbPolyline::cast(drawing->objectAt(i)); p && !p->isErased()) {
                NcGePoint2d start;
                p->getPointAt(0, start);
                firstX.push_back(start.x);
            }
        }
        return firstX;
    };
    // Rejected: nothing drawn.
    HostDialogDriver::instance().answerNext([](QWidget* w) { EXPECT_TRUE(HostDialogActions::click(w, "CancelBtn")); });
    widget->drawScopeGeometry();
    EXPECT_TRUE(polylines().empty());
    // Only the contours: those of both positions of the subobject, none of the other project.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        EXPECT_TRUE(HostDialogActions::setChecked(w, "DrawContours", true));
        EXPECT_TRUE(HostDialogActions::setChecked(w, "DrawTermal", false));
        EXPECT_TRUE(HostDialogActions::setChecked(w, "DrawDeform", false));
        EXPECT_TRUE(HostDialogActions::click(w, "OkBtn"));
    });
    widget->drawScopeGeometry();
    std::vector<double> drawn = polylines();
    // The order in which positions are drawn is not part of the check, so the values are sorted.
    // 400 must be absent: position 4 belongs to the other project.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<double>{100, 200}));
    ncDocManagerPtr()->closeDocument(doc);
}

TEST_F(ProjectExplorerTest, ButtonsShowTheLibraryIconsOrTheirTexts)
{
    HostIconLibrary* library = loadIconLibrary(QStringLiteral(VELKA_MODULE_DIR "/PE_RESOURCES.dll"));
    ASSERT_NE(library, nullptr);
    // The size is the check: an icon that could not be loaded would not report 16 by 16.
    for (int id : {101, 102, 103, 104, 105, 107, 110})
        EXPECT_EQ(icon(library, id).size(), QSize(16, 16)) << id;
    EXPECT_EQ(icon(library, QStringLiteral("VELKA_TREE_COLLAPSE")).size(), QSize(16, 16));

    struct Case
    {
        const char* name;
        const char* text;
        const char* tip;
    };
    const Case cases[] = {{"create_btn", "+", "Создать"},
                          {"delete_btn", "X", "Удалить"},
                          {"move_btn", "M", "Переместить в раздел"},
                          {"moveUp_btn", "UP", "Сдвинуть вверх"},
                          {"moveDown_btn", "DN", "Сдвинуть вниз"},
                          {"collapseAll_btn", "C", "Свернуть до подобъектов"},
                          {"refresh_btn", "R", "Обновить"}};
    // Without the library the buttons keep their texts.
    ProjectContext& ctx = projectContext();
    // The module directory is remembered because the context is shared with other tests. It is
    // changed only around the two constructors, and no assertion stands in between that could
    // leave the test before it is restored.
    const QString moduleDir = ctx.ModuleDir;
    ctx.ModuleDir = QStringLiteral("/nonexistent/");
    // Each widget looks for the library while it is being built, so the directory has to be set
    // before the constructor; changing it afterwards leaves a finished widget as it is.
    ProjectExplorerWidget bare;
    ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    ProjectExplorerWidget dressed;
    ctx.ModuleDir = moduleDir;
    for (const Case& c : cases) {
        auto* plain = bare.findChild<QToolButton*>(QString::fromLatin1(c.name));
        auto* withIcon = dressed.findChild<QToolButton*>(QString::fromLatin1(c.name));
        EXPECT_EQ(plain->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(plain->icon().isNull()) << c.name;
        EXPECT_FALSE(withIcon->icon().isNull()) << c.name;
        EXPECT_EQ(withIcon->toolTip(), QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(QString::fromUtf8(c.tip)));
    }
    // The icon of the filter field is an action inside the line edit, so without the library there
    // is no action at all, while the buttons fall back to their texts.
    EXPECT_TRUE(bare.findChild<QLineEdit*>(QStringLiteral("filter"))->actions().isEmpty());
    EXPECT_EQ(dressed.findChild<QLineEdit*>(QStringLiteral("filter"))->actions().size(), 1);
    EXPECT_EQ(dressed.findChild<QCheckBox*>(QStringLiteral("ShowStatCB"))->text(), "Статистика");
}
