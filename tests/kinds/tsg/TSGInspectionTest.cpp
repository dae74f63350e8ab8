/*
 * Checks the ТСГ inspection sheet at two levels: the record, as exact SQL text and as a round trip
 * through the database, and the form that edits a record through its widgets. Both levels rest on
 * one seeded sheet, number 45 of element 7 in cycle 1. It is found by cycle, blocks a second sheet
 * in that cycle and is finally loaded into a form.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGInspectionForm.h"
#include "kinds/tsg/TSGInspectionRecord.h"
#include "measures/InspectionSheetChecks.h"
#include "support/ReadFound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// ТСГ.100 (7) with sheet 45 in cycle 1; cycle 2 free.
class TsgSheetTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
        // Sheet 45 points at element 7 and cycle 1, which addMeasureLookups has just created, so
        // this insert cannot come earlier.
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (2, 2, '2024-04-01', '2024-04-30', 'апрель');"
                  "insert into tsg_inspection (inspect_id, element_id, cycle_id, integrity, inspectresult, note, state_id)"
                  " overriding system value values (45, 7, 1, 1, 0, 'старая', 'damaged')");
        ProjectContext& ctx = projectContext();
        // The context maps repeat the ids of the database rows, so an id picked in a combo box
        // also names a row the sheet can refer to.
        ctx.Cycles = {{1, {"1", "01.03.24", "31.03.24", "весна"}}, {2, {"2", "01.04.24", "30.04.24", "апрель"}}};
        ctx.StateNotes = {{"exist", "Существует"}, {"damaged", "Повреждена"}};
    }
};

TEST_F(TsgSheetTest, StatementsAndRoundTrip)
{
    TSGInspectionRecord r;
    r.elementId = 7;
    r.cycleId = 2;
    r.integrity = 1;
    r.inspectresult = 0;
    // The apostrophe must be doubled in the SQL text, O''Brien, and come back single when the row
    // is read.
    r.note = QStringLiteral("O'Brien");
    r.state_id = QStringLiteral("exist");
    EXPECT_EQ(r.insertSql(), QStringLiteral("insert into tsg_inspection (element_id,cycle_id,integrity,inspectresult,note,"
                                            "state_id) VALUES (7,2,1,0,'O''Brien','exist')  returning inspect_id"));
    // The id appears only in the where clause. The statement is compared as text and not run, so
    // no sheet 9 is needed.
    r.inspectId = 9;
    EXPECT_EQ(r.updateSql(), QStringLiteral("update tsg_inspection set (element_id,cycle_id,integrity,inspectresult,note,"
                                            "state_id) = (7,2,1,0,'O''Brien','exist')  where inspect_id=9"));
    // Back to the id of an unsaved sheet. A successful insert then stores the generated id in
    // inspectId, which the read below uses.
    r.inspectId = -1;
    QString refusal;
    ASSERT_TRUE(r.insert(&refusal)) << refusal.toStdString();
    TSGInspectionRecord read;
    ASSERT_TRUE(foundBy(read.read(r.inspectId)));
    EXPECT_EQ(read.elementName, QStringLiteral("ТСГ.100"));
    EXPECT_EQ(read.integrity, 1);
    EXPECT_EQ(read.inspectresult, 0);
    EXPECT_EQ(read.note, QStringLiteral("O'Brien"));
    // The search takes the element from the record just read, 7, and replaces its contents with
    // the sheet found, 45.
    EXPECT_TRUE(foundBy(read.findInCycle(1)));
    EXPECT_EQ(read.inspectId, 45);
    EXPECT_FALSE(foundBy(read.read(999)));
}

TEST_F(TsgSheetTest, ANewSheetAndOneSheetPerCycle)
{
    TSGInspectionForm f;
    EXPECT_EQ(f.objectName(), QStringLiteral("TSGInspectionFormClass"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ведомость обследования ТСГ"));
    EXPECT_EQ(childNamed<QCheckBox>(f, "Integrity")->text(), QStringLiteral("Цесостность контсрукции"));
    EXPECT_EQ(childNamed<QLabel>(f, "label_5")->text(), QStringLiteral("Имя термостабилизационного элемента"));
    // showRecord fills the widgets from the record, so the element id and name are set first.
    f.record->elementId = 7;
    EXPECT_TRUE(f.record->loadElementName(7).ok());
    f.showRecord();
    EXPECT_EQ(childNamed<QLabel>(f, "InspectionID")->text(), QStringLiteral("--"));
    EXPECT_EQ(childNamed<QComboBox>(f, "CycleCombo")->currentData().toInt(), 1);
    EXPECT_EQ(childNamed<QComboBox>(f, "StateCombo")->currentData().toString(), QStringLiteral("exist"));
    EXPECT_FALSE(childNamed<QCheckBox>(f, "Integrity")->isChecked());
    EXPECT_FALSE(childNamed<QCheckBox>(f, "InspectResult")->isChecked());
    inspectionchecks::setAllChecked(&f, true);
    EXPECT_TRUE(childNamed<QCheckBox>(f, "Integrity")->isChecked());
    EXPECT_TRUE(childNamed<QCheckBox>(f, "InspectResult")->isChecked());

    QString seen;
    // Queued before save, because the message box opens inside that call. The text arrives as
    // title and message joined by a bar.
    answerMessageBox(&seen);
    f.save();
    // The form still stands on cycle 1, where sheet 45 belongs to the same element, so nothing is
    // written and the count stays 1.
    EXPECT_EQ(seen, QStringLiteral("Внимание|Выбранный цикл уже содержит ведомость обследования"));
    EXPECT_EQ(db().scalar("select count(*) from tsg_inspection"), "1");

    auto* cycles = childNamed<QComboBox>(f, "CycleCombo");
    // Selects by cycle id, so the test does not depend on the order of the list.
    cycles->setCurrentIndex(cycles->findData(2));
    // Clearing one flag makes the two differ; the stored 1|0 then shows that they are not swapped.
    childNamed<QCheckBox>(f, "InspectResult")->setChecked(false);
    childNamed<QLineEdit>(f, "Note")->setText(QStringLiteral("новая"));
    f.save();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(db().rows("select cycle_id, integrity, inspectresult, note, state_id from tsg_inspection where inspect_id <> 45"),
              QStringList{QStringLiteral("2|1|0|новая|exist")});

    TSGInspectionForm stored;
    ASSERT_TRUE(stored.loadInspection(45));
    EXPECT_TRUE(childNamed<QCheckBox>(stored, "Integrity")->isChecked());
    EXPECT_FALSE(childNamed<QCheckBox>(stored, "InspectResult")->isChecked());
    EXPECT_EQ(childNamed<QComboBox>(stored, "StateCombo")->currentData().toString(), QStringLiteral("damaged"));
}
