/*
 * Tests the measurement manager's form and the CSV writer behind its export. The form tests set
 * the project's cycles and the rows first, then open the form, which reads both on construction,
 * queue the answers to its dialogs and call the action. Results are checked in three places: the
 * recorded boxes, the table model and the dm_meas rows. The tests at the end call the CSV
 * functions directly, without a form or a database.
 */
#include "ManagersFixture.h"

#include "palettes/ElementMeasuresForm.h"
#include "palettes/KindManagers.h"
#include "palettes/MeasurementCsv.h"

#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

// The fixture's rows matter to the expected values: ДМ2 (11) has 1001 in cycle 1 and both 1002 and
// 1003 in cycle 2, while ДМ10 (12) has only 1004 in cycle 1.
class MeasurementManagerTest : public ManagersDbTest
{
protected:
    std::unique_ptr<ElementMeasuresForm> openForm()
    {
        // Cycles, kinds and rows changed after this call are not in the lists the form has already
        // filled.
        return std::make_unique<ElementMeasuresForm>();
    }
    QStringList measRows(const QString& where = QStringLiteral("true"))
    {
        // The condition goes into the SQL as it is written. Ordering by meas_dm_id last puts a
        // fresh copy, whose id is above 2000, after the older measurements of the same element and
        // cycle.
        return db().rows(QStringLiteral("select element_id, cycle_id, date, meas, device_id, performer_id from dm_meas "
                                        "where %1 order by element_id, cycle_id, meas_dm_id")
                             .arg(where));
    }
};

TEST_F(MeasurementManagerTest, ShownCyclesFollowTheProjectCyclesAndTheCombos)
{
    // The columns run from the lower cycle to the higher whichever is the base, and equal cycles
    // give one column. A cycle of -1 gives none, and an id that is set but unknown, such as 77, is
    // shown as "?".
    const struct { int base, current; QStringList headers; } cases[] = {
        {1, 2, {"Имя", "Цикл 1", "Цикл 2"}},
        {2, 1, {"Имя", "Цикл 1", "Цикл 2"}},
        {1, 1, {"Имя", "Цикл 1"}},
        {-1, 2, {"Имя", "Цикл 2"}},
        {-1, 77, {"Имя", "Цикл ?"}},
        {-1, -1, {"Имя"}},
    };
    for (const auto& c : cases) {
        // The cycles have to be in the context before the form is opened, so each case opens a new
        // one.
        projectContext().BaseCycleID = c.base;
        projectContext().CurrentCycleID = c.current;
        auto form = openForm();
        EXPECT_EQ(headers(form->tableModel()), c.headers) << c.base << " " << c.current;
    }

    projectContext().BaseCycleID = 1;
    projectContext().CurrentCycleID = 2;
    auto form = openForm();
    // Cycle 2 of ДМ2 has two measurements, of 2 and 3 September, and its cell shows the second.
    EXPECT_EQ(tableRows(form->tableModel()),
              (QStringList{"ДМ10|05.03.2023|--", "ДМ2|02.03.2023|03.09.2023"}));
    // A cell carries the id of the measurement it shows, or -1 when it has none.
    EXPECT_EQ(form->tableModel()->item(1, 2)->data(Qt::UserRole).toInt(), 1003);
    EXPECT_EQ(form->tableModel()->item(0, 2)->data(Qt::UserRole).toInt(), -1);
    // Rows start checked, so the actions below take in every row unless a test changes the checks.
    EXPECT_EQ(form->tableModel()->item(0, 0)->checkState(), Qt::Checked);
    // The source later than the destination: the columns still run from the earlier cycle.
    auto* base = form->findChild<QComboBox*>(QStringLiteral("BaseCyclesCombo"));
    auto* current = form->findChild<QComboBox*>(QStringLiteral("CurrentCyclesCombo"));
    // Both combos now stand at cycle 1, which leaves a single column.
    current->setCurrentIndex(current->findData(1));
    EXPECT_EQ(headers(form->tableModel()), (QStringList{"Имя", "Цикл 1"}));
    base->setCurrentIndex(base->findData(2));
    EXPECT_EQ(headers(form->tableModel()), (QStringList{"Имя", "Цикл 1", "Цикл 2"}));
    // "Все" lists the marks of every position.
    auto* scope = form->findChild<QComboBox*>(QStringLiteral("PositionCombo"));
    EXPECT_EQ(scope->currentText(), QStringLiteral("Поз.1"));
    scope->setCurrentIndex(0);
    // The third row is ДМ1a of the other position.
    EXPECT_EQ(form->tableModel()->rowCount(), 3);
}

