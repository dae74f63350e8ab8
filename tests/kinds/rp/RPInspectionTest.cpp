/*
 * Checks inspection sheets of levelling marks at two levels: the record that reads and writes
 * rp_inspection, and the dialog that edits such a record. The fixture stores sheet 5 for element
 * 21 in cycle 1, and the tests measure clashes, moves and row counts against it. Dialog tests fill
 * a form, press its save button and compare the dialog result with the rows in the database. Where
 * a message box is expected, its answer is set up before the click that raises it.
 */
#include "RpDbFixture.h"

#include "kinds/rp/RPInspectionForm.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "measures/InspectionSheetChecks.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ReadFound.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>

namespace {

// The order matters: the expected strings list the values in this order, joined by "|". In
// "22|2|0|0|0|0|1|0|..." the single 1 is therefore mark, and sealing comes last, after the note
// and the state.
const char* kSheetColumns = "element_id, cycle_id, fence, protectpit, protectpitcover, protectpipe, mark, "
                            "inspectresult, note, state_id, sealing";

// Notes the text of the next message box and presses its first button.
void noteBox(QStringList* texts)
{
    HostDialogDriver::instance().answerNext([texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->buttons().first()->click();
    });
}

// Selects by the cycle id kept as item data, not by row. An id the list lacks gives index -1,
// which clears the selection.
void chooseCycle(RPInspectionForm& form, int cycle)
{
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("CycleCombo"));
    combo->setCurrentIndex(combo->findData(cycle));
}

void clickSave(RPInspectionForm& form)
{
    form.findChild<QAbstractButton*>(QStringLiteral("ApplyBTN"))->click();
}

// One solid colour, so a single pixel is enough to recognise the photo after it has been through
// the database.
QPixmap redSquare()
{
    QPixmap p(8, 8);
    p.fill(Qt::red);
    return p;
}

} // namespace

class RpSheetTest : public RpDbTest
{
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base only leaves the base method, so it is checked here
        // before the database is used.
        RpDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Only fence, note and state are given. The other flags stay NULL, which the editing test
        // below depends on.
        db().exec("insert into rp_inspection (inspect_id, element_id, cycle_id, fence, note, state_id)"
                  " overriding system value values (5, 21, 1, 1, 'старый', 'exist')");
    }
};

TEST_F(RpSheetTest, RecordFindsTheLowestSheetAndRefusesMinusOne)
{
    RPInspectionRecord r;
    r.elementId = 21;
    // 77 is a marker: a search that finds nothing must leave it in place, and one that finds a
    // sheet must replace it.
    r.inspectId = 77;
    EXPECT_FALSE(foundBy(r.findInCycle(2)));
    EXPECT_EQ(r.inspectId, 77);
    EXPECT_TRUE(foundBy(r.findInCycle(1)));
    EXPECT_EQ(r.inspectId, 5);
    // Sheet 3 is added after sheet 5, so getting 3 shows that the lowest id decides and not the
    // order of insertion.
    db().exec("insert into rp_inspection (inspect_id, element_id, cycle_id) overriding system value values (3, 21, 1)");
    r.inspectId = 77;
    EXPECT_TRUE(foundBy(r.findInCycle(1)));
    EXPECT_EQ(r.inspectId, 3);

    // A record that was never stored must refuse both calls, and the count of 2 confirms that no
    // row was touched.
    RPInspectionRecord none;
    EXPECT_FALSE(none.update());
    EXPECT_FALSE(none.remove());
    EXPECT_EQ(db().scalar("select count(*) from rp_inspection"), "2");
}

TEST_F(RpSheetTest, RecordStoresTextsAsTyped)
{
    RPInspectionRecord r;
    r.elementId = 22;
    r.cycleId = 2;
    r.mark = 1;
    // A quote, a semicolon, a comment mark, a %1 and a backslash: each would alter the statement
    // or the text if the note were pasted into SQL or passed through arg().
    r.note = QStringLiteral("O'Brien; drop table rp_meas -- %1 \\ \"");
    ASSERT_TRUE(r.insert());
    EXPECT_EQ(db().rows(QStringLiteral("select %1 from rp_inspection where inspect_id = %2").arg(kSheetColumns).arg(r.inspectId)),
              QStringList{QStringLiteral("22|2|0|0|0|0|1|0|O'Brien; drop table rp_meas -- %1 \\ \"|exist|0")});
    r.stateId = QStringLiteral("x'y");
    ASSERT_TRUE(r.update());
    RPInspectionRecord back;
    ASSERT_TRUE(foundBy(back.read(r.inspectId)));
    EXPECT_EQ(back.note, r.note);
    EXPECT_EQ(back.stateId, QStringLiteral("x'y"));
    EXPECT_EQ(back.elementName, QStringLiteral("RP2"));
    // This would fail outright if the note had been run as SQL, because the table would be gone.
    EXPECT_EQ(db().scalar("select count(*) from rp_meas"), "0");

    // Row 9 has nothing but ids. NULL flags read as 0 and NULL texts as empty, and a later read of
    // an unknown id leaves the record on 9.
    db().exec("insert into rp_inspection (inspect_id, element_id, cycle_id) overriding system value values (9, 22, 1)");
    RPInspectionRecord nulls;
    ASSERT_TRUE(foundBy(nulls.read(9)));
    EXPECT_EQ(nulls.fence + nulls.sealing + nulls.inspectResult, 0);
    EXPECT_TRUE(nulls.note.isEmpty() && nulls.stateId.isEmpty());
    EXPECT_FALSE(foundBy(nulls.read(999)));
    EXPECT_EQ(nulls.inspectId, 9);
}

