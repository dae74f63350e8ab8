/*
 * Drives the inspection sheet form over a test database: showing, inserting, updating, moving to
 * another cycle, copying and being refused. The tests fill widgets found by name, call save() and
 * then compare the dialog result, the record and the table's rows. A refused save opens a message
 * box, so its answer has to be queued before save() is called. Sheet 45 of G1 in cycle 1 is the
 * stored sheet from which the clashes and copies start.
 */
#include "GgsDbFixture.h"

#include "core/Sql.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSInspectionRecord.h"
#include "measures/InspectionRecord.h"
#include "measures/InspectionSheetChecks.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "core/QLabelClickable.h"
#include "support/ReadFound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QValidator>

namespace {

// Picks an item by its data, not its caption. For data that is not in the list findData gives -1,
// which leaves the combo without a selection, so the value has to be there already.
void choose(QWidget& d, const char* combo, const QVariant& data)
{
    auto* c = childNamed<QComboBox>(d, combo);
    c->setCurrentIndex(c->findData(data));
}

// Queues an OK for the next message box and appends its "title|text" to the list. The handler runs
// only when the box opens, so the list must outlive the save() that opens it.
void answerOk(QStringList* texts)
{
    HostDialogDriver::instance().answerNext([texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_TRUE(box);
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

const QString kTaken = QStringLiteral("Внимание|Выбранный цикл уже содержит ведомость обследования");

// Adds to the common fixture the cycle and state lists that the form's combos offer and one stored
// sheet with a photo. Cycle 1 is thereby taken for G1, while cycle 2 is free.
class GgsSheetTest : public GgsDbTest
{
protected:
    void SetUp() override
    {
        GgsDbTest::SetUp();
        ProjectContext& ctx = projectContext();
        // Cycle 2 is written first here, yet the form lists cycle 1 first, so a new sheet starts
        // in the cycle that is taken.
        ctx.Cycles = {{2, {"2", "01.03.24", "31.03.24", "весна"}}, {1, {"1", "01.01.24", "31.01.24", "зима"}}};
        ctx.StateNotes = {{"exist", "Существует"}, {"damaged", "Повреждена"}};
        // Sheet 45 of G1 in cycle 1, with a photo.
        db().exec("insert into ggs_inspection (inspect_id, element_id, cycle_id, inspectresult, note, state_id, namemarked,"
                  " protectcase, casecover, ttcover, insulation, iceinpipe, waterinpipe, h, meas)"
                  " overriding system value values (45, 21, 1, 1, 'старая', 'damaged', 1, 0, 1, 0, 0, 0, 1, 1.23456, -2)");
        // The size of 20 by 10 is what the copy test looks for when it reads the photo back.
        QPixmap photo(20, 10);
        photo.fill(Qt::red);
        m_photo = pngBytes(photo);
        // The picture's bytes go as a bound parameter, because raw binary data cannot stand in the
        // statement's text.
        sql::execParams(ctx.connection(), QStringLiteral("update ggs_inspection set photos = $1::bytea where inspect_id = 45"),
                        {QVariant(m_photo)});
    }
    QByteArray m_photo;
};

} // namespace

TEST_F(GgsSheetTest, ANewSheetAsShown)
{
    GGSInspectionForm f;
    EXPECT_EQ(f.objectName(), QStringLiteral("GGSInspectionFormClass"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ведомость обследования ГГС"));
    EXPECT_TRUE(f.newSheet);
    f.record->elementId = 21;
    // The name is loaded before showRecord, which puts the record's values into the widgets;
    // setting the id alone does not set the name label.
    EXPECT_TRUE(f.record->loadElementName(21).ok());
    f.showRecord();
    EXPECT_EQ(childNamed<QLabel>(f, "InspectionID")->text(), QStringLiteral("--"));
    EXPECT_EQ(childNamed<QLabel>(f, "ElementName")->text(), QStringLiteral("G1"));
    auto* cycles = childNamed<QComboBox>(f, "CycleCombo");
    ASSERT_EQ(cycles->count(), 2);
    EXPECT_EQ(cycles->itemText(0), QStringLiteral("Цикл 1 от 01.01.24 до 31.01.24 (зима) "));
    EXPECT_EQ(cycles->currentData().toInt(), 1);
    EXPECT_EQ(childNamed<QComboBox>(f, "StateCombo")->currentData().toString(), QStringLiteral("exist"));
    EXPECT_EQ(childNamed<QLineEdit>(f, "Heigth")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(childNamed<QLineEdit>(f, "Depth")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(childNamed<QLabelClickable>(f, "PhotoLabel")->text(), QStringLiteral("Двойной клик для загрузки"));
    for (QCheckBox* box : f.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
    }

    inspectionchecks::setAllChecked(&f, true);
    EXPECT_TRUE(childNamed<QCheckBox>(f, "InspectResult")->isChecked());

    const QValidator* v = childNamed<QLineEdit>(f, "Heigth")->validator();
    ASSERT_TRUE(v);
    // The strings are taken by value because validate() wants a QString it may change. The decimal
    // sign is a point: ".5" and "3." are already complete numbers, while a comma or an exponent
    // can never become one.
    for (QString ok : {"12", "-0.5", ".5", "3."}) {
        int pos = 0;
        EXPECT_EQ(v->validate(ok, pos), QValidator::Acceptable) << ok.toStdString();
    }
    for (QString bad : {"1,5", "1e3"}) {
        int pos = 0;
        EXPECT_EQ(v->validate(bad, pos), QValidator::Invalid) << bad.toStdString();
    }
}

TEST_F(GgsSheetTest, ANewSheetIsRefusedInATakenCycleAndInsertedInAFreeOne)
{
    GGSInspectionForm f;
    f.record->elementId = 21;
    f.showRecord();
    QStringList asked;
    answerOk(&asked);
    f.save();
    // The combo stands on cycle 1, where G1 already has sheet 45, so the insert is refused before
    // a row is made.
    EXPECT_EQ(asked, QStringList{kTaken});
    EXPECT_NE(f.result(), QDialog::Accepted);
    // The id stays -1 after the refusal, so the same open form can still insert the sheet further
    // down.
    EXPECT_EQ(f.record->inspectId, -1);

    choose(f, "CycleCombo", 2);
    // A field without a number is refused; nothing is written.
    childNamed<QLineEdit>(f, "Heigth")->setText(QStringLiteral("-"));
    // Emptied so that the comparison below sees the second warning alone; each box also needs an
    // answer of its own.
    asked.clear();
    answerOk(&asked);
    f.save();
    EXPECT_EQ(asked, QStringList{"Внимание|Неверное числовое значение: -"});
    EXPECT_EQ(db().scalar("select count(*) from ggs_inspection"), QStringLiteral("1"));
    childNamed<QLineEdit>(f, "Heigth")->setText(QStringLiteral(".5"));
    childNamed<QLineEdit>(f, "Depth")->setText(QStringLiteral("1.5"));
    // The apostrophe must not end the SQL text, and %1 must not be taken for a placeholder; both
    // have to reach the table unchanged.
    childNamed<QLineEdit>(f, "Note")->setText(QStringLiteral("O'Brien %1"));
    childNamed<QCheckBox>(f, "IceInPipe")->setChecked(true);
    f.save();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_GT(f.record->inspectId, 0);
    EXPECT_NE(f.record->inspectId, 45);
    // The ".5" typed above is stored as 0.5, and a sheet without a picture gets NULL in photos,
    // shown as t.
    EXPECT_EQ(db().rows(QStringLiteral("select cycle_id, note, iceinpipe, h, meas, photos is null from ggs_inspection"
                                       " where inspect_id = %1").arg(f.record->inspectId)),
              QStringList{"2|O'Brien %1|1|0.5|1.5|t"});
}

TEST_F(GgsSheetTest, AStoredSheetUpdatesInPlaceMovesToAFreeCycleAndIsRefusedInATakenOne)
{
    // Sheet 46 belongs to the other well, so cycle 2 stays free for G1; only sheet 47 makes cycle
    // 3 taken.
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
              " (3, 3, '2024-06-01', '2024-06-30', 'лето');"
              "insert into ggs_inspection (inspect_id, element_id, cycle_id, state_id)"
              " overriding system value values (46, 22, 2, 'exist'), (47, 21, 3, 'exist')");
    // The cycle goes into the context's list as well as the table, since choose() needs it among
    // the combo's items.
    projectContext().Cycles.insert(3, {"3", "01.06.24", "30.06.24", "лето"});
    {
        GGSInspectionForm f;
        ASSERT_TRUE(f.loadInspection(45));
        EXPECT_FALSE(f.newSheet);
        EXPECT_EQ(childNamed<QLineEdit>(f, "Heigth")->text(), QStringLiteral("1.23"));
        EXPECT_EQ(childNamed<QComboBox>(f, "StateCombo")->currentData().toString(), QStringLiteral("damaged"));
        EXPECT_FALSE(childNamed<QLabelClickable>(f, "PhotoLabel")->pixmap(Qt::ReturnByValue).isNull());
        // A sheet kept in its own cycle does not clash with itself, so no box is expected and no
        // answer is queued.
        f.save();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // Shown as 1.23 and left as shown: the stored value stays unrounded.
        EXPECT_EQ(db().rows("select cycle_id, h, note from ggs_inspection where inspect_id = 45"), QStringList{"1|1.23456|старая"});
    }
    {
        GGSInspectionForm f;
        ASSERT_TRUE(f.loadInspection(45));
        choose(f, "CycleCombo", 3);  // G1's sheet 47
        QStringList asked;
        answerOk(&asked);
        f.save();
        EXPECT_EQ(asked, QStringList{kTaken});
        // The refusal leaves the form on sheet 45, so another cycle can be chosen and the same
        // sheet saved.
        EXPECT_EQ(f.record->inspectId, 45);
        choose(f, "CycleCombo", 2);  // free for G1
        f.save();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // The sheet is moved, not copied: 45 keeps its id under cycle 2, and 47 is untouched.
        EXPECT_EQ(db().rows("select inspect_id, cycle_id from ggs_inspection where element_id = 21 order by 1"),
                  (QStringList{"45|2", "47|3"}));
    }
}

TEST_F(GgsSheetTest, ACopyCarriesThePhotoAndAFailedInsertKeepsTheSheetOpen)
{
    {
        GGSInspectionForm f;
        ASSERT_TRUE(foundBy(f.record->read(45)));
        f.showRecord();
        // With newSheet set after reading, the form treats the loaded values as a new sheet:
        // save() inserts a row and the record takes its new id instead of 45.
        f.newSheet = true;
        QStringList asked;
        answerOk(&asked);
        f.save();  // its own cycle is taken
        EXPECT_EQ(asked, QStringList{kTaken});
        choose(f, "CycleCombo", 2);
        f.save();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_NE(f.record->inspectId, 45);
        // The flags, note and state come from sheet 45, and h is copied as the stored 1.23456, not
        // as the two decimals shown in the field.
        EXPECT_EQ(db().rows(QStringLiteral("select namemarked, casecover, waterinpipe, note, state_id, h from ggs_inspection"
                                           " where inspect_id = %1").arg(f.record->inspectId)),
                  QStringList{"1|1|1|старая|damaged|1.23456"});
        // A fresh record with just the new id reads the photo, so the picture must come from the
        // table and not from the form's memory.
        GGSInspectionRecord copy;
        copy.inspectId = f.record->inspectId;
        ASSERT_TRUE(copy.loadPhoto(QStringLiteral("ggs_inspection")));
        EXPECT_EQ(copy.photo.size(), QSize(20, 10));
    }
    // The trigger makes the server refuse each insert. G2 has no sheet yet, so the form's own
    // check for a taken cycle passes and the failure comes from the insert itself.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'no sheets'; end $$;"
              "create trigger refuse_sheet before insert on ggs_inspection for each row execute function refuse();");
    GGSInspectionForm f;
    f.record->elementId = 22;
    f.showRecord();
    QStringList asked;
    answerOk(&asked);
    f.save();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Внимание|Ведомость обследования не сохранена:\n")));
    // The server's own message is passed on here, unlike in the test with the held table, where
    // its words must not appear.
    EXPECT_TRUE(asked[0].contains(QStringLiteral("no sheets")));
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.record->inspectId, -1);
}

// A colleague keeps the sheets' table against writers beyond the bound while
// a sheet is saved: a new one (its insert) and a stored one with its note
// changed (its update). Nothing is written, the sheet stays open, and the
// warning under the sheet's caption says who holds the table, never the
// server's words.
TEST_F(GgsSheetTest, ASheetNotSavedUnderAHeldTableNamesTheHolder)
{
    const struct
    {
        const char* name;
        int sheet;  // -1: a new sheet of G2 in cycle 1
    } cases[] = {{"a new sheet", -1}, {"a stored sheet changed", 45}};
    const QString holder =
        QStringLiteral("таблицу ggs_inspection держит пользователь %1").arg(TestDatabase::server().user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole rows are compared as text, so a change in any column would show.
        const QStringList before = db().rows("select ggs_inspection::text from ggs_inspection order by inspect_id");
        GGSInspectionForm f;
        if (c.sheet == -1) {
            f.record->elementId = 22;
            f.showRecord();
        } else {
            ASSERT_TRUE(f.loadInspection(c.sheet));
        }
        childNamed<QLineEdit>(f, "Note")->setText(QStringLiteral("новая"));
        // The form's connection gives up on a lock after 200 ms. The lock is let go only after
        // save() returns, so a wait without a bound would never end.
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        // EXCLUSIVE mode stops writers but lets plain reads through, so the form can still look
        // for a clash and fails only at its write.
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE ggs_inspection IN EXCLUSIVE MODE")).commandOk());
        QStringList asked;
        answerOk(&asked);
        f.save();
        // The lock and the timeout are undone before the checks, so a failed ASSERT cannot leave
        // the table held.
        sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
        sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
        EXPECT_NE(f.result(), QDialog::Accepted);
        // The record keeps the id it started with: -1 for the new sheet, 45 for the stored one.
        EXPECT_EQ(f.record->inspectId, c.sheet);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Внимание|Ведомость обследования не сохранена:\n"))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(holder)) << asked[0].toStdString();
        for (const char* raw : {"ERROR", "lock timeout", "canceling statement"})
            EXPECT_FALSE(asked[0].contains(QLatin1String(raw))) << asked[0].toStdString();
        EXPECT_EQ(db().rows("select ggs_inspection::text from ggs_inspection order by inspect_id"), before);
    }
}

// With the element id -1 the sheet belongs to no well. Saving then only moves the widgets' values
// into the record and accepts the dialog, so the caller can take them from there; the one row
// counted at the end is sheet 45.
TEST_F(GgsSheetTest, TheTemplateModeWritesNothing)
{
    GGSInspectionForm f;
    f.record->elementId = -1;
    EXPECT_TRUE(f.record->loadElementName(-1).ok());
    f.showRecord();
    choose(f, "CycleCombo", 2);
    childNamed<QCheckBox>(f, "Insulation")->setChecked(true);
    f.save();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.record->insulation, 1);
    EXPECT_EQ(f.record->cycleId, 2);
    EXPECT_EQ(db().scalar("select count(*) from ggs_inspection"), QStringLiteral("1"));
}
