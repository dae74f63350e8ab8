/*
 * Drives the ElementList page against a test database, through its named child widgets and a few
 * of its own methods. Choices in the combos decide which elements are loaded into the table model;
 * a proxy model then sorts and filters them for the view. Tests therefore read loaded cells by
 * source row through cell and rowOf, and whatever a user sees or selects by proxy row through
 * shownNames and selectCells. The last tests cut the connection or lock a table to see what the
 * page shows when reading fails.
 */
#include "PalettesFixture.h"

#include "ElementListCells.h"
#include "elements/ElementListProxyFilterModel.h"
#include "palettes/ElementList.h"

#include "core/Sql.h"
#include "hostqt/iconlibrary.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Each test gets a fresh page built on the project context that PalettesDbTest prepares, so the
// base has to be set up before the page and torn down after it.
class ElementListTest : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function. Without
        // this check the page would be built on a context that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        page = std::make_unique<ElementList>();
    }
    void TearDown() override
    {
        // The page goes first, while the context and database it works with still exist.
        page.reset();
        PalettesDbTest::TearDown();
    }
    QComboBox* combo(const char* name) { return page->findChild<QComboBox*>(QString::fromLatin1(name)); }
    QTableView* view() { return page->findChild<QTableView*>(QStringLiteral("ElementsModel")); }
    ElementListModel* model() { return page->tableModel(); }
    // Picks the kind by the code stored as item data, not by its translated text. An unknown code
    // gives -1 from findData, which leaves the combo with no choice.
    void chooseKind(const char* code)
    {
        QComboBox* kinds = combo("ElementCombo");
        kinds->setCurrentIndex(kinds->findData(QString::fromLatin1(code)));
    }
    // Selecting the scope does not fill the table here, so loadTable follows. The ASSERT leaves
    // only this helper when the text is not found; the calling test goes on.
    void chooseScope(const QString& text)
    {
        ASSERT_TRUE(page->selectScopeByText(text));
        page->loadTable();
    }
    // The row of the element with that name in the table model, -1 when absent.
    int rowOf(const QString& name)
    {
        // Names are compared as the source model holds them, so a row hidden by the filter is
        // still found. With equal names the first row wins.
        for (int row = 0; row < model()->rowCount(); ++row)
            if (listCell(model(), row, ElementList::NameCol).text() == name)
                return row;
        return -1;
    }
    QString cell(const QString& name, int column) { return listCell(model(), rowOf(name), column).text(); }
    // Reads through the proxy, so the names come in sorted order and without the filtered rows.
    QStringList shownNames()
    {
        QStringList names;
        ElementListProxyFilterModel* proxy = page->proxyModel();
        for (int row = 0; row < proxy->rowCount(); ++row)
            names << proxy->index(row, ElementList::NameCol).data().toString();
        return names;
    }
    // Rows and columns are those of the proxy, as the view's selection model works on it. The old
    // selection is cleared once and the cells are then added one by one, which allows gaps; an
    // empty list just clears.
    void selectCells(const QVector<QPair<int, int>>& cells)
    {
        view()->selectionModel()->clearSelection();
        for (const auto& c : cells)
            view()->selectionModel()->select(page->proxyModel()->index(c.first, c.second), QItemSelectionModel::Select);
    }

    std::unique_ptr<ElementList> page;
};

