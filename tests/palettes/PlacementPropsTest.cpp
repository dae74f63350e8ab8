/*
 * Exercises the settings page that holds the states legend, the block scale and the colour scheme
 * buttons, against a real database. The page opens modal dialogs, so a test queues its answers
 * before the action that opens them, and they are used up in the order queued. Message boxes are
 * logged in a list as they are answered, which lets a test check both their wording and how many
 * appeared. Results are then read from the table, from the database and from the project context,
 * since a change has to agree in all the places it reaches.
 */
#include "PalettesFixture.h"

#include "contours/ColorMapWidget.h"
#include "contours/LeveMapSelectorForm.h"
#include "core/ModuleSlots.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectPlacementProps.h"
#include "palettes/ProjectSettingsPalette.h"

#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// The fixture's states plus 'wellonly' (used by a geology well only) and 'free' (unused).
class PlacementPropsTest : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        // Leaves exactly four states, exist, lost, wellonly and free, whatever the new database
        // held before; the row counts in the tests rest on that. Well 32 is the only element with
        // 'wellonly', so a usage check that looked at the marks alone would miss it.
        db().exec("delete from states where state_id not in ('exist', 'lost');"
                  "update states set colorindex = 5 where state_id = 'exist';"
                  "update states set colorindex = 1 where state_id = 'lost';"
                  "insert into states (state_id, note, colorindex) values ('wellonly', 'Скважина', 3), "
                  " ('free', 'Свободное', 4);"
                  "insert into igs_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
                  " overriding system value values (32, 'igs', 'ИГС2', 'wellonly', 1, 1, 2);");
        // Both answer queues are shared by the whole process, so an answer left unused by an
        // earlier test would be given to the wrong dialog here.
        HostDialogDriver::instance().clearAnswers();
        HostColorAnswers::instance().clear();
        // Set before the page is built, because the page ticks its boxes from this filter as it
        // loads.
        projectContext().StateFilter = {{QStringLiteral("lost"), QStringLiteral("Утрачен")}};
        page = std::make_unique<ProjectPlacementProps>();
        table = page->findChild<QTableWidget*>(QStringLiteral("StatesTable"));
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // The page goes while the context and the database are still there. From here on the table
        // pointer is dangling.
        page.reset();
        // Bound by reference, so that nulling it clears the slot itself. Only the test that opens
        // the settings palette finds a set here.
        if (hostUiPaletteSet*& set = moduleSlots().settingsPaletteSet) {
            set->DestroyWindow();
            delete set;
            set = nullptr;
        }
        PalettesDbTest::TearDown();
    }
    // Finds a state by the id kept in the first cell's UserRole + 1, not by its position or its
    // note. Returns -1 when the legend has no such state, which the tests also use to prove a
    // deletion.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->data(Qt::UserRole + 1).toString() == id)
                return row;
        return -1;
    }
    // Queues the answer to one message box, so it must be called before the action that opens the
    // box, once for each box expected. The box is logged as "title|text" before it is answered.
    void answerBox(QMessageBox::StandardButton button)
    {
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            if (QAbstractButton* answer = box->button(button)) {
                answer->click();
                return;
            }
            ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
            // Closes the box even though the test has failed, as an open modal box would block the
            // run.
            box->reject();
        });
    }
    // Picks the level map of that id in the next scheme selector and confirms it.
    void answerScheme(int id)
    {
        HostDialogDriver::instance().answerNext([id](QWidget* w) {
            auto* selector = qobject_cast<LeveMapSelectorForm*>(w);
            ASSERT_NE(selector, nullptr);
            auto* combo = selector->colorMapWidget->findChild<QComboBox*>(QStringLiteral("LevelMapType"));
            // The combo keeps the map's id as item data, so the choice does not depend on the
            // order or the names of the maps.
            combo->setCurrentIndex(combo->findData(id));
            selector->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        });
    }
    // The page deletes the state of the current row, so that row is chosen first. The answers must
    // already be queued, because the boxes open inside this call.
    void deleteRow(const QString& id)
    {
        table->setCurrentCell(rowOf(id), 0);
        page->deleteState();
    }
    QStringList states() { return db().rows("select state_id from states order by state_id"); }

    std::unique_ptr<ProjectPlacementProps> page;
    // Owned by the page. Reloads refill this same table, so the pointer stays good until the page
    // is reset, but row numbers and items should be looked up again.
    QTableWidget* table = nullptr;
    // Grows through the whole test unless cleared, so the expected sizes count the boxes of
    // earlier steps too.
    QStringList boxes;
};