TEST_F(MeasurementManagerTest, CopyWritesTheCopiesAndDeletesOnlyReplacedMeasurements)
{
    auto form = openForm();
    // Two answers: one confirms the copy, one replaces the measurement of ДМ2. ДМ10 has nothing in
    // cycle 2, so it raises no question.
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Yes);
    form->copyMeasurements();
    EXPECT_EQ(boxes, (QStringList{"Внимание|Для выделенных элементов будут скопированы измерения \n из цикла 1 в цикл 2",
                                  "Внимание!|Элемент уже содержит измерения, заменить их ? "}));
    // Only 1003, the measurement shown in the cell, is replaced. The earlier 1002 (101.4) stays
    // beside the copy of 1001.
    EXPECT_EQ(measRows(QStringLiteral("cycle_id = 2")),
              (QStringList{"11|2|2023-09-02|101.4|1|1", "11|2|2023-03-02|101.5|1|1", "12|2|2023-03-05|102.25|1|1"}));
    EXPECT_EQ(db().scalar("select count(*) from dm_meas where meas_dm_id = 1003"), QStringLiteral("0"));
    // The cell of ДМ2 shows the copy of 2 March although 1002 of 2 September is also in cycle 2,
    // so the later date does not decide here.
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{"ДМ10|05.03.2023|05.03.2023", "ДМ2|02.03.2023|02.03.2023"}));
}

TEST_F(MeasurementManagerTest, AReplacementThatCannotBeWrittenKeepsTheDestination)
{
    // A source without its performer, or without its elevation: named, not copied, nothing replaced.
    for (const char* missing : {"performer_id = null", "meas = null"}) {
        SCOPED_TRACE(missing);
        // Spoils only the source of ДМ2, one column at a time. The row is repaired at the end of
        // each pass, so the second pass tests its own column alone.
        db().exec(QStringLiteral("update dm_meas set %1 where meas_dm_id = 1001").arg(QLatin1String(missing)));
        auto form = openForm();
        boxes.clear();
        answerBox(QMessageBox::Yes);
        // In the first pass only ДМ2 has a destination to replace. In the second ДМ10 has the copy
        // from the first pass as well, and this one answer covers both.
        answerBox(QMessageBox::YesToAll);
        answerBox(QMessageBox::Ok);
        form->copyMeasurements();
        // value(2) gives an empty string when fewer boxes came up, so the test fails instead of
        // stopping the process.
        EXPECT_EQ(boxes.value(2), QStringLiteral("Внимание|Не удалось перенести измерения элементов:\nДМ2"));
        // Both measurements of ДМ2 survive, while ДМ10 is copied all the same. It still has one
        // row after the second pass, because its copy was replaced and not added to.
        EXPECT_EQ(measRows(QStringLiteral("cycle_id = 2")),
                  (QStringList{"11|2|2023-09-02|101.4|1|1", "11|2|2023-09-03|101.45|1|1", "12|2|2023-03-05|102.25|1|1"}));
        db().exec("update dm_meas set performer_id = 1, meas = 101.5 where meas_dm_id = 1001");
    }
}

TEST_F(MeasurementManagerTest, InScopeAllAMarkOfAnotherPositionCopiesToo)
{
    // Gives ДМ1a of the other position a source in cycle 1, without which there would be nothing
    // to copy for it.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
              " values (13, 1, 1, '2023-03-04', 7, 1)");
    auto form = openForm();
    form->findChild<QComboBox*>(QStringLiteral("PositionCombo"))->setCurrentIndex(0);
    ASSERT_EQ(form->tableModel()->rowCount(), 3);
    answerBox(QMessageBox::Yes);
    // Refuses the replacement for ДМ2 only; the marks without a measurement in cycle 2 are still
    // copied.
    answerBox(QMessageBox::No);
    form->copyMeasurements();
    EXPECT_EQ(measRows(QStringLiteral("cycle_id = 2 and element_id <> 11")),
              (QStringList{"12|2|2023-03-05|102.25|1|1", "13|2|2023-03-04|7|1|1"}));
}