TEST_F(ElementListTest, SelectorsAndScopeTreeFromTheDatabase)
{
    QComboBox* kinds = combo("ElementCombo");
    ASSERT_EQ(kinds->count(), 8);
    EXPECT_EQ(kinds->itemText(1), QStringLiteral("Реперы"));
    EXPECT_EQ(kinds->itemData(7).toString(), QStringLiteral("IGS"));
    QComboBox* cycles = combo("CyclesCombo");
    ASSERT_EQ(cycles->count(), 3);
    // Row 0 stands for no particular cycle and carries -1, so cycle 1 is at row 1 and cycle 2 at
    // row 2.
    EXPECT_EQ(cycles->itemData(0).toInt(), -1);
    EXPECT_EQ(cycles->itemText(1), QStringLiteral("Цикл 1: 01.03.23-31.03.23 (весна)"));
    // The current position is chosen and underlined; "Все" leads the tree.
    EXPECT_EQ(combo("PositionCombo")->currentText(), QStringLiteral("Поз.1"));
    QStandardItemModel* scopes = page->scopeModel();
    EXPECT_EQ(scopes->item(0)->text(), QStringLiteral("Все"));
    // The position sits four levels deep, under the item that follows "Все". Its sibling child(1),
    // checked below, must not be underlined.
    const QStandardItem* position = scopes->item(1)->child(0)->child(0)->child(0);
    EXPECT_EQ(position->text(), QStringLiteral("Поз.1"));
    EXPECT_TRUE(position->font().underline());
    EXPECT_FALSE(scopes->item(1)->child(0)->child(0)->child(1)->font().underline());
}

TEST_F(ElementListTest, CellsAndRolesOfEveryKind)
{
    // The page starts on the current position, so the scope is widened first. The five rows are
    // Р1, the three ДМ marks and ИГС1.
    chooseScope(QStringLiteral("Все"));
    // RP first, IGS last, every kind appended in its fixed order.
    ASSERT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(listCell(model(), 0, ElementList::NameCol).text(), QStringLiteral("Р1"));
    EXPECT_EQ(listCell(model(), 4, ElementList::NameCol).text(), QStringLiteral("ИГС1"));

    const int dm2 = rowOf(QStringLiteral("ДМ2"));
    const ListCell id = listCell(model(), dm2, ElementList::IdCol);
    EXPECT_EQ(id.text(), QStringLiteral("11"));
    EXPECT_EQ(id.data(Qt::UserRole).toInt(), 11);
    EXPECT_EQ(id.data(Qt::UserRole + 1).toString(), QStringLiteral("dm_elements"));
    EXPECT_EQ(id.data(Qt::UserRole + 2).toString(), QStringLiteral("position_id"));
    EXPECT_FALSE(id.isEditable());
    const ListCell type = listCell(model(), dm2, ElementList::TypeCol);
    // The expected name is read from the database rather than written here, so the test follows
    // whatever the table holds.
    const QString typeName = db().scalar("select name from dm_types where type_id = 'dm'");
    EXPECT_EQ(type.text(), typeName);
    EXPECT_EQ(type.data(Qt::UserRole).toString(), QStringLiteral("dm"));
    EXPECT_EQ(type.data(Qt::UserRole + 2).value<StringMap>().value(QStringLiteral("dm")), typeName);
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::StateCol),
              db().scalar("select note from states where state_id = 'exist'"));
    const ListCell position = listCell(model(), dm2, ElementList::PositionCol);
    EXPECT_EQ(position.text(), QStringLiteral("Поз.1"));
    EXPECT_EQ(position.data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(position.data(Qt::UserRole + 1).toInt(), 1);
    // Two decimals for X and Y, four for Z and H: the 20.57 below is a rounded value, not a cut
    // one.
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::XCol), QStringLiteral("10.12"));
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::YCol), QStringLiteral("20.57"));
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::ZCol), QStringLiteral("0.0000"));
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::HCol), QStringLiteral("1.0000"));
    EXPECT_EQ(listCell(model(), dm2, ElementList::XCol).textAlignment(), Qt::AlignCenter);
    // Cycle numbers sorted, a cycle with two measurements twice; three photos.
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::MeasuresCol), QStringLiteral("Цикл: 1,2,2"));
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::PhotoCol), QStringLiteral("загр."));
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::AbrisCol), QStringLiteral("нет"));
    EXPECT_EQ(cell(QStringLiteral("ДМ10"), ElementList::MeasuresCol), QStringLiteral("Нет"));
    // A state missing from the states table is added with an empty name.
    EXPECT_EQ(cell(QStringLiteral("ДМ10"), ElementList::StateCol), QString());
    // The choices offered for a state have to include the element's own id, even one the states
    // table lacks.
    const StringMap states = listCell(model(), rowOf(QStringLiteral("ДМ10")), ElementList::StateCol)
                                 .data(Qt::UserRole + 2).value<StringMap>();
    EXPECT_TRUE(states.contains(QStringLiteral("gone")));
    // Geology wells: no measurements, no files.
    EXPECT_EQ(cell(QStringLiteral("ИГС1"), ElementList::MeasuresCol), QStringLiteral("Нет"));
    for (int column : {ElementList::PhotoCol, ElementList::AbrisCol, ElementList::GeocolCol})
        EXPECT_EQ(cell(QStringLiteral("ИГС1"), column), QStringLiteral("-"));
}

