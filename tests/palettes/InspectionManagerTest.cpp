/*
 * Runs the inspection manager's form against a PostgreSQL test database, with its modal dialogs
 * answered by a script. A test seeds rows, opens the form, queues one answer for each dialog in
 * the order they will appear, and calls a form method or emits a view signal. It then compares the
 * recorded box texts, the table model and the database rows. Answers have to be queued before the
 * call, because the dialogs open and close inside it. The last test skips the form and calls the
 * state recompute functions directly.
 */
#include "ManagersFixture.h"

#include "palettes/ElementStates.h"
#include "palettes/ElementsInspectionsForm.h"
#include "palettes/ManagerKinds.h"
#include "measures/InspectionSheetForm.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

namespace {

// The marks used throughout are ДМ2 (11) and ДМ10 (12) in the project's position and ДМ1a (13) in
// another. Before a test acts, their states are 'exist', 'gone' and 'lost', so both a recompute
// and its absence can be seen.
class InspectionManagerTest : public ManagersDbTest
{
protected:
    void SetUp() override
    {
        ManagersDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it has
        // to be tested here before the database is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The notes are the texts the state cells show. The sequence moves to 900, so sheets
        // written by the form get ids from 901 and cannot collide with the 501 to 503 inserted by
        // hand.
        db().exec("update states set note = 'Утрачен' where state_id = 'lost';"
                  "insert into states (state_id, note) values ('gone', 'Нет') on conflict do nothing;"
                  "select setval(pg_get_serial_sequence('dm_inspection', 'inspect_id'), 900);");
        // The base fixture loaded the states before the notes above were changed. Without a second
        // load the cells would still show the earlier texts.
        ASSERT_TRUE(projectContext().loadStates());
    }
    // Answers the next sheet dialog with that cycle and state and "Сохранить"
    // (or "Отмена" when save is false); records the dialog's element text.
    void answerSheet(int cycleId, const QString& stateId, bool save = true)
    {
        // Captures by value, because the answer runs after answerSheet has returned.
        HostDialogDriver::instance().answerNext([=](QWidget* w) {
            auto* cycle = w->findChild<QComboBox*>(QStringLiteral("CycleCombo"));
            auto* state = w->findChild<QComboBox*>(QStringLiteral("StateCombo"));
            ASSERT_NE(cycle, nullptr);
            // Read before the combo is changed, so what is recorded is the state id the dialog had
            // preselected.
            sheetStates << state->currentData().toString();
            cycle->setCurrentIndex(cycle->findData(cycleId));
            state->setCurrentIndex(state->findData(stateId));
            w->findChild<QPushButton*>(save ? QStringLiteral("ApplyBTN") : QStringLiteral("CancelBTN"))->click();
        });
    }
    QStringList sheets(const QString& table = QStringLiteral("dm_inspection"))
    {
        // A row reads like "11|2|lost|t", the last field being PostgreSQL's t or f. The inspect_id
        // in the ordering keeps a second sheet for the same element and cycle visible, in a stable
        // place.
        return db().rows(QStringLiteral("select element_id, cycle_id, state_id, photos is not null from %1 "
                                        "order by element_id, cycle_id, inspect_id")
                             .arg(table));
    }
    QStringList states()
    {
        // Takes marks of all positions, so a recompute that reaches beyond the shown rows is
        // visible too.
        return db().rows("select element_id, state_id from dm_elements order by element_id");
    }

