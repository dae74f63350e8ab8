/*
 * Exercises the TSG catalogue form and the type selector against a real database, pressing buttons
 * and editing fields through the child widgets' object names. Each change is checked on both
 * sides, in the widgets and in tsg_catalog, because the list, the loaded record and the stored row
 * are updated at different moments. Edits reach the database with Save, while New, Copy and Delete
 * write at once. Answers to message boxes, menus and file dialogs are queued before the call that
 * opens them. Entry 1 is the template entry, which Delete refuses and the selector prefers.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGCatalogSelector.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCodec>
#include <QToolButton>

namespace {

using Map = QMap<double, double>;

// Each row as "name|note", read from the model, so it shows what the list displays and not what
// the database holds.
QStringList listRows(QWidget& form)
{
    QAbstractItemModel* m = childNamed<QTableView>(form, "TSGRecordsList")->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
    return rows;
}

// Selects the list row showing the name, as a click does.
void select(QWidget& form, const QString& name)
{
    // Names are compared in full and the first match wins. A missing name is recorded as a
    // failure, but the test goes on with the old selection.
    auto* view = childNamed<QTableView>(form, "TSGRecordsList");
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == name) {
            view->selectRow(r);
            return;
        }
    ADD_FAILURE() << "no row " << name.toStdString();
}

// Each column as "speed:coefficient", taken from rows 0 and 1. An empty column reads ":", and a
// table without columns gives an empty list.
QStringList heatCells(QWidget& form)
{
    QAbstractItemModel* m = childNamed<QTableView>(form, "HeatExchangeView")->model();
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c)
        cells << m->index(0, c).data().toString() + QLatin1Char(':') + m->index(1, c).data().toString();
    return cells;
}

// Looks the button up as QAbstractButton, so push buttons and tool buttons both work.
void click(QWidget& form, const char* name) { childNamed<QAbstractButton>(form, name)->click(); }

// The bytes an exported file is expected to hold, since the export is encoded in Windows-1251 and
// not in UTF-8.
QByteArray cp1251(const QString& text) { return QTextCodec::codecForName("Windows-1251")->fromUnicode(text); }

} // namespace

TEST_F(TsgDbTest, NewOnAnEmptyCatalogueTakesTheDefaultsOnce)
{
    TSGCatalogForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Типовые элементы ТСГ"));
    EXPECT_TRUE(listRows(form).isEmpty());
    QAbstractItemModel* m = childNamed<QTableView>(form, "TSGRecordsList")->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Примечание"));

    click(form, "CreateBTN");
    // The defaults are zero area, an efficiency of 1, the switch on and no heat exchange pairs;
    // the name doubles as the note.
    EXPECT_EQ(db().rows("select catalog_id, name, note, condensator_area, vaporizer_eff, exchanger_switch, heat_exchange_params"
                        " from tsg_catalog"),
              QStringList{QStringLiteral("1|Новый СОУ|Новый СОУ|0|1|1|")});
    EXPECT_EQ(listRows(form), QStringList{QStringLiteral("Новый СОУ|Новый СОУ")});
    ASSERT_NE(form.currentRecord(), nullptr);
    EXPECT_EQ(form.currentRecord()->catalog_id, 1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("СОУ: Новый СОУ"));
    // Display formats differ by field: an efficiency shows at least one decimal, a radius six.
    EXPECT_EQ(childNamed<QLineEdit>(form, "VaporizerEff")->text(), "1.0");
    EXPECT_EQ(childNamed<QLineEdit>(form, "CondensatorRadius")->text(), "0.000000");

    // The name exists now: nothing is added, the entry stays selected.
    click(form, "CreateBTN");
    EXPECT_EQ(db().scalar("select count(*) from tsg_catalog"), "1");
    EXPECT_EQ(listRows(form).size(), 1);
    EXPECT_EQ(form.currentRecord()->catalog_id, 1);
}

// "Новый" starts an empty entry, also beside the template entry: another
// type's parameters the form never showed are not stored under the new name.
TEST_F(TsgDbTest, NewStartsEmptyBesideTheTemplateAndCopyPrefixesWithoutABlank)
{
    addEntry(1, "Тип 1", "X", "0.00:12.50|5.00:20.00");
    TSGCatalogForm form;
    click(form, "CreateBTN");
    // The seeded entry has a nonzero vaporizer radius and two heat exchange pairs, so zeros and an
    // empty string here prove that nothing was carried over.
    EXPECT_EQ(db().rows("select name, note, condensator_area, vaporizer_radius, heat_exchange_params from tsg_catalog"
                        " where catalog_id = 2"),
              QStringList{QStringLiteral("Новый СОУ|Новый СОУ|0|0|")});
    EXPECT_EQ(form.currentRecord()->catalog_id, 2);

    select(form, QStringLiteral("Тип 1"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("СОУ: Тип 1"));
    childNamed<QLineEdit>(form, "Note")->setText("unsaved");  // edits are not copied
    click(form, "CopyBTN");
    // The copy is made from the stored entry: its note is the prefixed X, not the unsaved text.
    // The prefix goes before name and note alike, with no blank after it.
    EXPECT_EQ(db().rows("select name, note, heat_exchange_params from tsg_catalog where catalog_id = 3"),
              QStringList{QStringLiteral("(копия)Тип 1|(копия)X|0.00:12.50|5.00:20.00")});
    EXPECT_EQ(form.currentRecord()->catalog_id, 1);  // the selection stays
    click(form, "CopyBTN");                            // that copy exists already
    // Three rows are the template, the new entry and one copy; the second press found the prefixed
    // name in use.
    EXPECT_EQ(db().scalar("select count(*) from tsg_catalog"), "3");
    EXPECT_EQ(listRows(form).size(), 3);
    EXPECT_EQ(db().scalar("select note from tsg_catalog where catalog_id = 1"), "X");
}

TEST_F(TsgDbTest, DeleteRefusesTheTemplateAndKeepsARowItCouldNotDelete)
{
    addEntry(1, "Тип 1", "X");
    addEntry(2, "Тип 2", "Y");
    addEntry(3, "Тип 3", "Z");
    TSGCatalogForm form;
    // Selecting entry 1 and pressing Delete must leave both the list and the table at three rows.
    select(form, QStringLiteral("Тип 1"));
    click(form, "DeleteBTN");
    EXPECT_EQ(listRows(form).size(), 3);
    EXPECT_EQ(db().scalar("select count(*) from tsg_catalog"), "3");

    select(form, QStringLiteral("Тип 2"));
    click(form, "DeleteBTN");
    EXPECT_EQ(listRows(form), (QStringList{QStringLiteral("Тип 1|X"), QStringLiteral("Тип 3|Z")}));
    EXPECT_EQ(db().scalar("select string_agg(catalog_id::text, ',' order by catalog_id) from tsg_catalog"), "1,3");
    // The deleted entry stays shown; a Save then writes nothing.
    ASSERT_NE(form.currentRecord(), nullptr);
    // The fields still hold the deleted entry's values, so Save has something to write, but the
    // row count below shows that it does not bring the entry back.
    EXPECT_EQ(childNamed<QLineEdit>(form, "Name")->text(), QStringLiteral("Тип 2"));
    click(form, "SaveBtn");
    EXPECT_EQ(db().scalar("select count(*) from tsg_catalog"), "2");

    // A trigger makes the database itself refuse every further delete, which gives a failure after
    // the form's own checks have passed. Its text must reach the user.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'занято'; end $$;"
              "create trigger refuse before delete on tsg_catalog for each row execute function refuse()");
    select(form, QStringLiteral("Тип 3"));
    QString seen;
    answerMessageBox(&seen);
    click(form, "DeleteBTN");
    EXPECT_TRUE(seen.startsWith(QStringLiteral("Внимание|Каталог не изменен:\n"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("занято")));
    // The row leaves the list only after the database has deleted it, so a refused delete keeps
    // both the row and the selection.
    EXPECT_EQ(listRows(form).size(), 2);
    EXPECT_EQ(form.currentRecord()->catalog_id, 3);
}

TEST_F(TsgDbTest, SaveWritesTheFieldsAndTheListRow)
{
    addEntry(1, "Тип 1", "X", "0.00:12.50");
    TSGCatalogForm form;
    QString seen;
    // The answer has to be in place before the click, as the box opens during it. The text arrives
    // as "title|message".
    answerMessageBox(&seen);
    click(form, "SaveBtn");
    EXPECT_EQ(seen, QStringLiteral("Внимание|Ничего не выбрано!"));

    select(form, QStringLiteral("Тип 1"));
    // The stored radius is 0.0123456789 and the field shows it rounded to six decimals, which
    // matters for the Save below.
    EXPECT_EQ(childNamed<QLineEdit>(form, "VaporizerRadius")->text(), "0.012346");
    EXPECT_EQ(childNamed<QLineEdit>(form, "CondensatorEff")->text(), "0.9");
    // The validators take digits, a sign and one point only.
    auto* area = childNamed<QLineEdit>(form, "CondensatorArea");
    area->clear();
    // Typed key by key because a validator checks keyboard input, while setText bypasses it. The
    // comma and the letter are dropped, leaving "07".
    QTest::keyClicks(area, "0,7e");
    EXPECT_EQ(area->text(), "07");
    area->setText("0.75");
    // The apostrophes check that the name survives the way into the SQL statement.
    childNamed<QLineEdit>(form, "Name")->setText(QStringLiteral("Тип 'Б'"));
    click(form, "SaveBtn");
    // A field left as shown keeps the stored value, not the 6 decimals shown.
    EXPECT_EQ(db().rows("select name, note, condensator_area, vaporizer_radius, condensatot_eff, heat_exchange_params"
                        " from tsg_catalog"),
              QStringList{QStringLiteral("Тип 'Б'|X|0.75|0.0123456789|0.9|0.00:12.50")});
    EXPECT_EQ(listRows(form), QStringList{QStringLiteral("Тип 'Б'|X")});
    // Save refreshes the list row but not the window title, which keeps the name the entry was
    // loaded with.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("СОУ: Тип 1"));

    // A field without a number is refused and nothing is written.
    area->setText(".");
    // A lone point passes the character filter but is no number, so the refusal has to come from
    // Save. The box needs a new answer, the first having been used up.
    answerMessageBox(&seen);
    click(form, "SaveBtn");
    EXPECT_EQ(seen, QStringLiteral("Внимание|Неверное числовое значение: ."));
    EXPECT_EQ(db().scalar("select condensator_area from tsg_catalog"), "0.75");
}

TEST_F(TsgDbTest, HeatExchangeColumnsClearAndSave)
{
    addEntry(1, "Тип 1", "X", "0.00:12.50|5.00:20.00");
    TSGCatalogForm form;
    select(form, QStringLiteral("Тип 1"));
    auto* view = childNamed<QTableView>(form, "HeatExchangeView");
    EXPECT_EQ(view->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Скорость"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("α конд."));
    // One column for each stored pair, in the stored order.
    EXPECT_EQ(heatCells(form), (QStringList{"0.00:12.50", "5.00:20.00"}));

    // The menu lists the five actions.
    QStringList menuTexts;
    // The callback receives the open menu, collects the texts and closes it without choosing, so
    // no action runs. It captures the list by reference, which must still exist when the menu
    // opens.
    HostDialogDriver::instance().answerNextMenu([&menuTexts](QMenu* menu) {
        for (QAction* a : menu->actions())
            menuTexts << a->text();
        menu->close();
    });
    form.onHeatExchangeMenuRequested(QPoint(1, 1));
    EXPECT_EQ(menuTexts, (QStringList{QStringLiteral("Создать столбец"), QStringLiteral("Удалить столбец"),
                                      QStringLiteral("Очистить"), QStringLiteral("Экспорт CSV"), QStringLiteral("Импорт CSV")}));

    view->setCurrentIndex(view->model()->index(0, 1));
    // The new column goes in before the current one: with column 1 current it lands between speeds
    // 0 and 5.
    form.insertHeatExchangeColumn();
    EXPECT_EQ(heatCells(form), (QStringList{"0.00:12.50", ":", "5.00:20.00"}));
    view->model()->setData(view->model()->index(0, 1), "7,5");  // an edited cell reads a decimal comma
    view->model()->setData(view->model()->index(1, 1), "30");
    click(form, "SaveBtn");
    // Stored pairs are ordered by speed, not by position in the table: 7.5 stands in the middle
    // column yet is written last, with two decimals.
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "0.00:12.50|5.00:20.00|7.50:30.00");

    // The table keeps its own order after a Save, so removing column 0 leaves 7.5 and then 5.
    // Overwriting the first of these with "x" drops the 7.5 pair and leaves 5.00:20.00.
    view->setCurrentIndex(view->model()->index(1, 0));
    form.removeHeatExchangeColumn();
    view->model()->setData(view->model()->index(0, 0), "x");  // a column without numbers is left out
    click(form, "SaveBtn");
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "5.00:20.00");

    form.clearHeatExchange();
    // Clearing leaves one empty column to type into rather than none. It holds no numbers, so Save
    // stores an empty string.
    EXPECT_EQ(heatCells(form), QStringList{":"});
    click(form, "SaveBtn");
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "");

    // A table left without a column, none current, takes a new one at its end.
    view->setCurrentIndex(view->model()->index(0, 0));
    // Unlike clearing, removing the last column leaves the table with none, which also takes away
    // the current index that an insert goes by.
    form.removeHeatExchangeColumn();
    ASSERT_EQ(view->model()->columnCount(), 0);
    form.insertHeatExchangeColumn();
    EXPECT_EQ(heatCells(form), QStringList{":"});
}

TEST_F(TsgDbTest, HeatExchangeCsvExportAndImport)
{
    // The name contains a point and a slash, which the suggested file name below replaces by
    // underscores: "a_b_c".
    addEntry(1, "a.b/c", "X", "0.00:12.50|5.00:20.00");
    TSGCatalogForm form;
    select(form, QStringLiteral("a.b/c"));
    HostFileAnswers& files = HostFileAnswers::instance();

    const QString path = dirPath("heat.csv");
    // Queues the path the next file dialog returns; requests() records what the form asked for.
    files.push(path);
    form.exportHeatExchangeCsv();
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].dir, dirPath(QStringLiteral("Параметры теплообмена СОУ a_b_c.csv")));
    EXPECT_EQ(files.requests()[0].filter, "csv (*.csv)");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Cells are joined by semicolons, decimals use a point and the last line has no line break.
    // The header has a plain letter a where the table shows the Greek alpha, a letter Windows-1251
    // does not contain.
    EXPECT_EQ(written.readAll(), cp1251(QStringLiteral("Скорость ветра м/с; a конд.\n0.00;12.50\n5.00;20.00")));
    written.close();

    // Importing it back into an emptied table shows the same pairs, a change
    // of the entry: the entry as loaded stays what Save compares with, and
    // Save writes the pairs.
    form.clearHeatExchange();
    // Saving the cleared table first makes the stored value empty, so the import below cannot pass
    // merely because the old pairs are still there.
    click(form, "SaveBtn");
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "");
    files.push(path);
    form.importHeatExchangeCsv();
    EXPECT_EQ(heatCells(form), (QStringList{"0.00:12.50", "5.00:20.00"}));
    EXPECT_EQ(form.currentRecord()->heatExchange, Map());
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "");  // written only by Save
    click(form, "SaveBtn");
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "0.00:12.50|5.00:20.00");
    EXPECT_EQ(form.currentRecord()->heatExchange, (Map{{0, 12.5}, {5, 20}}));

    // Cells are read by the files' one number rule, a decimal comma too; blank lines and headers are
    // skipped; later speeds win.
    QFile mixed(dirPath("mixed.csv"));
    ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
    // Line by line: the header has no numbers and is skipped; "1;2;extra" gives 1:2, its third
    // cell ignored; "2,5;3" gives 2.5:3; " 1 ; 4 " is trimmed and replaces the value for speed 1.
    // An import replaces the table, so the earlier speeds 0 and 5 are gone.
    mixed.write("speed;a\r\n1;2;extra\r\n\r\n2,5;3\r\n 1 ; 4 \r\n");
    mixed.close();
    files.push(mixed.fileName());
    form.importHeatExchangeCsv();
    EXPECT_EQ(heatCells(form), (QStringList{"1.00:4.00", "2.50:3.00"}));

    QFile commas(dirPath("commas.csv"));
    ASSERT_TRUE(commas.open(QIODevice::WriteOnly));
    // No header line and no final line break: the first line counts as data and the last is still
    // read.
    commas.write("0,00;12,50\n5,00;20,00");
    commas.close();
    files.push(commas.fileName());
    form.importHeatExchangeCsv();
    EXPECT_EQ(heatCells(form), (QStringList{"0.00:12.50", "5.00:20.00"}));

    // A line whose cells are not two numbers is left out and named, with why.
    QFile refused(dirPath("refused.csv"));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    // The first line is taken as a header and not reported. The third has a cell that is not a
    // number and the fourth has one number, so both are named, counting from 1 with the header
    // included. The good lines around them are still imported.
    refused.write("speed;a\n1;2\n3;x5\n4;\n6;7");
    refused.close();
    files.push(refused.fileName());
    QString said;
    answerMessageBox(&said);
    form.importHeatExchangeCsv();
    EXPECT_EQ(heatCells(form), (QStringList{"1.00:2.00", "6.00:7.00"}));
    EXPECT_EQ(said, QStringLiteral("Внимание|Строки файла, не прочитанные как пары чисел (не импортированы):\n"
                                   "Строка 3: «x5» — не одно число\nСтрока 4: нужны два числа"));

    // A file that cannot be opened changes nothing and says so; a cancelled dialog changes nothing.
    files.push(commas.fileName());
    // Brings the table back to known pairs, so that the two attempts that follow can be seen to
    // leave them alone.
    form.importHeatExchangeCsv();
    files.push(dirPath("missing.csv"));
    answerMessageBox(&said);
    form.importHeatExchangeCsv();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Внимание|Не удалось открыть файл %1: ").arg(dirPath("missing.csv"))))
        << said.toStdString();
    files.pushCancel();
    form.importHeatExchangeCsv();
    EXPECT_EQ(heatCells(form), (QStringList{"0.00:12.50", "5.00:20.00"}));
    // None of the imports since the last Save reached the database.
    EXPECT_EQ(db().scalar("select heat_exchange_params from tsg_catalog"), "0.00:12.50|5.00:20.00");

    // An export that cannot be written says so and leaves no file.
    QString seen;
    answerMessageBox(&seen);
    // The folder does not exist, so opening the file for writing fails, and the system's reason
    // follows the path in the message.
    const QString bad = dirPath("no/such/folder/heat.csv");
    files.push(bad);
    form.exportHeatExchangeCsv();
    EXPECT_EQ(seen, QStringLiteral("Внимание|Не удалось записать файл %1\nNo such file or directory").arg(bad));
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(TsgDbTest, IconsFromTheLibraryOrThreeDots)
{
    {
        // The inner scope ends this form before the module folder changes; the second form is
        // built afterwards and so sees the new folder.
        TSGCatalogForm form;
        const struct { const char* name; const char* tip; } buttons[] = {
            {"DeleteBTN", "Удалить"}, {"CreateBTN", "Новый"}, {"CopyBTN", "Копировать"}};
        for (const auto& b : buttons) {
            auto* button = childNamed<QToolButton>(form, b.name);
            EXPECT_FALSE(button->icon().isNull()) << b.name;
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip));
        }
        HostIconLibrary* library = loadIconLibrary(QStringLiteral(VELKA_MODULE_DIR "/PE_RESOURCES.dll"));
        EXPECT_EQ(icon(library, 104).size(), QSize(16, 16));
    }
    // With no library to load, the buttons must stay usable: the text becomes three dots and the
    // tooltip is empty.
    projectContext().ModuleDir = QStringLiteral("/nonexistent/");
    TSGCatalogForm form;
    for (const char* name : {"DeleteBTN", "CreateBTN", "CopyBTN"}) {
        auto* button = childNamed<QToolButton>(form, name);
        EXPECT_TRUE(button->icon().isNull()) << name;
        EXPECT_EQ(button->toolTip(), "");
        EXPECT_EQ(button->text(), "...");
    }
}

TEST_F(TsgDbTest, SelectorPreselectsTheTemplateElseTheFirst)
{
    {
        // With no entries there is nothing to accept, so OK is disabled and the id stays at -1.
        TSGCatalogSelector empty;
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("Укажите тип конструкции СОУ"));
        EXPECT_EQ(childNamed<QComboBox>(empty, "CatalogList")->count(), 0);
        EXPECT_FALSE(childNamed<QPushButton>(empty, "OkBtn")->isEnabled());
        EXPECT_EQ(empty.catalogId, -1);
    }
    addEntry(2, "Тип 2", "");
    // The doubled apostrophes are SQL escaping and arrive as single ones in the item text.
    addEntry(3, "Тип ''З''", "Y");
    {
        TSGCatalogSelector selector;
        auto* list = childNamed<QComboBox>(selector, "CatalogList");
        ASSERT_EQ(list->count(), 2);
        // Items read "name (note)"; an empty note keeps its brackets.
        EXPECT_EQ(list->itemText(0), QStringLiteral("Тип 2 ()"));
        EXPECT_EQ(list->itemText(1), QStringLiteral("Тип 'З' (Y)"));
        // Without entry 1 the first item is preselected.
        EXPECT_EQ(list->currentIndex(), 0);
    }
    // Inserted last, yet it becomes the preselected entry.
    addEntry(1, "Тип 1", "X");
    TSGCatalogSelector selector;
    auto* list = childNamed<QComboBox>(selector, "CatalogList");
    EXPECT_EQ(list->currentText(), QStringLiteral("Тип 1 (X)"));
    // Index 2 is entry 3 although entry 1 was inserted after it, so the list does not follow the
    // order of insertion. Accepting the dialog puts the id of the chosen item into catalogId.
    list->setCurrentIndex(2);
    childNamed<QPushButton>(selector, "OkBtn")->click();
    EXPECT_EQ(selector.result(), QDialog::Accepted);
    EXPECT_EQ(selector.catalogId, 3);
}