TEST_F(ElementListTest, ScopeAndCycleNarrowTheTable)
{
    // Поз.1 holds ДМ2 and ДМ10, Поз.2 holds ДМ1a, and their common object holds all three. Hence
    // the counts 2, 1 and 3.
    chooseKind("DM");
    // The current position is the scope at first.
    EXPECT_EQ(model()->rowCount(), 2);
    chooseScope(QStringLiteral("Поз.2"));
    EXPECT_EQ(model()->rowCount(), 1);
    chooseScope(QStringLiteral("Объект"));
    EXPECT_EQ(model()->rowCount(), 3);
    // Changing the combo reloads the table by itself. A cycle narrows the measurements listed, not
    // the rows: all three marks stay, ДМ2 goes from "Цикл: 1,2,2" to "Цикл: 1", and ДМ1a, with
    // nothing in cycle 1, reads "Нет".
    combo("CyclesCombo")->setCurrentIndex(1);  // cycle 1
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(cell(QStringLiteral("ДМ2"), ElementList::MeasuresCol), QStringLiteral("Цикл: 1"));
    EXPECT_EQ(cell(QStringLiteral("ДМ1a"), ElementList::MeasuresCol), QStringLiteral("Нет"));
}

TEST_F(ElementListTest, NaturalSortAndNameFilter)
{
    chooseKind("DM");
    chooseScope(QStringLiteral("Все"));
    // Empties one name through an edit, to have a row without a name for the sort and the filter.
    listCell(model(), rowOf(QStringLiteral("ДМ1a")), ElementList::NameCol).setText(QString());
    // Digits are compared as numbers, so ДМ2 comes before ДМ10; compared by character, ДМ10 would
    // lead. The empty name sorts first.
    page->proxyModel()->sort(ElementList::NameCol);
    EXPECT_EQ(shownNames(), (QStringList{QString(), QStringLiteral("ДМ2"), QStringLiteral("ДМ10")}));

    auto* filter = page->findChild<QLineEdit*>(QStringLiteral("filter"));
    // The filter is a pattern that ignores case: the dot takes the 0 of ДМ10, while ДМ2 has no 1
    // to match.
    filter->setText(QStringLiteral("дм1."));
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("ДМ10")}));
    // A pattern that does not compile hides all rows instead of showing them unfiltered, and
    // typing it must not break the page.
    filter->setText(QStringLiteral("(["));
    EXPECT_TRUE(shownNames().isEmpty());
    // Erased: rows without a name stay hidden from now on.
    filter->setText(QString());
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("ДМ2"), QStringLiteral("ДМ10")}));
}

