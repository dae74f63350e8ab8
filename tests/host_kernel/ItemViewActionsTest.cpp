/*
 * Drives list, tree and table views, combo boxes, buttons and menus through the HostDialogActions
 * functions, and checks that the widgets take the state and send the signals a user's own click
 * would cause. An action gets a root widget, the name of a widget below it and mostly an item,
 * given as text, as "#row" or as "#row,column" counted from zero. It returns false and fills the
 * error string when it cannot act. Menu tests also involve the one shared HostDialogDriver, so
 * they check that no queued answer is left and put back the timeout they change.
 */
#include "nrxhostgate/hostdialogdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace HostDialogActions;

// A panel of views as the module's forms hold them.
struct Views {
    // Owns the three views through its layout, so the raw pointers below stay valid exactly as
    // long as this struct.
    QWidget panel;
    QListWidget* list;
    QTreeWidget* tree;
    QTableWidget* table;

    // Builds texts that tell their own place: the table cell at row 1, column 2 holds "r1c2". The
    // tree keeps "ДМ-7" below a collapsed parent, so reaching it requires opening "Позиция 1".
    Views()
    {
        panel.setObjectName("panel");
        auto* layout = new QVBoxLayout(&panel);
        list = new QListWidget;
        list->setObjectName("list");
        list->addItems({"МСК-86", "Местная", "UTM 42N"});
        tree = new QTreeWidget;
        tree->setObjectName("tree");
        tree->setColumnCount(2);
        auto* top = new QTreeWidgetItem(tree, {"Позиция 1", "a"});
        new QTreeWidgetItem(top, {"ДМ-7", "b"});
        new QTreeWidgetItem(tree, {"Позиция 2", "c"});
        table = new QTableWidget(3, 3);
        table->setObjectName("table");
        // Clicking one cell must now select its whole row, which the selectedRows() check relies
        // on.
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        // The list type is spelled out because three different pointer types in plain braces give
        // the loop no common type to deduce.
        for (QWidget* w : std::initializer_list<QWidget*>{list, tree, table})
            layout->addWidget(w);
        panel.resize(400, 600);
        panel.show();
    }
};