TEST_F(MeasurementManagerTest, ARefusedCopyKeepsEveryMeasurement)
{
    // Fails the insert for ДМ2 and lets other elements through, so part of the copy could succeed
    // if the rows were not written in one transaction.
    db().exec("create function refuse_dm2() returns trigger language plpgsql as $$ begin "
              " if new.element_id = 11 then raise exception 'refused'; end if; return new; end $$;"
              "create trigger refuse_dm2 before insert on dm_meas for each row execute function refuse_dm2()");
    auto form = openForm();
    const QStringList before = measRows();
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Yes);
    // The third answer closes the error box, which comes after the confirmation and the
    // replacement question.
    answerBox(QMessageBox::Ok);
    form->copyMeasurements();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes.at(2).startsWith(QStringLiteral("Ошибка|Не удалось перенести измерения:\n")))
        << boxes.at(2).toStdString();
    // Neither the deletion of 1003 nor a copy for ДМ10 remains: the failed insert undoes the whole
    // action.
    EXPECT_EQ(measRows(), before);
}

TEST_F(MeasurementManagerTest, DuplicateNamesAndUncheckedRowsNeverTakePart)
{
    // Two marks of one name in one position: a database not yet brought up
    // to one name per position.
    db().exec("alter table dm_elements drop constraint dm_elements_position_name_key");
    // Mark 14 takes the name of mark 11 in the same position, which the constraint dropped above
    // would refuse.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
              " overriding system value values (14, 'dm', 'ДМ2', 'exist', 1, 0, 0);"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
              " values (14, 1, 1, '2023-03-04', 7, 1)");
    auto form = openForm();
    ASSERT_EQ(form->tableModel()->rowCount(), 3);
    // Leaves the two rows named ДМ2 as the only checked ones.
    form->tableModel()->item(0, 0)->setCheckState(Qt::Unchecked);  // ДМ10
    const QStringList before = measRows();
    // One answer only: the rows that share a name are left out, so the replacement of 1003 is
    // never asked about.
    answerBox(QMessageBox::Yes);
    form->copyMeasurements();
    answerCycleDialog(1);
    answerBox(QMessageBox::Yes);
    form->deleteCycleMeasurements();
    // Both actions were confirmed, yet neither the unchecked ДМ10 nor the checked marks of the
    // shared name changed.
    EXPECT_EQ(measRows(), before);
    // Nothing is left in the queue, so each expected dialog did open.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // The menu's actions: all checked, then inverted.
    form->checkAll();
    // Checking all first makes the result independent of the row unchecked above.
    form->invertChecks();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(form->tableModel()->item(row, 0)->checkState(), Qt::Unchecked);
}

TEST_F(MeasurementManagerTest, DeleteForACycleRemovesTheCheckedMeasurementsOfThatCycle)
{
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
              " values (13, 1, 1, '2023-03-04', 7, 1)");
    auto form = openForm();
    // Deletion asks for its cycle in a dialog of its own, then for a confirmation, so the answers
    // are queued in that order.
    answerCycleDialog(1);
    answerBox(QMessageBox::Yes);
    form->deleteCycleMeasurements();
    EXPECT_EQ(boxes, (QStringList{"Укажите цикл измерений",
                                  "Внимание|Для выделенных элементов будут удалены измерения\n для цикла 1 "}));
    // ДМ1a stands in the other position: outside the scope.
    EXPECT_EQ(measRows(QStringLiteral("cycle_id = 1")), QStringList{"13|1|2023-03-04|7|1|1"});
    // Both measurements of ДМ2 in cycle 2 are still there, the one not shown included.
    EXPECT_EQ(measRows(QStringLiteral("cycle_id = 2")).size(), 2);
    // The cells of cycle 1 are emptied in the open form, while the row of each mark stays.
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{"ДМ10|--|--", "ДМ2|--|03.09.2023"}));
}