    // Gets one entry for each sheet answered through answerSheet, cancelled ones included, so its
    // size also counts the dialogs opened.
    QStringList sheetStates;
};

TEST_F(InspectionManagerTest, OneFilledSheetBecomesTheSheetsOfTheCheckedElements)
{
    // ДМ2 already has a sheet with a photograph in cycle 2.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, state_id, photos) overriding system value "
              " values (501, 11, 2, 'exist', '\\x89504e47')");
    // Opened after the insert, because the form fills its table on construction; the cycle 2 cell
    // of ДМ2 depends on it.
    auto form = std::make_unique<ElementsInspectionsForm>();
    EXPECT_EQ(headers(form->tableModel()), (QStringList{"Имя", "Тек.состояние", "Цикл 1", "Цикл 2"}));
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{"ДМ10|Нет|--|--", "ДМ2|Существующий|--|Существующий"}));

    answerSheet(2, QStringLiteral("lost"));
    // One answer is enough: only ДМ2 has a sheet in cycle 2, so ДМ10 raises no question.
    answerBox(QMessageBox::Yes);
    form->createSheetsForCycle();
    EXPECT_EQ(sheetStates, QStringList{"exist"});  // the project's default state preselected
    EXPECT_EQ(boxes, QStringList{"Внимание!|Деформационная марка ДМ2 уже содержит ведомость обследования для цикла "
                                 "'Цикл 2' \n Заменить её?"});
    // A new sheet has no photograph, the updated one keeps its own; none for the placeholder.
    EXPECT_EQ(sheets(), (QStringList{"11|2|lost|t", "12|2|lost|f"}));
    // Every mark of the kind follows its latest sheet, 'exist' without one (ДМ1a of the other position).
    EXPECT_EQ(states(), (QStringList{"11|lost", "12|lost", "13|exist"}));
    // The same form shows the new states and sheets without being reopened.
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{"ДМ10|Утрачен|--|Утрачен", "ДМ2|Утрачен|--|Утрачен"}));
}

// The photo picked on the common sheet of a cycle goes with every sheet
// written, new or replaced; the sheet opens on the manager's current cycle.
TEST_F(InspectionManagerTest, APhotoForTheWholeCycleGoesWithEverySheet)
{
    // The replaced sheet starts without a photograph, so the "t" expected for both marks can only
    // come from the dialog.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, state_id) overriding system value "
              " values (501, 11, 2, 'exist')");
    auto form = std::make_unique<ElementsInspectionsForm>();
    auto* current = form->findChild<QComboBox*>(QStringLiteral("CurrentCyclesCombo"));
    ASSERT_NE(current, nullptr);
    current->setCurrentIndex(current->findData(2));
    // Starts at -1, so a dialog that never opened fails the check for cycle 2.
    int preselected = -1;
    // Does not use answerSheet, which would set the cycle. Here the combo is only read, so the
    // cycle of the written sheets is the preselected one.
    HostDialogDriver::instance().answerNext([&preselected](QWidget* w) {
        auto* cycle = w->findChild<QComboBox*>(QStringLiteral("CycleCombo"));
        preselected = cycle->currentData().toInt();
        QPixmap photo(4, 3);
        // A new QPixmap has undefined contents until it is filled.
        photo.fill(Qt::red);
        qobject_cast<InspectionSheetForm*>(w)->setPhoto(photo);
        auto* state = w->findChild<QComboBox*>(QStringLiteral("StateCombo"));
        state->setCurrentIndex(state->findData(QStringLiteral("lost")));
        w->findChild<QPushButton*>(QStringLiteral("ApplyBTN"))->click();
    });
    answerBox(QMessageBox::Yes);
    form->createSheetsForCycle();
    EXPECT_EQ(preselected, 2);
    EXPECT_EQ(sheets(), (QStringList{"11|2|lost|t", "12|2|lost|t"}));
}

// With nothing checked the sheet dialog still opens, and applying it writes nothing; with all
// checked, Cancel writes nothing.
TEST_F(InspectionManagerTest, NothingCheckedOrARejectedSheetWritesNothing)
{
    auto form = std::make_unique<ElementsInspectionsForm>();
    form->uncheckAll();
    answerSheet(2, QStringLiteral("lost"));
    form->createSheetsForCycle();
    form->checkAll();
    answerSheet(2, QStringLiteral("lost"), false);
    form->createSheetsForCycle();
    EXPECT_EQ(sheetStates.size(), 2);
    EXPECT_EQ(sheets(), QStringList{});
    // The states were not recomputed either: ДМ10 has no sheet and would have turned from 'gone'
    // to 'exist'.
    EXPECT_EQ(states(), (QStringList{"11|exist", "12|gone", "13|lost"}));
}