TEST(ItemViewActions, ChooseClicksAnItemByTextOrPosition)
{
    Views v;
    // Collects the clicked items themselves, so the test can compare the pointer with item(1) and
    // not just count signals.
    QList<QListWidgetItem*> itemClicks;
    QObject::connect(v.list, &QListWidget::itemClicked, [&](QListWidgetItem* i) { itemClicks << i; });
    QSignalSpy pressed(v.list, &QAbstractItemView::pressed);
    QString error;
    EXPECT_TRUE(choose(&v.panel, "list", "местная", &error)) << error.toStdString(); // ignoring case
    EXPECT_EQ(v.list->currentRow(), 1);
    EXPECT_TRUE(v.list->item(1)->isSelected());
    ASSERT_EQ(itemClicks.size(), 1);
    EXPECT_EQ(itemClicks[0], v.list->item(1));
    EXPECT_EQ(pressed.size(), 1);
    // Positions count from zero, so "#2" is the third entry, "UTM 42N". The selection must hold
    // that item alone: the earlier choice of row 1 is dropped.
    EXPECT_TRUE(choose(&v.panel, "list", "#2", &error));
    EXPECT_EQ(v.list->selectedItems(), QList<QListWidgetItem*>{v.list->item(2)});

    // A nested tree item found by the text of any column: its parent opens.
    QList<int> treeClicks; // the columns clicked
    QObject::connect(v.tree, &QTreeWidget::itemClicked, [&](QTreeWidgetItem*, int col) { treeClicks << col; });
    // "b" stands in column 1 of the nested "ДМ-7" row. The click must land in the column that
    // matched, hence the expected 1, while text(0) confirms which row was hit.
    EXPECT_TRUE(choose(&v.panel, "tree", "b", &error)) << error.toStdString();
    EXPECT_EQ(v.tree->currentItem()->text(0), "ДМ-7");
    EXPECT_TRUE(v.tree->topLevelItem(0)->isExpanded());
    ASSERT_EQ(treeClicks.size(), 1);
    EXPECT_EQ(treeClicks[0], 1);

    // A table cell: current cell, the whole row selected.
    QSignalSpy cellClicks(v.table, &QTableWidget::cellClicked);
    EXPECT_TRUE(choose(&v.panel, "table", "#1,2", &error));
    EXPECT_EQ(v.table->currentRow(), 1);
    EXPECT_EQ(v.table->currentColumn(), 2);
    // selectedRows() counts just the rows selected across all columns, so 1 proves that the click
    // on a single cell took the full row.
    EXPECT_EQ(v.table->selectionModel()->selectedRows().size(), 1);
    ASSERT_EQ(cellClicks.size(), 1);
    EXPECT_EQ(cellClicks[0][0].toInt(), 1);
    v.table->setRowHidden(0, true); // a hidden row is not found by its text
    // Row 2 now carries the same text as the hidden cell at row 0, so a search that looked at
    // hidden rows would stop at row 0 instead of 2.
    v.table->item(2, 0)->setText("r0c0");
    EXPECT_TRUE(choose(&v.panel, "table", "r0c0", &error));
    EXPECT_EQ(v.table->currentRow(), 2);

    // The list has rows 0 to 2, so "#3" is one past the end; the table has columns 0 to 2, so
    // "#1,7" is outside it. "#x" holds no number, and the last pair names a view that does not
    // exist.
    const std::pair<QString, QString> refused[] = {
        {"list", "Нет такой"}, {"list", "#3"}, {"table", "#1,7"}, {"table", "#x"}, {"noView", "#0"}};
    for (const auto& [view, item] : refused)
        EXPECT_FALSE(choose(&v.panel, view, item, &error)) << view.toStdString() << " " << item.toStdString();
    // Row 0 still exists, but without flags it is neither enabled nor selectable, so the refusal
    // must come from its state and not from a failed search.
    v.list->item(0)->setFlags(Qt::NoItemFlags);
    EXPECT_FALSE(choose(&v.panel, "list", "#0", &error));
    EXPECT_TRUE(error.contains("disabled")) << error.toStdString();
}

TEST(ItemViewActions, DoubleClickActivatesOrOpensTheEditor)
{
    Views v;
    // With no edit trigger the double click cannot end in an editor, which leaves activation as
    // its result.
    v.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QSignalSpy doubles(v.list, &QListWidget::itemDoubleClicked);
    QSignalSpy activated(v.list, &QListWidget::itemActivated);
    QString error;
    EXPECT_TRUE(doubleClick(&v.panel, "list", "UTM 42N", &error)) << error.toStdString();
    EXPECT_EQ(v.list->currentRow(), 2);
    EXPECT_EQ(doubles.size(), 1);
    EXPECT_EQ(activated.size(), 1);

    // The opposite case: the trigger makes the same gesture open an editor, which indexWidget()
    // returns while it is open.
    v.table->setEditTriggers(QAbstractItemView::DoubleClicked);
    EXPECT_TRUE(doubleClick(&v.panel, "table", "#0,1", &error));
    EXPECT_NE(v.table->indexWidget(v.table->model()->index(0, 1)), nullptr); // the cell's editor
}

// Offers the kinds in a combo box, as the module's lookup delegates do.
class KindDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The view owns the editor through the parent passed in. setModelData relies on this being a
    // QComboBox.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems({"ДМ", "ТС", "РП"});
        return combo;
    }
    // The "kind:" prefix marks values that came through the delegate: choosing "ТС" stores
    // "kind:ТС". Text written straight into the model would lack it. The static cast holds because
    // createEditor makes nothing but combo boxes.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, QStringLiteral("kind:") + static_cast<QComboBox*>(editor)->currentText());
    }
};