TEST_F(RpSheetTest, FormRefusesAnOccupiedCycleAndSavesAFreeOne)
{
    RPInspectionForm form;
    form.record()->elementId = 21;
    // The name is loaded before showRecord, which puts the record's fields on the form. A record
    // without an id shows "--".
    EXPECT_TRUE(form.record()->loadElementName(21).ok());
    form.showRecord();
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("InspectionID"))->text(), QStringLiteral("--"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("ElementName"))->text(), QStringLiteral("RP1"));
    // Sheet 5 already occupies cycle 1 for this element, so the save must warn, write nothing and
    // leave the dialog open with result 0.
    chooseCycle(form, 1);
    QStringList boxes;
    noteBox(&boxes);
    clickSave(form);
    EXPECT_EQ(boxes, QStringList{"Внимание|Выбранный цикл уже содержит ведомость обследования"});
    EXPECT_EQ(db().scalar("select count(*) from rp_inspection"), "1");
    EXPECT_EQ(form.result(), 0);

    chooseCycle(form, 2);
    // Ticking the boxes accounts for the seven 1s in the row expected below; the note stays empty.
    inspectionchecks::setAllChecked(&form, true);
    form.record()->photo = redSquare();
    clickSave(form);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(db().rows(QStringLiteral("select %1 from rp_inspection where cycle_id = 2").arg(kSheetColumns)),
              QStringList{"21|2|1|1|1|1|1|1||exist|1"});
    RPInspectionRecord back;
    // After the save the form's record carries the new row's id. The photo is fetched by a
    // separate call, with the table name, after the row has been read.
    ASSERT_TRUE(foundBy(back.read(form.record()->inspectId)));
    ASSERT_TRUE(back.loadPhoto(QStringLiteral("rp_inspection")));
    EXPECT_EQ(back.photo.toImage().pixelColor(3, 3), QColor(Qt::red));
}

TEST_F(RpSheetTest, FormEditKeepsMovesAndClearsItsSheet)
{
    db().exec("insert into rp_inspection (inspect_id, element_id, cycle_id, note) overriding system value values (6, 21, 2, 'другой')");
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
              " (3, 3, '2024-07-01', '2024-07-31', 'C3')");
    // Reloads the cycles after the insert, so that cycle 3 can be chosen in the form further down.
    EXPECT_TRUE(projectContext().loadCycles());
    {
        RPInspectionForm form;
        ASSERT_TRUE(form.loadInspection(5));
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("InspectionID"))->text(), QStringLiteral("5"));
        inspectionchecks::setAllChecked(&form, false);
        // No answer is set up here: the clash check must not count the sheet being edited as an
        // occupant of its cycle.
        clickSave(form);  // its own cycle
        EXPECT_EQ(form.result(), int(QDialog::Accepted));
    }
    // Only fence changes, from the stored 1 to 0, because it was the one box that had been ticked.
    EXPECT_EQ(db().rows(QStringLiteral("select %1 from rp_inspection where inspect_id = 5").arg(kSheetColumns)),
              // Boxes shown unticked and left so keep their stored NULL.
              QStringList{"21|1|0||||||старый|exist|"});
    RPInspectionForm form;
    ASSERT_TRUE(form.loadInspection(5));
    // Sheet 6 holds cycle 2, so this move is refused. The same form can then go to the free cycle
    // 3, and sheet 6 stays as it was.
    chooseCycle(form, 2);
    QStringList boxes;
    noteBox(&boxes);
    clickSave(form);
    EXPECT_EQ(boxes.size(), 1);
    chooseCycle(form, 3);
    clickSave(form);
    EXPECT_EQ(db().rows("select inspect_id, cycle_id, note from rp_inspection order by inspect_id"),
              (QStringList{"5|3|старый", "6|2|другой"}));
}

TEST_F(RpSheetTest, FormTemplateWritesNothingAndAFailedWriteKeepsTheDialog)
{
    RPInspectionForm templ;
    // With element id -1 the form accepts and keeps the chosen cycle in its record, but the table
    // still has only the fixture's sheet.
    templ.record()->elementId = -1;
    EXPECT_TRUE(templ.record()->loadElementName(-1).ok());
    templ.showRecord();
    chooseCycle(templ, 2);
    clickSave(templ);
    EXPECT_EQ(templ.result(), int(QDialog::Accepted));
    EXPECT_EQ(templ.record()->cycleId, 2);
    EXPECT_EQ(db().scalar("select count(*) from rp_inspection"), "1");

    RPInspectionForm form;
    form.record()->elementId = 22;
    form.showRecord();
    chooseCycle(form, 2);
    form.record()->photo = redSquare();
    // The constraint makes the server refuse this one note, so the form's own checks pass and the
    // write itself fails. The stored note "старый" satisfies it, so adding it succeeds.
    db().exec("alter table rp_inspection add constraint no_note check (note <> 'запрет')");
    form.findChild<QLineEdit*>(QStringLiteral("Note"))->setText(QStringLiteral("запрет"));
    QStringList boxes;
    noteBox(&boxes);
    clickSave(form);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Внимание|Не удалось записать ведомость обследования:\n"))) << boxes[0].toStdString();
    EXPECT_EQ(form.result(), 0);
    // The id stays -1, so after a failed insert the record does not pass for a stored one.
    EXPECT_EQ(form.record()->inspectId, -1);
    EXPECT_EQ(db().scalar("select count(*) from rp_inspection"), "1");
}