TEST_F(InspectionManagerTest, ARefusedSheetRollsBackTheWholeCycle)
{
    // Only the insert for ДМ2 raises an error; ДМ10 passes through "return new". An empty table
    // afterwards therefore means that both inserts share one transaction.
    db().exec("create function refuse_dm2() returns trigger language plpgsql as $$ begin "
              " if new.element_id = 11 then raise exception 'refused'; end if; return new; end $$;"
              "create trigger refuse_dm2 before insert on dm_inspection for each row execute function refuse_dm2()");
    auto form = std::make_unique<ElementsInspectionsForm>();
    answerSheet(2, QStringLiteral("lost"));
    // No mark has a sheet yet, so no replacement is asked about and the only box is the error.
    answerBox(QMessageBox::Ok);
    form->createSheetsForCycle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.at(0).startsWith(QStringLiteral("Ошибка|Не удалось сохранить ведомости обследования:\n")))
        << boxes.at(0).toStdString();
    EXPECT_TRUE(boxes.at(0).contains(QStringLiteral("refused")));
    EXPECT_EQ(sheets(), QStringList{});
    EXPECT_EQ(states(), (QStringList{"11|exist", "12|gone", "13|lost"}));
}

TEST_F(InspectionManagerTest, ThermometricWellsTakeTheCommonSheetWithoutStoringIt)
{
    db().exec("insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, depth, h) "
              " overriding system value values (61, 'ts', 'ТС1', 'exist', 1, 0, 0, 0, 0)");
    auto form = std::make_unique<ElementsInspectionsForm>();
    auto* kinds = form->findChild<QComboBox*>(QStringLiteral("ElementTypeCombo"));
    // Changing the kind reloads the table, so the well is the row the sheet applies to.
    kinds->setCurrentIndex(kinds->findData(QStringLiteral("ts")));
    answerSheet(1, QStringLiteral("lost"));
    form->createSheetsForCycle();
    // Exactly one row, the well's own: the common sheet leaves no further row behind.
    EXPECT_EQ(sheets(QStringLiteral("ts_inspection")), QStringList{"61|1|lost|f"});
    EXPECT_EQ(tableRows(form->tableModel()), QStringList{"ТС1|Утрачен|Утрачен|--"});
}

TEST_F(InspectionManagerTest, CopyNeverOverwritesAndDeleteRestoresTheStates)
{
    // ДМ2 has a sheet only in cycle 1, ДМ10 in both cycles with different states, so an
    // overwritten cycle 2 sheet would show as 'lost'.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, state_id) overriding system value values "
              " (501, 11, 1, 'lost'), (502, 12, 1, 'lost'), (503, 12, 2, 'exist')");
    auto form = std::make_unique<ElementsInspectionsForm>();
    answerBox(QMessageBox::Yes);
    form->copySheets();
    EXPECT_EQ(boxes, QStringList{"Внимание|Для выделенных элементов будут скопированы ведомости обследования\n"
                                 " из цикла 1 в цикл 2"});
    EXPECT_EQ(sheets(), (QStringList{"11|1|lost|f", "11|2|lost|f", "12|1|lost|f", "12|2|exist|f"}));
    // ДМ10 follows its kept cycle 2 sheet, not the 'lost' of cycle 1. ДМ1a has no sheet and goes
    // from 'lost' to 'exist', though it is not in the table.
    EXPECT_EQ(states(), (QStringList{"11|lost", "12|exist", "13|exist"}));

    // ДМ2 loses its latest sheet (cycle 1 remains), ДМ10 its cycle-2 sheet.
    db().exec("update dm_inspection set state_id = 'gone' where inspect_id = 501");
    // The list is compared whole, so the copy's box has to go first.
    boxes.clear();
    answerCycleDialog(2);
    answerBox(QMessageBox::Yes);
    form->deleteCycleSheets();
    EXPECT_EQ(boxes, (QStringList{"Укажите цикл обследования",
                                  "Внимание|Для выделенных элементов будут удалены ведомости обследования\n для цикла 2 "}));
    EXPECT_EQ(sheets(), (QStringList{"11|1|gone|f", "12|1|lost|f"}));
    // ДМ2 becomes 'gone' because sheet 501 was changed behind the form: the states are worked out
    // from the database, not from what the form had loaded.
    EXPECT_EQ(states(), (QStringList{"11|gone", "12|lost", "13|exist"}));

    // The only sheet gone: 'exist'.
    boxes.clear();
    answerCycleDialog(1);
    answerBox(QMessageBox::Yes);
    form->deleteCycleSheets();
    EXPECT_EQ(sheets(), QStringList{});
    EXPECT_EQ(states(), (QStringList{"11|exist", "12|exist", "13|exist"}));
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{"ДМ10|Существующий|--|--", "ДМ2|Существующий|--|--"}));
}