TEST(ItemViewActions, EditAndCheckCellsThroughTheView)
{
    // Declared before the panel, so it is destroyed after the view that shows it. Column 0 can be
    // ticked, column 1 is edited through the combo delegate and column 2 holds numbers.
    QStandardItemModel model(2, 3);
    for (int r = 0; r < 2; ++r) {
        auto* name = new QStandardItem(QStringLiteral("п%1").arg(r));
        name->setCheckable(true);
        model.setItem(r, 0, name);
        model.setItem(r, 1, new QStandardItem);
        // Stored as a double and not as text, so that the default delegate offers a spin box for
        // the cell.
        model.setData(model.index(r, 2), 1.5);
    }
    model.item(1, 1)->setEditable(false);
    QWidget panel;
    auto* view = new QTableView(&panel);
    view->setObjectName("grid");
    view->setModel(&model);
    // A view does not take ownership of its delegate; making the view its parent gets it deleted
    // in time.
    view->setItemDelegateForColumn(1, new KindDelegate(view));
    panel.resize(400, 300);
    panel.show();
    // Connected after the model is filled, so the count starts at zero and covers just the changes
    // made by the actions.
    QSignalSpy changes(&model, &QStandardItemModel::itemChanged);

    QString error;
    EXPECT_TRUE(checkItem(&panel, "grid", "п1", true, &error)) << error.toStdString();
    EXPECT_EQ(model.item(1, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(checkItem(&panel, "grid", "#1", true, &error)); // already ticked: nothing changes
    EXPECT_EQ(changes.size(), 1);
    // Here the column is given as well; "#1" above reached the same check box in column 0 without
    // it.
    EXPECT_TRUE(checkItem(&panel, "grid", "#1,0", false, &error));
    EXPECT_EQ(model.item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(checkItem(&panel, "grid", "#0,2", true, &error)); // not checkable

    EXPECT_TRUE(editCell(&panel, "grid", "#0,1", "ТС", &error)) << error.toStdString();
    EXPECT_EQ(model.item(0, 1)->text(), "kind:ТС");
    // Editing also moves the current cell, as it would for a user who clicks into it first.
    EXPECT_EQ(view->currentIndex(), model.index(0, 1));
    EXPECT_TRUE(editCell(&panel, "grid", "#1,2", "2.75", &error)) << error.toStdString(); // a spin box editor
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 2)).toDouble(), 2.75);
    EXPECT_EQ(view->indexWidget(model.index(1, 2)), nullptr); // the editor closed

    // The earlier value must survive: a failed choice may neither write the combo's current entry
    // nor leave the editor open.
    EXPECT_FALSE(editCell(&panel, "grid", "#0,1", "ГГС", &error)); // the combo has no such kind
    EXPECT_EQ(model.item(0, 1)->text(), "kind:ТС");
    EXPECT_EQ(view->indexWidget(model.index(0, 1)), nullptr); // the editor closed without writing
    EXPECT_FALSE(editCell(&panel, "grid", "#1,1", "ДМ", &error)); // a read-only cell
    // The model still allows editing of this cell, so it is the view's triggers alone that make
    // the action refuse.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(editCell(&panel, "grid", "#0,1", "ДМ", &error)); // a view the user cannot edit
    EXPECT_TRUE(error.contains("not editable")) << error.toStdString();
}

