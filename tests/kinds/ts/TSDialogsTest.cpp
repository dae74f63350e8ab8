/*
 * Drives the measurement dialog, the inspection record and form, and the layer editor against a
 * test database, by setting their widgets and clicking their buttons. Message boxes are answered
 * through HostDialogDriver: a test arms the answer first and then triggers the action that opens
 * the box, and the title and text land in boxes for checking. After an action the tests look at
 * both the dialog's result and the stored rows, so a refused save is seen to leave the dialog open
 * or the data unchanged. SetUp() adds a second device and the measurements 41 and 42 of well 21 to
 * the base fixture.
 */
#include "TsDbFixture.h"

#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSLayerEditorDialog.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ReadFound.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class TsDialogTest : public TsDbTest
{
protected:
    void SetUp() override
    {
        TsDbTest::SetUp();
        // A fatal failure or skip in the base SetUp() returns from that function alone, so it has
        // to be asked for here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The states may already be seeded, hence "on conflict do nothing". The air temperature
        // 150 of row 41 lies outside the range of the edit field, and row 42 occupies cycle 2 for
        // the same well; the measurement dialog test depends on both.
        db().exec("insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена')"
                  " on conflict do nothing;"
                  "insert into devices (device_id, name, serial, description) overriding system value values (2, 'Второй', 'SN-8', '');"
                  "insert into ts_meas (meas_ts_id, element_id, cycle_id, device_id, date, t_vozd, meas, performer_id)"
                  " overriding system value values (41, 21, 1, 1, '2023-03-03', 150, '0.50:-1.24|1.00:-1.31', 1),"
                  " (42, 21, 2, 1, '2023-03-10', -5, '0.50:-1.00', 1);");
        // Loaded after the inserts, so that the states added above are in the table when the
        // context reads it.
        ASSERT_TRUE(projectContext().loadCycles());
        ASSERT_TRUE(projectContext().loadStates());
    }

    // Answers the next message box with its first button, remembering title and text.
    void expectBox()
    {
        // Call this before the action that opens the box. One call answers one box, so an action
        // that opens two needs two calls, in the order the boxes appear. ASSERT_TRUE leaves just
        // this handler: a dialog that is no message box fails the test and adds nothing to boxes.
        HostDialogDriver::instance().answerNext([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        });
    }
    // Clicks a named button, for questions where the choice decides what happens next; expectBox()
    // merely accepts the box.
    void answerBox(const QMessageBox::StandardButton button)
    {
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }
    // Looks up by type and objectName, so the names must match the dialogs letter for letter,
    // including spellings such as "EnviromentTemp" and "Heigth". A name that is not found is
    // reported and gives null.
    template <class T> T* child(QWidget& d, const char* name)
    {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Grows over the whole test. Tests that check by index clear it between parts, otherwise index
    // 0 would still be the first box of an earlier part.
    QStringList boxes;
};

} // namespace