TEST_F(PlacementPropsTest, LegendShowsStatesColoursAndTheFilterUntilApplied)
{
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Состояние"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Цвет "));
    const int lost = rowOf(QStringLiteral("lost"));
    const int free = rowOf(QStringLiteral("free"));
    ASSERT_GE(lost, 0);
    ASSERT_GE(free, 0);
    EXPECT_EQ(table->item(lost, 0)->text(), QStringLiteral("Утрачен"));
    EXPECT_EQ(table->item(lost, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(table->item(free, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(table->item(free, 0)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
    // The colour cell keeps the colour index in the same role in which the first cell keeps the
    // state's id.
    EXPECT_EQ(table->item(free, 1)->data(Qt::UserRole + 1).toInt(), 4);
    EXPECT_EQ(table->item(lost, 1)->background().color(), QColor(255, 0, 0));  // host colour 1

    // A tick changes nothing until applied; a refresh restores the boxes from the filter.
    table->item(free, 0)->setCheckState(Qt::Checked);
    page->loadStatesTable();
    EXPECT_EQ(table->item(rowOf(QStringLiteral("free")), 0)->checkState(), Qt::Unchecked);

    QTemporaryDir dir;
    // Applying writes the project file, so the path must lead into the temporary folder before the
    // button is clicked.
    projectContext().ProjectFilePath = dir.filePath(QStringLiteral("p.velka"));
    table->item(rowOf(QStringLiteral("free")), 0)->setCheckState(Qt::Checked);
    table->item(rowOf(QStringLiteral("lost")), 0)->setCheckState(Qt::Unchecked);
    page->findChild<QDoubleSpinBox*>(QStringLiteral("ScaleFactor"))->setValue(0.5);
    page->findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->click();
    // The filter is replaced by the ticked rows and not added to: it held only 'lost' and now
    // holds only 'free', with its note as the value.
    EXPECT_EQ(projectContext().StateFilter,
              (QMap<QString, QString>{{QStringLiteral("free"), QStringLiteral("Свободное")}}));
    EXPECT_DOUBLE_EQ(projectContext().BlockScale, 0.5);
    QFile file(projectContext().ProjectFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Свободное")));

    // An empty legend keeps its headers.
    db().exec("delete from igs_elements; delete from dm_elements; delete from rp_elements; delete from states;");
    page->loadStatesTable();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Цвет "));
}

TEST_F(PlacementPropsTest, DeleteRefusesStatesOfAnyElement)
{
    const QString inUse = QStringLiteral("Внимание|В базе данных присутствуют элементы с указанным состоянием.\n "
                                         "Его удалить невозможно.");
    // A state only an inspection sheet records: the element takes it back when its
    // states are recomputed from its sheets.
    db().exec("insert into states (state_id, note, colorindex) values ('sheetonly', 'По ведомости', 6);"
              "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
              " overriding system value values (51, 'tss_p', 'ТСС1', 'exist', 1, 5, 6);"
              "insert into tss_inspection (element_id, cycle_id, inspectresult, note, state_id) "
              " values (51, 2, 1, 'снег', 'sheetonly')");
    page->loadStatesTable();
    answerBox(QMessageBox::Ok);
    deleteRow(QStringLiteral("lost"));  // a deformation mark has it
    answerBox(QMessageBox::Ok);
    deleteRow(QStringLiteral("wellonly"));  // a geology well has it
    answerBox(QMessageBox::Ok);
    deleteRow(QStringLiteral("sheetonly"));  // an inspection sheet records it
    // Answering No must leave the state in place; the second attempt shows that it did, since the
    // same question comes up again.
    answerBox(QMessageBox::No);
    deleteRow(QStringLiteral("free"));
    answerBox(QMessageBox::Yes);
    deleteRow(QStringLiteral("free"));
    // Three refusals and two questions make five boxes. A state in use gets the refusal alone,
    // without being asked about first.
    EXPECT_EQ(boxes, (QStringList{inUse, inUse, inUse,
                                  QStringLiteral("Внимание|Удалить состояние обекта free ( Свободное ) \n"),
                                  QStringLiteral("Внимание|Удалить состояние обекта free ( Свободное ) \n")}));
    EXPECT_EQ(states(), (QStringList{"exist", "lost", "sheetonly", "wellonly"}));
    EXPECT_EQ(rowOf(QStringLiteral("free")), -1);
    EXPECT_EQ(table->rowCount(), 4);

    // No current row: nothing is asked.
    table->setCurrentCell(-1, -1);
    page->deleteState();
    // Still five: with no answer queued, the call must return without opening a box.
    EXPECT_EQ(boxes.size(), 5);
}

TEST_F(PlacementPropsTest, StateChangesTheServerRefusesAreReported)
{
    // A count that cannot be read refuses the delete without a question.
    db().exec("alter table igs_elements rename to igs_elements_kept");
    answerBox(QMessageBox::Ok);
    deleteRow(QStringLiteral("free"));
    // A single box means that the failed count ended the attempt before the question about
    // deleting.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("Внимание|Не удалось проверить использование состояния:\n")) << boxes.first().toStdString();
    db().exec("alter table igs_elements_kept rename to igs_elements");
    EXPECT_EQ(states(), (QStringList{"exist", "free", "lost", "wellonly"}));

    // A refused delete and a refused colour: said, and the legend shows what is stored.
    db().exec("create function refuse_states() returns trigger language plpgsql as $$ begin "
              "raise exception 'состояния заблокированы'; end $$;"
              "create trigger refuse before update or delete on states for each row execute function refuse_states()");
    // Emptied so that the indexes below start afresh: 0 is the question, 1 the server's refusal.
    boxes.clear();
    // One delete opens two boxes here, so two answers are queued: Yes to the question, then Ok to
    // the error.
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Ok);
    deleteRow(QStringLiteral("free"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].startsWith("Внимание|Не удалось сохранить состояние:\nERROR:  состояния заблокированы"))
        << boxes[1].toStdString();
    EXPECT_GE(rowOf(QStringLiteral("free")), 0);

    const int row = rowOf(QStringLiteral("free"));
    const int stored = table->item(row, 1)->data(Qt::UserRole + 1).toInt();
    // Picks a colour that differs from the stored one, or a wrongly kept change could not be told
    // from the old value. The state 'free' holds 4, so 3 is pushed.
    HostColorAnswers::instance().pushIndex(stored == 3 ? 2 : 3);
    answerBox(QMessageBox::Ok);
    page->StateTableItemDoubleClicked(table->item(row, 1));
    // A colour change asks nothing beforehand, so the refusal adds just one box to the two already
    // logged.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[2].startsWith("Внимание|Не удалось сохранить состояние:\n")) << boxes[2].toStdString();
    // The row is looked up again because the legend may have been refilled after the refusal.
    EXPECT_EQ(table->item(rowOf(QStringLiteral("free")), 1)->data(Qt::UserRole + 1).toInt(), stored);
}

TEST_F(PlacementPropsTest, NoteDoubleClickEditsTheStateOfThatRow)
{
    // The note cells are not selectable, so the current row may be another one.
    QStringList edited;
    // Queues the answer to one state form: notes which state the form was opened for, then types
    // the new note and confirms. The ids collected show which row the page really chose.
    auto answerStateForm = [&edited](const char* note) {
        HostDialogDriver::instance().answerNext([&edited, note](QWidget* w) {
            auto* id = w->findChild<QLineEdit*>(QStringLiteral("StateID"));
            ASSERT_NE(id, nullptr);
            edited << id->text();
            w->findChild<QLineEdit*>(QStringLiteral("Note"))->setText(QString::fromUtf8(note));
            w->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        });
    };
    // The current row is deliberately another one than the row double-clicked. Had the page used
    // the current row, the first id collected would be "lost" and not "free".
    table->setCurrentCell(rowOf(QStringLiteral("lost")), 0);
    answerStateForm("Свободно");
    page->StateTableItemDoubleClicked(table->item(rowOf(QStringLiteral("free")), 0));
    answerStateForm("Утрачен совсем");
    table->setCurrentCell(rowOf(QStringLiteral("lost")), 0);  // the reload left no current row
    page->editState();  // the menu's "Редактировать" keeps to the current row
    EXPECT_EQ(edited, (QStringList{"free", "lost"}));
    EXPECT_EQ(db().rows("select note from states where state_id in ('free', 'lost') order by state_id"),
              (QStringList{"Свободно", "Утрачен совсем"}));
    EXPECT_EQ(table->item(rowOf(QStringLiteral("free")), 0)->text(), QStringLiteral("Свободно"));
}

TEST_F(PlacementPropsTest, ColourDoubleClickWritesOnlyWhenAccepted)
{
    // The doubled quote is SQL for the id it's. An apostrophe in the id would break an update that
    // pasted it unescaped into its text.
    db().exec("insert into states (state_id, note, colorindex) values ('it''s', 'Кавычка', 2)");
    page->loadStatesTable();
    const int row = rowOf(QStringLiteral("it's"));
    ASSERT_GE(row, 0);
    // A cancelled colour dialog must leave the stored 2 alone; the next one, answered with 3, must
    // write.
    HostColorAnswers::instance().pushCancel();
    page->StateTableItemDoubleClicked(table->item(row, 1));
    EXPECT_EQ(db().rows("select colorindex from states where state_id = 'it''s'"), QStringList{"2"});
    HostColorAnswers::instance().pushIndex(3);
    page->StateTableItemDoubleClicked(table->item(row, 1));
    EXPECT_EQ(db().rows("select colorindex from states where state_id = 'it''s'"), QStringList{"3"});
    // An update that lost its condition on the id would have painted all five states and given 5.
    EXPECT_EQ(db().rows("select count(*) from states where colorindex = 3"), QStringList{"2"});  // and 'wellonly'
    EXPECT_EQ(table->item(row, 1)->data(Qt::UserRole + 1).toInt(), 3);
    EXPECT_EQ(table->item(row, 1)->background().color(), QColor(0, 255, 0));
    // The context's own colour map has to follow the database, without a reconnect.
    EXPECT_EQ(projectContext().StateColors.value(QStringLiteral("it's")), 3);
}

TEST_F(PlacementPropsTest, SchemeChoiceRefusesTheEmptyPaletteOnly)
{
    projectContext().DeformationColormapID = -2;
    projectContext().TemperatureColormapID = -3;
    // The reload also refreshes the captions of the scheme buttons, which is how the ids set just
    // above reach them.
    page->loadStatesTable();
    auto* deformation = page->findChild<QPushButton*>(QStringLiteral("DeformationMapBTN"));
    EXPECT_EQ(deformation->text(), projectContext().LevelMapNames.value(-2));
    EXPECT_FALSE(deformation->text().isEmpty());

    // Map -1 can be picked in the selector but is refused afterwards with a box, so a second
    // answer is queued for that box. The deformation map then stays at -2.
    answerScheme(-1);
    answerBox(QMessageBox::Ok);
    page->chooseDeformationScheme();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Это служебная палитра. Её нельзя выбрать.")});
    EXPECT_EQ(projectContext().DeformationColormapID, -2);

    // Another negative id is accepted, so the refusal concerns -1 and not built-in ids in general.
    // No box is expected, and none is queued.
    answerScheme(-3);
    page->chooseDeformationScheme();
    EXPECT_EQ(projectContext().DeformationColormapID, -3);
    EXPECT_EQ(deformation->text(), projectContext().LevelMapNames.value(-3));

    // Closing the selector without confirming must keep the temperature map as it was.
    HostDialogDriver::instance().answerNext([](QWidget* w) { w->close(); });
    page->chooseTemperatureScheme();
    EXPECT_EQ(projectContext().TemperatureColormapID, -3);
}

TEST_F(PlacementPropsTest, SettingsPaletteHoldsThePageAndRefreshReloadsIt)
{
    // Drops the fixture's own page, so that the one examined below is the page the palette
    // created. The table member must not be used after this.
    page.reset();
    cmdProjectSettings();
    auto* placement = pageForm<ProjectPlacementProps>(moduleSlots().settingsPaletteSet, 3);
    ASSERT_NE(placement, nullptr);
    auto* states = placement->findChild<QTableWidget*>(QStringLiteral("StatesTable"));
    EXPECT_EQ(states->rowCount(), 4);
    // Inserted behind the page's back: the count goes from 4 to 5 only if the refresh reaches this
    // page. The same table pointer is read again, so the refresh has to refill the page and not
    // replace it.
    db().exec("insert into states (state_id, note, colorindex) values ('new', 'Новое', 6)");
    refreshAllPalettes();
    EXPECT_EQ(states->rowCount(), 5);
}

} // namespace