TEST_F(MeasurementManagerTest, ARefusedDeletionSaysWhyAndKeepsEveryMeasurement)
{
    // A user allowed to read but not to delete, as the server tells it.
    db().exec("create function refuse_dm_delete() returns trigger language plpgsql as $$ begin "
              " raise exception 'permission denied for table dm_meas'; end $$;"
              "create trigger refuse_dm_delete before delete on dm_meas for each row execute function refuse_dm_delete()");
    auto form = openForm();
    const QStringList before = measRows();
    answerCycleDialog(2);
    answerBox(QMessageBox::Yes);
    // The deletion is confirmed before it is tried, so the refusal comes as a third box.
    answerBox(QMessageBox::Ok);
    form->deleteCycleMeasurements();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes.at(2).startsWith(QStringLiteral("Ошибка|Не удалось удалить измерения:\n")))
        << boxes.at(2).toStdString();
    // The server's own message has to reach the user, not just the form's sentence about the
    // failure.
    EXPECT_TRUE(boxes.at(2).contains(QStringLiteral("permission denied for table dm_meas"))) << boxes.at(2).toStdString();
    EXPECT_EQ(measRows(), before);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST_F(MeasurementManagerTest, WithoutAChosenCycleNothingIsCopied)
{
    // No cycle has the id 77, so the form opens without a source to copy from.
    projectContext().BaseCycleID = 77;
    auto form = openForm();
    const QStringList before = measRows();
    // The warning replaces the confirmation: it is the only box, and nothing is read or written
    // after it.
    answerBox(QMessageBox::Ok);
    form->copyMeasurements();
    EXPECT_EQ(boxes, QStringList{"Внимание|Не выбран цикл измерений"});
    EXPECT_EQ(measRows(), before);
}