// Three tab pages hold a button with the same object name, so only the part before the slash can
// tell them apart. That part may be a tab's text, an ancestor's object name or its window title.
TEST(ItemViewActions, QualifiedNamesPickTheWidgetBelowThePlace)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* tabs = new QTabWidget;
    int created[3] = {0, 0, 0};
    const QString lists[] = {"Приборы", "Циклы", "Исполнители"};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        auto* group = new QGroupBox(QStringLiteral("Группа %1").arg(i));
        group->setObjectName(QStringLiteral("group%1").arg(i));
        group->setWindowTitle(QStringLiteral("Раздел %1").arg(i));
        auto* create = new QPushButton("Создать");
        create->setObjectName("CreateBTN");
        // The index is captured by value because the loop variable is gone when the click comes;
        // the counters are captured by reference so that the test sees them change.
        QObject::connect(create, &QPushButton::clicked, [&created, i] { ++created[i]; });
        // A layout constructed with a widget installs itself there, which is why group->layout()
        // on the next line is not null.
        new QVBoxLayout(group);
        group->layout()->addWidget(create);
        pageLayout->addWidget(group);
        tabs->addTab(page, "&" + lists[i]); // the tab's text without "&" names it
    }
    layout->addWidget(tabs);
    panel.show();

    QString error;
    EXPECT_TRUE(click(&panel, "Циклы/CreateBTN", &error)) << error.toStdString(); // a hidden tab page
    EXPECT_TRUE(click(&panel, "group2/CreateBTN", &error));                   // an ancestor's object name
    EXPECT_TRUE(click(&panel, "Приборы/CreateBTN", &error));
    // Packs three counters into one number: one click on each button gives 100 + 10 + 1 = 111. Two
    // clicks on the second and none on the first would give 21.
    EXPECT_EQ(created[0] * 100 + created[1] * 10 + created[2], 111);
    EXPECT_EQ(find(&panel, "Раздел 1/CreateBTN"), find(&panel, "group1/CreateBTN")); // by window title
    // An unknown place yields null; the search does not fall back to a button that matches by name
    // alone.
    EXPECT_EQ(find(&panel, "Нет/CreateBTN"), nullptr);
    // A bare name finds one of the three buttons; which one is left open.
    EXPECT_NE(find(&panel, "CreateBTN"), nullptr);
    EXPECT_FALSE(click(&panel, "Нет/CreateBTN", &error));
}

// A list whose context menu is built on request, as the module's forms do:
// it records the row under the click and what exec() returned.
struct MenuList {
    // Declared first because it is the parent of the list. The menu handler captures this, so the
    // struct has to stay where it was built.
    QWidget panel;
    QListWidget* list;
    // The start value -2 means the handler never ran; -1 means it ran but no item lay under the
    // click.
    int row = -2;
    QString chosen;

    // With blocking set, the handler waits in exec() and records what that returned. Otherwise
    // popup() returns at once and the choice arrives through the triggered signal.
    explicit MenuList(bool blocking)
    {
        list = new QListWidget(&panel);
        list->setObjectName("list");
        list->addItems({"a", "b", "c"});
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(list, &QWidget::customContextMenuRequested, [this, blocking](const QPoint& pos) {
            // For a scroll area the requested position is in viewport coordinates. itemAt()
            // expects those too, and the viewport maps them to the screen below.
            QListWidgetItem* under = list->itemAt(pos);
            row = under ? list->row(under) : -1;
            // After popup() the handler ends while the menu is still open, so the menu cannot live
            // on the stack. It is made on the heap and deletes itself on closing.
            auto* menu = new QMenu(list);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction("&Изменить\tF2");
            menu->addSeparator();
            menu->addAction("Удалить");
            menu->addAction("Нельзя")->setEnabled(false);
            QObject::connect(menu, &QMenu::triggered, [this](QAction* a) { chosen = a->text(); });
            if (blocking) {
                QAction* a = menu->exec(list->viewport()->mapToGlobal(pos));
                // Overwrites what the triggered handler stored during exec(), so the "exec:"
                // prefix shows that the call itself returned the action.
                chosen = a ? "exec:" + a->text() : "exec:none";
            } else {
                menu->popup(list->viewport()->mapToGlobal(pos));
            }
        });
        panel.resize(200, 200);
        // The panel has no layout, so the list needs its own size to leave room for all rows.
        list->resize(200, 200);
        panel.show();
    }
};

TEST(ItemViewActions, ContextMenuAtTheCurrentItem)
{
    for (const bool blocking : {true, false}) {
        MenuList m(blocking);
        QString error;
        // Makes row 2 current; the menu is then expected to open over that item, which m.row
        // confirms.
        ASSERT_TRUE(choose(&m.panel, "list", "c", &error));
        EXPECT_TRUE(contextMenu(&m.panel, "list", "удалить", &error)) << error.toStdString();
        EXPECT_EQ(m.row, 2);
        EXPECT_EQ(m.chosen, blocking ? "exec:Удалить" : "Удалить");
        EXPECT_TRUE(contextMenu(&m.panel, "list", "Изменить", &error)) << error.toStdString(); // "&", shortcut
        EXPECT_EQ(m.chosen, blocking ? "exec:&Изменить\tF2" : "&Изменить\tF2");

        // The first text is not in the menu at all, the second is there but disabled. Both must
        // fail and name the item in the error.
        for (const QString& item : {QString("Копировать"), QString("Нельзя")}) {
            // Drops the earlier choice, which could otherwise be mistaken for a result of this
            // round.
            m.chosen.clear();
            EXPECT_FALSE(contextMenu(&m.panel, "list", item, &error));
            EXPECT_TRUE(error.contains(item)) << error.toStdString();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr); // the menu was closed
            // A menu closed without a choice makes exec() return null, recorded as "exec:none". In
            // the popup case triggered never fires, so the text stays empty.
            EXPECT_EQ(m.chosen, blocking ? "exec:none" : "");
        }
        // An answer left in the queue would be given to the next menu that opens, in this test or
        // a later one.
        EXPECT_EQ(HostDialogDriver::instance().pendingMenuAnswers(), 0);
    }
}