TEST_F(ElementListTest, SelectionCounterAndCopy)
{
    chooseKind("DM");
    chooseScope(QStringLiteral("Все"));
    page->proxyModel()->sort(ElementList::NameCol);
    auto* status = page->findChild<QLabel*>(QStringLiteral("StatusLabel"));
    // A known text put in beforehand shows that copying an empty selection leaves the clipboard
    // alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    selectCells({});
    page->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The counter counts rows, not cells: three cells of row 0 give 1, and cells in rows 0 and 1
    // give 2.
    selectCells({{0, 0}, {0, 1}, {0, 5}});
    EXPECT_EQ(status->text(), QStringLiteral("Выбрано: 1"));
    selectCells({{0, 1}, {0, 5}, {1, 1}});
    EXPECT_EQ(status->text(), QStringLiteral("Выбрано: 2"));
    page->copySelection();
    // Cells of a row are joined by tabs and rows by line breaks, with only the selected cells
    // taken. Row 0 gives its name and X; row 1 gives its name alone, with no empty place kept for
    // the X that was not selected.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ДМ1a\t50.00\nДМ2"));
    selectCells({});
    EXPECT_EQ(status->text(), QString());
}

TEST_F(ElementListTest, TableMenuDependsOnTheColumn)
{
    chooseScope(QStringLiteral("Все"));
    const struct {
        int column;
        const char* extra;
    } cases[] = {{ElementList::TypeCol, "Сменить тип"}, {ElementList::StateCol, "Сменить состояние"},
                 {ElementList::PositionCol, "Переместить в позицию"}, {ElementList::XCol, nullptr}};
    for (const auto& c : cases) {
        // The menu is built for the current cell, so the column is set before the actions are
        // asked for.
        view()->setCurrentIndex(page->proxyModel()->index(0, c.column));
        QStringList texts;
        // A null entry in the list stands for a separator and is written as "-" so that its place
        // is compared too.
        for (QAction* action : page->tableMenuActions())
            texts << (action ? action->text() : QStringLiteral("-"));
        QStringList expected{QStringLiteral("Показать в координатах")};
        // Only the type, state and position columns add an action, always second. For X the menu
        // has five entries, for the others six.
        if (c.extra)
            expected << QString::fromUtf8(c.extra);
        expected << QStringLiteral("Копировать в буфер") << QStringLiteral("Паспорт элемента") << QStringLiteral("-")
                 << QStringLiteral("Удалить");
        EXPECT_EQ(texts, expected) << c.column;
    }
}

TEST_F(ElementListTest, ReloadKeepsKindScopeTextAndCycleRow)
{
    chooseKind("DM");
    chooseScope(QStringLiteral("Поз.2"));
    combo("CyclesCombo")->setCurrentIndex(2);  // cycle 2
    // A cycle dated before cycle 2 now stands at row 2.
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
              "values (3, 3, '2023-06-01', '2023-06-30', 'лето')");
    // The combo is filled from the context's cycles, so these are read again before the page
    // reloads.
    ASSERT_TRUE(projectContext().loadCycles());
    page->reload();
    EXPECT_EQ(combo("ElementCombo")->currentData().toString(), QStringLiteral("DM"));
    EXPECT_EQ(combo("PositionCombo")->currentText(), QStringLiteral("Поз.2"));
    // What is kept is the row number, not the cycle. By start date the order is now cycle 1, 3, 2,
    // so row 2, which held cycle 2, gives cycle 3.
    EXPECT_EQ(combo("CyclesCombo")->currentIndex(), 2);
    EXPECT_EQ(combo("CyclesCombo")->currentData().toInt(), 3);
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(cell(QStringLiteral("ДМ1a"), ElementList::NameCol), QStringLiteral("ДМ1a"));
}

TEST_F(ElementListTest, WithoutConnectionOnlyTheFixedChoices)
{
    // The page is dropped before the context changes under it, and a new one is opened once the
    // connection is gone.
    page.reset();
    projectContext().SQLHost = QStringLiteral("127.0.0.1");
    // Nothing is expected to listen on port 1 of the local machine, so the reconnect fails.
    projectContext().SQLPort = QStringLiteral("1");
    projectContext().reconnect();
    page = std::make_unique<ElementList>();
    EXPECT_EQ(combo("ElementCombo")->count(), 8);
    EXPECT_EQ(combo("CyclesCombo")->count(), 3);  // "Все" and the context's cycles
    // Only "Все" remains in the scope tree, since the rest of it is read from the database.
    EXPECT_EQ(page->scopeModel()->rowCount(), 1);
    EXPECT_EQ(model()->rowCount(), 0);
}

} // namespace