TEST_F(InspectionManagerTest, AnEditedSheetChangesItsCellAndTheCurrentState)
{
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, state_id) overriding system value values "
              " (501, 11, 2, 'exist'), (502, 12, 1, 'exist')");
    auto form = std::make_unique<ElementsInspectionsForm>();
    auto* view = form->findChild<QTableView*>(QStringLiteral("InspectionsView"));
    // Kept to show that the row of ДМ10 stays as it was when ДМ2 is edited.
    const QStringList before = tableRows(form->tableModel());
    // The view lists the marks in name order: ДМ2 first. The name and state columns
    // and cells without a sheet open nothing.
    ASSERT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("ДМ2"));
    for (int column : {0, 1, 2})
        emit view->doubleClicked(view->model()->index(0, column));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    answerSheet(2, QStringLiteral("lost"));
    // Column 3 is cycle 2, the one cell of this row with a sheet. The signal's slot runs the
    // dialog to its end before the emit returns.
    emit view->doubleClicked(view->model()->index(0, 3));
    EXPECT_EQ(sheetStates, QStringList{"exist"});
    EXPECT_EQ(tableRows(form->tableModel()), (QStringList{before.at(0), "ДМ2|Утрачен|--|Утрачен"}));
    // The state cell holds the id beside the shown note. ДМ2 is row 1 in the model but row 0 in
    // the view, which sorts differently.
    EXPECT_EQ(form->tableModel()->item(1, 1)->data(Qt::UserRole).toString(), QStringLiteral("lost"));
    // Only the edited element is recomputed: ДМ10 stays 'gone' although its sheet says 'exist',
    // and ДМ1a stays 'lost'.
    EXPECT_EQ(states(), (QStringList{"11|lost", "12|gone", "13|lost"}));
}

TEST_F(InspectionManagerTest, ElementStatesFollowTheLatestSheet)
{
    const ManagerKind& ts = *managerKind(QStringLiteral("ts"));
    PGconn* conn = projectContext().connection();
    // The sheet of cycle 2 is inserted before that of cycle 1, so the latest sheet is told by its
    // cycle and not by insertion order.
    db().exec("insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, depth, h) "
              " overriding system value values (61, 'ts', 'ТС1', 'gone', 1, 0, 0, 0, 0);"
              "insert into ts_inspection (element_id, cycle_id, state_id, depth, h) values "
              " (61, 2, 'lost', 6, 1.5), (61, 1, 'gone', 5, 1.2)");
    EXPECT_EQ(recomputeElementState(conn, ts, 61, QStringLiteral("exist")), QStringLiteral("lost"));
    // The well's depth and h come from the same sheet as its state.
    EXPECT_EQ(db().rows("select state_id, depth, h from ts_elements"), QStringList{"lost|6|1.5"});

    db().exec("delete from ts_inspection");
    // Without sheets the state passed in is both returned and stored, and depth and h go back to
    // 0. Passing 'gone' shows that the argument is used, not a fixed 'exist'.
    EXPECT_EQ(recomputeElementState(conn, ts, 61, QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(db().rows("select state_id, depth, h from ts_elements"), QStringList{"gone|0|0"});
    // No such element: the default state, nothing written.
    EXPECT_EQ(recomputeElementState(conn, ts, 999, QStringLiteral("exist")), QStringLiteral("exist"));

    // The kind-wide recompute: 'exist' without a sheet, whatever the state was.
    EXPECT_TRUE(recomputeKindStates(conn, ts));
    EXPECT_EQ(db().rows("select state_id, depth, h from ts_elements"), QStringList{"exist|0|0"});
}

} // namespace