TEST_F(TsDialogTest, MeasureEditDialog)
{
    TSMeasureEditDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Измерение термоскважины"));
    EXPECT_EQ(child<QLabel>(d, "ElementName")->text(), QStringLiteral("-"));
    // An unknown id must leave the dialog as it was, with the placeholder "-" instead of an id.
    d.loadMeasure(99999);
    EXPECT_EQ(child<QLabel>(d, "MeasID")->text(), QStringLiteral("-"));

    d.loadMeasure(41);
    EXPECT_EQ(child<QLabel>(d, "MeasID")->text(), QStringLiteral("41"));
    EXPECT_EQ(child<QLabel>(d, "ElementName")->text(), QStringLiteral("TS-1"));
    EXPECT_EQ(child<QDoubleSpinBox>(d, "EnviromentTemp")->value(), 100);  // the nearer limit
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(d, "DataView")->model());
    ASSERT_EQ(model->rowCount(), 2);
    // Depths are shown with at least one decimal, so the stored 0.50 and 1.00 appear as 0.5 and
    // 1.0.
    EXPECT_EQ(model->item(0, 0)->text(), QStringLiteral("0.5"));
    EXPECT_EQ(model->item(0, 1)->text(), QStringLiteral("-1.24"));  // a reading as measured, never coarser
    EXPECT_EQ(model->item(1, 0)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(model->item(1, 1)->text(), QStringLiteral("-1.31"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Температура, °C "));

    // cycle 2 holds measurement 42: warning, nothing written
    auto* cycles = child<QComboBox>(d, "CycleCombo");
    // Entries are chosen by the cycle id stored as item data, since the position in the list says
    // nothing about the id.
    cycles->setCurrentIndex(cycles->findData(2));
    expectBox();
    child<QPushButton>(d, "ApplyBTN")->click();
    EXPECT_EQ(boxes, (QStringList{"Внимание|Выбранный цикл уже содержит измерения для этой термосважины"}));
    // 0 is the result of a dialog that was not accepted; the query after it shows that the row
    // kept its cycle as well.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(db().scalar("select cycle_id from ts_meas where meas_ts_id = 41"), QStringLiteral("1"));

    // the own cycle again: no clash test; the other fields are written
    cycles->setCurrentIndex(cycles->findData(1));
    auto* tools = child<QComboBox>(d, "ToolCombo");
    tools->setCurrentIndex(tools->findData(2));
    child<QDoubleSpinBox>(d, "EnviromentTemp")->setValue(-3.25);
    child<QDateTimeEdit>(d, "dateTimeEdit")->setDateTime(QDateTime(QDate(2023, 3, 4), QTime(8, 0)));
    // No answer is armed here because no box may appear: the cycle is the measurement's own.
    child<QPushButton>(d, "ApplyBTN")->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    // The columns are joined with the same "|" that separates readings, so the last two parts are
    // one meas text, saved back unchanged. The time 8:00 is lost because the column holds a date.
    EXPECT_EQ(db().rows("select cycle_id, device_id, date, t_vozd, meas from ts_meas where meas_ts_id = 41"),
              (QStringList{"1|2|2023-03-04|-3.25|0.50:-1.24|1.00:-1.31"}));
}

TEST_F(TsDialogTest, InspectionRecordStatementsAndQueries)
{
    TSInspectionRecord r;
    EXPECT_EQ(r.state_id, QStringLiteral("exist"));
    r.elementId = 21;
    r.cycleId = 1;
    r.namemarked = 1;
    // A flag is stored as 0 or 1: this 7 appears as 1 in the statement and in the row read back.
    r.inspectresult = 7;
    // The quote has to be doubled in the SQL. The "%1" catches text being passed through another
    // QString::arg() call, which would replace it.
    r.note = QStringLiteral("it's %1; drop");
    r.depth = 1.5;
    r.h = 0.25;
    EXPECT_EQ(r.insertSql(),
              QStringLiteral("insert into ts_inspection (element_id,cycle_id,namemarked,protectcase,casecover,ttcover,"
                             "insulation,iceinpipe,waterinpipe,inspectresult,note, state_id, depth, h) VALUES (21,1, 1, "
                             "0, 0, 0, 0, 0, 0,1,'it''s %1; drop','exist','1.50','0.25')  returning inspect_id"));
    QString refusal;
    ASSERT_TRUE(r.insert(&refusal)) << refusal.toStdString();
    // insert() fills in the id the server assigned. update() below relies on it to find the row.
    const int first = r.inspectId;
    EXPECT_GT(first, 0);
    r.h = 0.5;
    r.state_id = QStringLiteral("lost");
    ASSERT_TRUE(r.update(&refusal)) << refusal.toStdString();
    EXPECT_EQ(db().rows(QStringLiteral("select note, state_id, depth, h, namemarked, inspectresult from ts_inspection "
                                       "where inspect_id = %1").arg(first)),
              (QStringList{"it's %1; drop|lost|1.5|0.5|1|1"}));

    TSInspectionRecord back;
    ASSERT_TRUE(foundBy(back.read(first)));
    EXPECT_EQ(back.elementName, QStringLiteral("TS-1"));
    EXPECT_EQ(back.note, r.note);
    EXPECT_EQ(back.depth, 1.5);
    // A failed read must not disturb what was loaded before, so the record still carries the first
    // id and can be removed by it at the end.
    EXPECT_FALSE(foundBy(back.read(99999)));
    EXPECT_EQ(back.inspectId, first);

    // findInCycle() searches for the record's elementId, so that is set first. With exactly one
    // sheet in the cycle its id is taken over.
    TSInspectionRecord finder;
    finder.elementId = 21;
    EXPECT_TRUE(foundBy(finder.findInCycle(1)));
    EXPECT_EQ(finder.inspectId, first);
    EXPECT_FALSE(foundBy(finder.findInCycle(2)));
    // Adds a second sheet for the same well and cycle, so the search has no single id to return.
    db().exec("insert into ts_inspection (element_id, cycle_id) values (21, 1)");
    TSInspectionRecord two;
    two.elementId = 21;
    EXPECT_TRUE(foundBy(two.findInCycle(1)));  // two sheets: found, the id stays
    EXPECT_EQ(two.inspectId, -1);

    // back still holds the first id, so of the two sheets in cycle 1 it is the first that goes.
    ASSERT_TRUE(back.remove(&refusal)) << refusal.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from ts_inspection where inspect_id = %1").arg(first)),
              QStringLiteral("0"));
}

TEST_F(TsDialogTest, InspectionFormNewEditCopyAndChecks)
{
    // Cycles 1 and 2 are both taken after this, by sheets 80 and 81. The state "unknown" of sheet
    // 80 is not in the form's list and has to survive an edit.
    db().exec("insert into ts_inspection (inspect_id, element_id, cycle_id, namemarked, note, state_id, depth, h)"
              " overriding system value values (80, 21, 1, 1, 'A', 'unknown', 3, 0.2), (81, 21, 2, 0, 'B', 'exist', 4, 0.3)");
    {
        // a new sheet in a cycle that has one: warning; a free cycle: inserted
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value"
                  " values (3, 3, '2023-04-01', '2023-04-30', 'весна')");
        // The new cycle has to be loaded into the context before the form is built, because the
        // form's list is expected to offer it.
        ASSERT_TRUE(projectContext().loadCycles());
        TSInspectionForm f;
        f.record.elementId = 21;
        EXPECT_TRUE(f.record.loadElementName(21).ok());
        // showRecord() copies the record into the widgets, so it comes after the id and the name
        // have been set.
        f.showRecord();
        EXPECT_EQ(child<QLabel>(f, "InspectionID")->text(), QStringLiteral("--"));
        EXPECT_EQ(child<QLabel>(f, "ElementName")->text(), QStringLiteral("TS-1"));
        EXPECT_EQ(child<QLabel>(f, "PhotoLabel")->text(), QStringLiteral("Двойной клик для загрузки"));
        auto* cycles = child<QComboBox>(f, "CycleCombo");
        EXPECT_EQ(cycles->itemText(cycles->findData(3)), QStringLiteral("Цикл 3 от 01.04.23 до 30.04.23 (весна) "));
        // Cycle 1 already has sheet 80, so this first attempt must end in the warning; the same
        // form is then used again for the free cycle 3.
        cycles->setCurrentIndex(cycles->findData(1));
        expectBox();
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Выбранный цикл уже содержит ведомость обследования"));
        cycles->setCurrentIndex(cycles->findData(3));
        // A decimal comma is accepted and stored as 1.5. The empty height below is stored as 0,
        // not as NULL.
        child<QLineEdit>(f, "Depth")->setText(QStringLiteral("1,5"));
        child<QLineEdit>(f, "Heigth")->setText(QString());
        // "Выбрать все" ticks all eight boxes, InspectResult included
        QMenu* menu = f.findChild<QMenu*>();
        ASSERT_TRUE(menu);
        menu->actions().at(0)->trigger();
        EXPECT_TRUE(child<QCheckBox>(f, "InspectResult")->isChecked());
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(db().rows("select depth, h, namemarked, waterinpipe, inspectresult from ts_inspection where cycle_id = 3"),
                  (QStringList{"1.5|0|1|1|1"}));
        // The second menu entry clears the boxes again. The form object still exists after being
        // accepted, so its widgets can be examined.
        menu->actions().at(1)->trigger();
        EXPECT_FALSE(child<QCheckBox>(f, "InspectResult")->isChecked());
    }
    boxes.clear();
    {
        // editing sheet 80: its own cycle never warns; another sheet's cycle does; a state not in the list keeps the combo
        TSInspectionForm f;
        // Loading an existing sheet turns isNewSheet off, so saving updates row 80 instead of
        // inserting another.
        ASSERT_TRUE(f.loadInspection(80));
        EXPECT_FALSE(f.isNewSheet);
        EXPECT_EQ(child<QLabel>(f, "InspectionID")->text(), QStringLiteral("80"));
        EXPECT_EQ(child<QLineEdit>(f, "Depth")->text(), QStringLiteral("3.00"));
        auto* cycles = child<QComboBox>(f, "CycleCombo");
        // Cycle 2 belongs to sheet 81, so the save is refused although sheet 80 itself is being
        // edited.
        cycles->setCurrentIndex(cycles->findData(2));
        expectBox();
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(boxes.size(), 1);
        child<QLineEdit>(f, "Depth")->setText(QStringLiteral("abc"));
        // Back to the sheet's own cycle, so that the number "abc" is the one thing left to object
        // to and the second box can come from nothing else.
        cycles->setCurrentIndex(cycles->findData(1));
        expectBox();
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(boxes.value(1), QStringLiteral("Внимание|Неверное числовое значение: abc"));
        EXPECT_EQ(f.result(), 0);
        child<QLineEdit>(f, "Depth")->setText(QStringLiteral("2.5"));
        // The apostrophe shows that text typed into the form is escaped on the way to the
        // database.
        child<QLineEdit>(f, "Note")->setText(QStringLiteral("о'к"));
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(db().rows("select cycle_id, note, depth, state_id from ts_inspection where inspect_id = 80"),
                  // The stored state the list lacks is kept: the user chose none.
                  (QStringList{QStringLiteral("1|о'к|2.5|unknown")}));
        EXPECT_EQ(db().scalar("select note from ts_inspection where inspect_id = 81"), QStringLiteral("B"));
    }
    boxes.clear();
    {
        // a copy: saved in its own cycle it warns, in a free one it inserts with the photo
        QPixmap red(10, 10);
        red.fill(Qt::red);
        TSInspectionForm f;
        ASSERT_TRUE(f.loadInspection(81));
        // Setting the flag after loading turns the sheet into a copy: the fields and cycle 2 stay,
        // but saving now inserts. Its own cycle therefore counts as taken, by sheet 81, and the
        // first save warns.
        f.isNewSheet = true;
        f.setPhoto(red);
        expectBox();
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(boxes.size(), 1);
        // The first block of this test left a sheet in cycle 3. Without the delete the copy would
        // be warned about a second time.
        db().exec("delete from ts_inspection where cycle_id = 3");
        auto* cycles = child<QComboBox>(f, "CycleCombo");
        cycles->setCurrentIndex(cycles->findData(3));
        child<QPushButton>(f, "ApplyBTN")->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        // The copy must receive an id of its own. The photo is checked for presence alone, shown
        // as "t" in the joined row.
        EXPECT_NE(f.record.inspectId, 81);
        EXPECT_EQ(db().rows("select note, photos is not null from ts_inspection where cycle_id = 3"), (QStringList{"B|t"}));
    }
}