TEST(ItemViewActions, ContextMenuOfAPlainWidget)
{
    QWidget panel;
    auto* button = new QPushButton("Кнопка", &panel);
    button->setObjectName("button");
    // Under this policy Qt builds the menu from the widget's own actions, with no handler
    // involved.
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* action = new QAction("Обновить", button);
    button->addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);
    // Has no actions and no menu handler, so a request for a context menu opens nothing.
    auto* plain = new QWidget(&panel);
    plain->setObjectName("plain");
    panel.show();

    QString error;
    EXPECT_TRUE(contextMenu(&panel, "button", "Обновить", &error)) << error.toStdString();
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_FALSE(contextMenu(&panel, "plain", "Обновить", &error));
    EXPECT_TRUE(error.contains("no context menu")) << error.toStdString();
    EXPECT_EQ(HostDialogDriver::instance().pendingMenuAnswers(), 0);
}

// Nobody answers the first menu, so exec() would block for good if the driver did not close it
// after the timeout. The driver is shared, so the timeout is saved first and restored afterwards.
TEST(ItemViewActions, TheDriverClosesAnUnansweredMenu)
{
    HostDialogDriver& driver = HostDialogDriver::instance();
    driver.resetUnanswered();
    const int timeout = driver.unansweredTimeoutMs();
    driver.setUnansweredTimeoutMs(100);
    QMenu menu;
    menu.addAction("Один");
    EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
    EXPECT_EQ(driver.unanswered(), 1);
    driver.setUnansweredTimeoutMs(timeout);
    driver.resetUnanswered();

    // Has to be queued before exec(), which does not return until the menu closes. The lambda runs
    // once the menu is open, so it finds "Два" although that action is added on the next line.
    driver.answerNextMenu([](QMenu* open) { click(open, "Два"); });
    QAction* two = menu.addAction("Два");
    EXPECT_EQ(menu.exec(QPoint(10, 10)), two);
}

} // namespace

// The wanted entry lies three levels deep, under "Проект" and "Объект 1", while a combo box itself
// selects rows below one root index.
TEST(ItemViewActions, ChooseFindsANestedItemOfATreePopupCombo)
{
    QWidget panel;
    panel.setObjectName("panel");
    auto* combo = new QComboBox(&panel);
    combo->setObjectName("part");
    auto* model = new QStandardItemModel(combo);
    auto* project = new QStandardItem("Проект");
    auto* object = new QStandardItem("Объект 1");
    object->appendRow(new QStandardItem("Поз.1"));
    object->appendRow(new QStandardItem("Поз.2"));
    project->appendRow(object);
    model->appendRow(project);
    model->appendRow(new QStandardItem("Другой проект"));
    combo->setModel(model);
    combo->setView(new QTreeView);
    // qOverload names the int form of the signal, since activated may also exist in a form that
    // carries text.
    QSignalSpy activated(combo, qOverload<int>(&QComboBox::activated));

    QString error;
    ASSERT_TRUE(choose(&panel, "part", "поз.2", &error)) << error.toStdString();
    EXPECT_EQ(combo->currentText(), QString("Поз.2"));
    // The root must be back at the top of the model, or the popup would afterwards offer just the
    // children of "Объект 1".
    EXPECT_FALSE(combo->rootModelIndex().isValid());
    EXPECT_EQ(activated.count(), 1);

    EXPECT_TRUE(choose(&panel, "part", "Другой проект", &error));
    EXPECT_EQ(combo->currentText(), QString("Другой проект"));
    // A failed search leaves the earlier choice in place.
    EXPECT_FALSE(choose(&panel, "part", "Поз.9", &error));
    EXPECT_EQ(combo->currentText(), QString("Другой проект"));
}