TEST_F(MeasurementManagerTest, WithoutAConnectionOnlyAllAndAnEmptyTable)
{
    ProjectContext& ctx = projectContext();
    // Without a host the reconnect leaves the context with no connection. The form is opened only
    // afterwards, so it has to cope with that from the start.
    ctx.SQLHost.clear();
    ctx.reconnect();
    auto form = openForm();
    // "Все" does not come from the database, so it is there even when no position can be read.
    EXPECT_EQ(form->positionModel()->rowCount(), 1);
    EXPECT_EQ(form->positionModel()->item(0)->text(), QStringLiteral("Все"));
    EXPECT_EQ(form->tableModel()->rowCount(), 0);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST_F(MeasurementManagerTest, KindsDispatchThroughTheirRegistration)
{
    // The measurement has a fixed id, 3001, so the call to the editor can be checked against it.
    db().exec("insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
              " overriding system value values (51, 'tss', 'СТ1', 'exist', 1, 0, 0);"
              "insert into tss_meas (meas_id, element_id, cycle_id, device_id, date, meas_density, meas_heigth, "
              " performer_id) overriding system value values (3001, 51, 1, 1, '2023-03-04', 0.3, 0.5, 1)");
    QVector<int> edited;
    // Only the editing function is set, as nothing else of the kind's manager is expected to be
    // needed here.
    kindmanagers::KindManager fake;
    fake.editMeasure = [&edited](QWidget*, int measId) {
        edited << measId;
        return true;
    };
    // Registering a kind again replaces its functions. This and the removal of "rp" change a
    // registry shared by the process and must come before the form is opened, because the form
    // builds its list of kinds from it.
    kindmanagers::registerKind(QStringLiteral("tss"), fake);
    kindmanagers::unregisterKind(QStringLiteral("rp"));

    auto form = openForm();
    auto* kinds = form->findChild<QComboBox*>(QStringLiteral("ElementTypeCombo"));
    QStringList texts;
    for (int i = 0; i < kinds->count(); ++i)
        texts << kinds->itemText(i);
    // Five kinds remain, without the unregistered "rp".
    EXPECT_EQ(texts, (QStringList{"Деформационные марки", "Термометрические скважины", "Точки снегомерной съемки",
                                  "Гидрогеологические скважины", "Термостабилизационные элементы"}));
    kinds->setCurrentIndex(kinds->findData(QStringLiteral("tss")));
    ASSERT_EQ(tableRows(form->tableModel()), QStringList{"СТ1|04.03.2023|--"});

    auto* view = form->findChild<QTableView*>(QStringLiteral("MeasView"));
    // Column 0 is the name, column 1 the measurement in cycle 1 and column 2 an empty cell. Only
    // the middle one may reach the editor.
    for (int column : {0, 1, 2})
        emit view->doubleClicked(view->model()->index(0, column));
    // The id comes from the clicked cell, through the registered function and not through a
    // built-in dialog.
    EXPECT_EQ(edited, QVector<int>{3001});

    // No export layout for snow-survey points.
    answerBox(QMessageBox::Ok);
    form->exportMeasurements();
    EXPECT_EQ(boxes, QStringList{"Внимание|Экспорт в данный момент поддерживается только для термометрии (ts), "
                                 "деформаций (dm), реперов (rp) и гидрогеологии (ggs)."});
}

TEST_F(MeasurementManagerTest, ExportWritesTheCheckedMeasurementsOfTheShownCycles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meas.csv"));
    // This mark is in the other position and must be missing from the file.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
              " values (13, 1, 1, '2023-03-04', 7, 1)");
    auto form = openForm();
    // The file answers are shared by the process as well; a path left there would be used before
    // this one.
    HostFileAnswers::instance().clear();
    HostFileAnswers::instance().push(path);
    answerBox(QMessageBox::Ok);
    form->exportMeasurements();
    // The three are cycle 1 of ДМ10 and cycles 1 and 2 of ДМ2. Measurement 1002 is not shown in a
    // cell and is not counted.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Успех|Экспорт успешно завершен: измерений 3 записано в файл %1").arg(path)});
    ASSERT_FALSE(HostFileAnswers::instance().requests().empty());
    EXPECT_EQ(HostFileAnswers::instance().requests().back().caption, QStringLiteral("Сохранить измерения"));
    EXPECT_EQ(HostFileAnswers::instance().requests().back().filter, QStringLiteral("CSV files (*.csv)"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // For cycle 2 of ДМ2 the file has 101.450 from 1003, and 101.4 is absent. Rows follow the
    // table, then the cycles.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ10;05.03.2023;102.250;SN-77\n"
                             "ДМ2;02.03.2023;101.500;SN-77\nДМ2;03.09.2023;101.450;SN-77\n"));
    file.close();

    // A file that cannot be opened: the message, the old file untouched elsewhere.
    boxes.clear();
    // The directory "missing" does not exist, so opening fails; the system's reason is added to
    // the message.
    HostFileAnswers::instance().push(dir.filePath(QStringLiteral("missing/meas.csv")));
    answerBox(QMessageBox::Ok);
    form->exportMeasurements();
    EXPECT_EQ(boxes, QStringList{"Ошибка|Не удалось открыть файл для записи.\nNo such file or directory"});

    // Nothing checked: nothing to export.
    boxes.clear();
    form->uncheckAll();
    answerBox(QMessageBox::Ok);
    form->exportMeasurements();
    EXPECT_EQ(boxes, QStringList{"Информация|Нет данных для экспорта."});
}