TEST_F(TsDialogTest, InspectionFormFailedWriteKeepsTheDialogOpen)
{
    // The trigger makes the server refuse any insert into this table. The form's own checks pass,
    // so the error arises in the write itself, the one step these checks cannot foresee.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нет'; end $$;"
              "create trigger refuse before insert on ts_inspection for each row execute function refuse();");
    TSInspectionForm f;
    f.record.elementId = 21;
    f.showRecord();
    expectBox();
    child<QPushButton>(f, "ApplyBTN")->click();
    ASSERT_EQ(boxes.size(), 1);
    // The start of the message is fixed and the server's text follows it, so the two are tested
    // separately.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Ошибка базы данных|Не удалось сохранить данные:\n\n")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("нет")));
    EXPECT_EQ(f.result(), 0);
    // No id may be taken over from a failed insert: the record has to count as unsaved.
    EXPECT_EQ(f.record.inspectId, -1);
}

TEST_F(TsDialogTest, LayerEditorOffersNearbyGeologyWellsAndCopiesTheirLayers)
{
    // Seen from the point (0, 0), the wells lie at 150, 50, 200, 10 and 123.4 m. The one at 10 m
    // has no layers and must not be offered, and the one at 200 m is too far. Well 62 belongs to
    // another position but is still offered. The last insert gives the edited well 21 a layer of
    // its own, which makes copying ask first.
    db().exec("insert into geology_ege_catalog (ege_id, project_id, code, name, hatch_pattern_name, hatch_scale, color_hex)"
              " overriding system value values (5, 1, 'ИГЭ-1', 'Суглинок', 'ANSI31', NULL, NULL);"
              "insert into igs_elements (element_id, element_name, position_id, x, y, z) overriding system value values"
              " (61, 'ИГС-150', 1, 150, 0, 10), (62, 'ИГС-50', 2, 0, 50, 8.75), (63, 'ИГС-200', 1, 200, 0, 0),"
              " (64, 'ИГС-пустая', 1, 10, 0, 0), (65, 'ИГС-123', 1, 123.4, 0, 12);"
              "insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to, description) values"
              " (61, 5, 0, 2, 'верх'), (61, NULL, 3, 5, NULL), (62, 5, 0, 1, ''), (63, 5, 0, 1, ''), (65, 5, 0, 1, '');"
              "insert into ts_geology_layers (element_id, ege_id, depth_from, depth_to) values (21, 5, 0, 7)");
    TSLayerEditorDialog d;
    EXPECT_EQ(d.tableName(), QStringLiteral("ts_geology_layers"));
    // The id has to be set before loadLayers(), since it says whose layers are read.
    d.setElementId(21);
    d.loadLayers();
    d.refreshTable();
    // The search has no starting point until x and y are set, so it returns false and leaves the
    // list disabled.
    EXPECT_FALSE(d.findNearbyWells());  // no coordinates
    EXPECT_FALSE(d.wellList()->isEnabled());
    d.x = 0;
    d.y = 0;
    d.groundElevation = 10;
    ASSERT_TRUE(d.findNearbyWells());
    QStringList offered;
    for (int i = 0; i < d.wellList()->count(); ++i)
        offered << d.wellList()->itemText(i);
    // Offers are sorted by distance, and the distance is shown in whole metres: 123.4 gives 123.
    // dZ is the ground elevation of the edited well minus that of the offered one: 10 - 8.75 =
    // 1.25 and 10 - 12 = -2.00.
    EXPECT_EQ(offered, (QStringList{"ИГС-50 на расстоянии 50 м. dZ - 1.25 м.", "ИГС-123 на расстоянии 123 м. dZ - -2.00 м.",
                                    "ИГС-150 на расстоянии 150 м. dZ - 0.00 м."}));
    EXPECT_TRUE(d.copyButton()->isEnabled());

    // the editor holds a layer: asked first; No keeps it
    d.wellList()->setCurrentIndex(2);
    answerBox(QMessageBox::No);
    d.copyButton()->click();
    ASSERT_EQ(d.layers().size(), 1);
    // Two boxes follow from one click, the question and then the success message, so the answers
    // are armed in that order. With the refused question before them they take indices 1 and 2 in
    // boxes.
    answerBox(QMessageBox::Yes);
    expectBox();
    d.copyButton()->click();
    EXPECT_EQ(boxes.value(0), QStringLiteral("Подтверждение|Данное действие сотрет текущие слои.\n Продолжить?"));
    EXPECT_EQ(boxes.value(2), QStringLiteral("Успех|Слои успешно вставлены из геологической скважины (2 слоёв)"));
    ASSERT_EQ(d.layers().size(), 2);
    EXPECT_EQ(d.layers()[0].depth_from, 0);
    EXPECT_EQ(d.layers()[0].depth_to, 2);
    // The catalog row holds NULL for scale and colour, so these are the defaults: 1.0 and white.
    EXPECT_EQ(d.layers()[0].hatch_scale, 1.0);
    EXPECT_EQ(d.layers()[0].color_hex, QStringLiteral("#FFFFFF"));
    EXPECT_EQ(d.layers()[1].depth_from, 3);
    // A copied layer takes the id of the edited well, 21, not that of its source, 61. A layer
    // without a catalog entry is copied too, with an empty code.
    EXPECT_EQ(d.layers()[1].element_id, 21);
    EXPECT_EQ(d.layers()[1].ege_code, QString());
    // nothing written until Save
    EXPECT_EQ(db().scalar("select count(*) from ts_geology_layers"), QStringLiteral("1"));
    boxes.clear();
    expectBox();
    // Well 64 was never offered because it has no layers. Called directly, the copy reports this
    // and keeps the two layers already in the editor.
    d.copyLayersFromWell(64);
    EXPECT_EQ(boxes.value(0), QStringLiteral("Результат|У выбранной скважины нет слоёв"));
    EXPECT_EQ(d.layers().size(), 2);

    TSLayerEditorDialog far;
    far.setElementId(21);
    far.x = 5000;
    far.y = 5000;
    far.groundElevation = 0;
    // True means that the search could be run, not that it found anything. With no well in reach
    // the list is empty and the button disabled.
    EXPECT_TRUE(far.findNearbyWells());
    EXPECT_EQ(far.wellList()->count(), 0);
    EXPECT_FALSE(far.copyButton()->isEnabled());
    boxes.clear();
    expectBox();
    // The slot is called directly; in Qt, click() on a disabled button does nothing and the
    // message would never be reached.
    far.InsertFromNearestWellBtn_clicked();
    EXPECT_EQ(boxes.value(0), QStringLiteral("Ошибка|Не из чего выбирать"));
    // Neither the element id nor the coordinates are set here. The message must name the missing
    // id, so that check comes before the one for an empty list.
    TSLayerEditorDialog unset;
    boxes.clear();
    expectBox();
    unset.InsertFromNearestWellBtn_clicked();
    EXPECT_EQ(boxes.value(0), QStringLiteral("Ошибка|Не установлен element_id термоскважины"));
}