TEST(ItemViewActions, SelectTakesSeveralCellsTheFirstCurrent)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* table = new QTableWidget(3, 2);
    table->setObjectName("cells");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    auto* single = new QListWidget;
    single->setObjectName("single");
    single->addItems({"один", "два"});
    layout->addWidget(table);
    layout->addWidget(single);
    panel.show();

    QString error;
    // Mixes a position and a text. "#2,1" comes first and becomes the current cell, and "r0c1"
    // joins the selection.
    EXPECT_TRUE(selectItems(&panel, "cells", {"#2,1", "r0c1"}, &error)) << error.toStdString();
    EXPECT_EQ(table->currentRow(), 2);
    EXPECT_EQ(table->currentColumn(), 1);
    QStringList selected;
    for (QTableWidgetItem* item : table->selectedItems())
        selected << item->text();
    // Sorted because the order of selectedItems() is not something to rely on.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"r0c1", "r2c1"}));
    // A new selection replaces the old one.
    EXPECT_TRUE(selectItems(&panel, "cells", {"r1c0"}, &error));
    EXPECT_EQ(table->selectedItems().size(), 1);

    // One item at a time in a single-selection view; unknown items fail.
    EXPECT_TRUE(selectItems(&panel, "single", {"два"}, &error));
    EXPECT_EQ(single->currentRow(), 1);
    // A QListWidget selects single items by default, so two at once are refused even though both
    // exist.
    EXPECT_FALSE(selectItems(&panel, "single", {"один", "два"}, &error));
    EXPECT_TRUE(error.contains("one item at a time")) << error.toStdString();
    // One unknown item fails the call although "r0c0" exists, and the error names the one that was
    // not found.
    EXPECT_FALSE(selectItems(&panel, "cells", {"r0c0", "нет"}, &error));
    EXPECT_TRUE(error.contains("has no item нет")) << error.toStdString();
}

TEST(ItemViewActions, HeaderMenuOfATable)
{
    QWidget panel;
    panel.setObjectName("panel");
    auto* layout = new QVBoxLayout(&panel);
    auto* table = new QTableWidget(2, 2);
    table->setObjectName("cells");
    auto* plain = new QTableWidget(2, 2);
    plain->setObjectName("plain");
    layout->addWidget(table);
    layout->addWidget(plain);
    panel.show();
    QString chosen;
    // Set on the header alone; neither the table's body nor the second table gets a handler, which
    // the refusals below depend on.
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table->horizontalHeader(), &QWidget::customContextMenuRequested, [&](const QPoint& pos) {
        // May live on the stack because exec() returns only after the menu has closed.
        QMenu menu;
        menu.addAction("Показать/Скрыть столбцы");
        if (QAction* a = menu.exec(table->horizontalHeader()->mapToGlobal(pos)))
            chosen = a->text();
    });
    QString error;
    EXPECT_TRUE(headerMenu(&panel, "cells", "Показать/Скрыть столбцы", &error)) << error.toStdString();
    EXPECT_EQ(chosen, "Показать/Скрыть столбцы");
    // The table's own menu is not the header's.
    EXPECT_FALSE(contextMenu(&panel, "cells", "Показать/Скрыть столбцы", &error));
    EXPECT_FALSE(headerMenu(&panel, "plain", "Показать/Скрыть столбцы", &error));
    EXPECT_TRUE(error.contains("no context menu opens on plain (header)")) << error.toStdString();
    // A plain widget has no header at all, which gives a different error from a header without a
    // menu.
    EXPECT_FALSE(headerMenu(&panel, "panel", "x", &error));
    EXPECT_TRUE(error.contains("panel has no header")) << error.toStdString();
}