// A measurement listed but gone from the database when the export reads it:
// no file that would pass for the whole export, and no success.
TEST_F(MeasurementManagerTest, ExportOfAMeasurementDeletedMeanwhileWritesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meas.csv"));
    auto form = openForm();
    // Runs after the form has listed the mark, so its cell still holds the id of a row that is
    // gone.
    db().exec("delete from dm_meas where element_id = (select element_id from dm_elements where element_name = 'ДМ10')");
    HostFileAnswers::instance().clear();
    // Past requests are kept apart from the queued answers and have to be cleared too, or the
    // check that no file was asked for could see those of an earlier test.
    HostFileAnswers::instance().clearRequests();
    answerBox(QMessageBox::Ok);
    form->exportMeasurements();
    EXPECT_TRUE(HostFileAnswers::instance().requests().empty());  // refused before a file is asked for
    // One of three measurements is missing. The two of ДМ2 could be read, but a partial file is
    // not written.
    EXPECT_EQ(boxes, QStringList{"Внимание|Не прочитаны из базы данных выбранные измерения (1): их уже нет в базе данных "
                                 "или соединение потеряно. Файл не записан.\nОбновите список и повторите экспорт."});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MeasurementManagerTest, ExportReadsEachKindsValuesThroughItsRecord)
{
    // Р1 (41) stands in Поз.2: the scope "Все" shows it.
    db().exec("insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
              " overriding system value values (61, 'ts', 'ТС1', 'exist', 1, 0, 0);"
              "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
              " overriding system value values (71, 'ggs', 'ГГС1', 'exist', 1, 0, 0);"
              "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas, performer_id) values "
              " (61, 1, 1, '2023-03-04', -5.5, '1.00:-1.2|1.50:-1.35', 1), (61, 2, 1, '2023-09-04', NULL, '', 1);"
              "insert into rp_meas (element_id, cycle_id, device_id, date, meas, precis, performer_id) values "
              " (41, 2, 1, '2023-09-05', 12.3456789, 0.015, 1);"
              "insert into ggs_meas (element_id, cycle_id, device_id, date, meas, performer_id) values "
              " (71, 1, 1, '2023-03-06', -1.234, 1)");
    // The text stored for a well holds depth and temperature pairs: "1.00:-1.2|1.50:-1.35" gives
    // the columns 1 and 1.5. The well's second measurement has no pairs, so a new header without
    // depth columns precedes it. The other kinds have one header for the whole file.
    const struct { const char* kind; const char* text; } cases[] = {
        {"ts", "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;1;1.5\n"
               "ТС1;SN-77;04.03.2023;12:00:00;-5.50;-1.20;-1.35\n"
               "Имя;Серийный номер;Дата замера;Время замера;Темп.возд\n"
               "ТС1;SN-77;04.09.2023;12:00:00;\n"},  // no air temperature: an empty cell, never 0
        {"rp", "Имя;Дата;Отметка;Точность;SN прибора\nР1;05.09.2023;12.3456789;0.015;SN-77\n"},
        {"ggs", "Имя;Дата;Уровень ГВ;SN прибора\nГГС1;06.03.2023;-1.234;SN-77\n"},
    };
    QTemporaryDir dir;
    auto form = openForm();
    // Set once before the loop: the scope has to survive each change of kind, or Р1 would not be
    // listed.
    form->findChild<QComboBox*>(QStringLiteral("PositionCombo"))->setCurrentIndex(0);
    auto* kinds = form->findChild<QComboBox*>(QStringLiteral("ElementTypeCombo"));
    for (const auto& c : cases) {
        kinds->setCurrentIndex(kinds->findData(QString::fromLatin1(c.kind)));
        const QString path = dir.filePath(QString::fromLatin1(c.kind) + QStringLiteral(".csv"));
        // Each kind takes one path and one answer, so a pass that did not ask for its file would
        // shift the paths of those after it.
        HostFileAnswers::instance().push(path);
        answerBox(QMessageBox::Ok);
        form->exportMeasurements();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.kind;
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QString::fromUtf8(c.text)) << c.kind;
    }
}

// Builds one export row. The defaults for air and series suit the kinds other than "ts", whose
// expected lines contain neither.
MeasureExportRow row(const QString& name, const QDate& date, QVector<double> values, const QString& serial,
                     double air = 0, QMap<double, double> series = {})
{
    // The braces fill MeasureValues by position, so these arguments must keep the order of its
    // fields.
    return MeasureExportRow{name, date, kindmanagers::MeasureValues{serial, values, air, series}};
}