TEST(ElementListIcons, LibraryHoldsTheListPictures)
{
    HostIconLibrary* library = loadIconLibrary(QStringLiteral(VELKA_MODULE_DIR "/PE_RESOURCES.dll"));
    // Ends the test on a library that did not load, before the null pointer reaches icon().
    ASSERT_NE(library, nullptr);
    for (int id : {101, 107, 108, 109, 110})
        EXPECT_EQ(icon(library, id).size(), QSize(16, 16)) << id;
}

// While a colleague's session holds a table of the list whole beyond a short
// bound, the list says once what it could not read, naming the holder, keeps
// the words under the table and shows no row: never elements without their
// type's or state's names, never some kinds' elements as all of them. Read
// again once the table is free, the rows come back in silence.
TEST_F(ElementListTest, AHeldTableShowsNoRowsAndSaysWhatWasNotRead)
{
    // Declared before the guard below, and so destroyed after it: the handler writes through a
    // pointer to this list.
    QStringList boxes;
    // Every message box is read and closed, until the test ends however it ends.
    struct Boxes
    {
        explicit Boxes(QStringList* texts)
        {
            HostDialogDriver::instance().watch();
            HostDialogDriver::instance().setHandler([texts](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    *texts << box->text();
                // A modal box would otherwise wait for a user and stop the test here. Its text is
                // taken before it is closed.
                HostDialogActions::reject(modal);
                return true;
            });
        }
        // The driver is shared by the whole process. A handler left in place would write to a list
        // that no longer exists, also after an ASSERT has left the test early.
        ~Boxes() { HostDialogDriver::instance().setHandler(nullptr); }
    } reading(&boxes);
    // Bounds the wait of the page's own session to 200 ms. The lock is released further down on
    // this same thread, so without a bound the page would wait for it forever.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    const struct
    {
        const char* table;
        const char* said;
        bool rebuilt;  // the list is opened anew, else only its rows are read again
    } cases[] = {
        {"ts_types", "Названия позиций, типов и состояний элементов не прочитаны из базы данных: ", true},
        {"states", "Названия позиций, типов и состояний элементов не прочитаны из базы данных: ", true},
        {"positions", "Названия позиций, типов и состояний элементов не прочитаны из базы данных: ", false},
        {"igs_elements", "Элементы не прочитаны из базы данных: ", false},
    };
    // Each case starts from the full five rows, so the zero rows checked afterwards come from the
    // lock and not from an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        page->selectScopeByText(QStringLiteral("Все"));
        page->reload();
        ASSERT_EQ(model()->rowCount(), 5);
        boxes.clear();
        // Taken on the test's own connection, apart from the page's, with the transaction left
        // open. ACCESS EXCLUSIVE is the mode that blocks even a plain SELECT.
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE")
                                               .arg(QLatin1String(c.table))).ok());
        if (c.rebuilt)
            page = std::make_unique<ElementList>();
        else
            page->reload();
        // Released before the checks, so that a failed one does not leave the table locked for the
        // teardown.
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("ROLLBACK")).ok());
        // One box for each failed read, even when several queries of the page are affected.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(QStringLiteral("таблицу %1 держит пользователь %2")
                                               .arg(QLatin1String(c.table), TestDatabase::server().user)))
            << boxes.first().toStdString();
        EXPECT_EQ(model()->rowCount(), 0);
        // The label keeps the same words as the box, which is already closed by now.
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("StatusLabel"))->text(), boxes.first());
    }
    // With all locks gone, the same page recovers on a plain reload: five rows again and no
    // further box.
    boxes.clear();
    page->selectScopeByText(QStringLiteral("Все"));
    page->reload();
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(boxes, QStringList());
}