// Every reading is exported as measured, with at least the layout's places: a file exported and
// imported again gives the same values (101.23456 was written 101.235, two depths 1.21 and 1.24 one "1.2").
TEST(MeasurementCsv, LayoutsOfTheFourKinds)
{
    const QDate d(2024, 5, 7);
    // The places are a minimum: 12.3 becomes 12.3000 for "rp" and 1 becomes 1.000 for "dm", while
    // 101.23456 keeps all its digits. For "ts" a header is written when the depths differ from
    // those of the row before. Both rows of Т1 share one, and Т3 needs the 1 and 1.5 header again
    // because Т2 came between. In the serials an apostrophe goes before "=" or "@" where a
    // separator would start a new cell.
    const struct { const char* kind; QVector<MeasureExportRow> rows; const char* text; } cases[] = {
        {"dm", {row("ДМ1", d, {101.23456}, "SN-77")}, "Имя;Дата;Отметка;SN прибора\nДМ1;07.05.2024;101.23456;SN-77\n"},
        {"rp", {row("Р1", d, {12.3, 0.0049}, "A")},
         "Имя;Дата;Отметка;Точность;SN прибора\nР1;07.05.2024;12.3000;0.0049;A\n"},
        {"ggs", {row("Г1", d, {-1.234}, "")}, "Имя;Дата;Уровень ГВ;SN прибора\nГ1;07.05.2024;-1.234;\n"},
        {"ts",
         {row("Т1", d, {}, "S", -12.5, {{1.0, -1.2}, {1.5, -1.35}}),
          row("Т1", d.addDays(1), {}, "S", -10, {{1.0, -1}, {1.5, -1}}),
          row("Т2", d, {}, "S", 1, {{1.21, 2}, {1.24, 3}}),
          row("Т3", d, {}, "S", 2, {{1.0, 4}, {1.5, 5}}),
          row("Т4", d, {}, "S", 3, {})},
         "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;1;1.5\n"
         "Т1;S;07.05.2024;12:00:00;-12.50;-1.20;-1.35\n"
         "Т1;S;08.05.2024;12:00:00;-10.00;-1.00;-1.00\n"
         "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;1.21;1.24\n"
         "Т2;S;07.05.2024;12:00:00;1.00;2.00;3.00\n"
         "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;1;1.5\n"
         "Т3;S;07.05.2024;12:00:00;2.00;4.00;5.00\n"
         "Имя;Серийный номер;Дата замера;Время замера;Темп.возд\n"
         "Т4;S;07.05.2024;12:00:00;3.00\n"},
        // A serial a spreadsheet opening the file with "," would split and compute.
        {"dm", {row("ДМ1", d, {1}, "ok,=40+2"), row("ДМ2", d, {2}, "x;@SUM(1)")},
         "Имя;Дата;Отметка;SN прибора\nДМ1;07.05.2024;1.000;\"ok,'=40+2\"\nДМ2;07.05.2024;2.000;\"x;'@SUM(1)\"\n"},
        // A well without temperatures before any header gets none.
        {"ts", {row("Т4", d, {}, "S", 3, {})}, "Т4;S;07.05.2024;12:00:00;3.00\n"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = measurementCsv(QString::fromLatin1(c.kind), c.rows);
        EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(c.text)) << c.kind;
        // The file starts with the text itself, without a UTF-8 byte order mark.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    }
    EXPECT_TRUE(isExportableMeasureKind(QStringLiteral("ggs")));
    // Kinds without a layout are refused here, so the form can warn before it asks for a file.
    EXPECT_FALSE(isExportableMeasureKind(QStringLiteral("tsg")));
}

TEST(MeasurementCsv, ReplacesTheFileWholeOrReportsWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing flushes the old text to disk and lets the same QFile be opened again for reading
    // below.
    old.close();
    // The parent directory is missing, and the writer reports that it cannot open the file instead
    // of creating the path.
    EXPECT_EQ(writeCsvFile(dir.filePath(QStringLiteral("no/such.csv")), "x"), CsvWriteStatus::CannotOpen);
    EXPECT_EQ(writeCsvFile(path, "new;text\n"), CsvWriteStatus::Written);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Equal to the new text alone: nothing of "old" is left before or after it.
    EXPECT_EQ(old.readAll(), QByteArray("new;text\n"));
}

} // namespace
