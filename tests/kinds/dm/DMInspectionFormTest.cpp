/*
 * Checks inspection sheet records and their form against a test database, from the SQL text a
 * record builds to the row that save() leaves behind. Setup stores sheet 70 for element 11 in
 * cycle 1, so for that element cycle 1 is taken and cycle 2 is free, and the tests steer between
 * them through the cycle combo. A form test fills or loads the record, lets the widgets show it,
 * changes widgets and calls save(); it then judges by the dialog result, the captured warning and
 * a fresh query. An expected warning needs its answer queued before the save() that raises it.
 */
#include "DmDbFixture.h"

#include "core/Sql.h"
#include "kinds/dm/DMInspectionForm.h"
#include "measures/InspectionSheetChecks.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ReadFound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

namespace {

class InspectionTest : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        // A fatal failure or a skip in the base setup returns only from that function, so it has
        // to be tested here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The states go in before the sheet that names one of them, and a state already present is
        // left as it is. The explicit id lets the tests ask for sheet 70. The stored 5 in
        // constructintegrity differs from the 1 that a save writes for a ticked box, which shows
        // whether a save rewrote the column.
        db().exec("insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена')"
                  " on conflict do nothing;"
                  "insert into dm_inspection (inspect_id, element_id, cycle_id, marknumber, markmark, constructintegrity,"
                  " railset, inspectresult, note, state_id, h_railset) overriding system value values"
                  " (70, 11, 1, 1, 0, 5, 0, 1, 'старая', 'exist', 0);");
        // Loaded after the insert, because lists read earlier would lack the states just added.
        ASSERT_TRUE(projectContext().loadCycles());
        ASSERT_TRUE(projectContext().loadStates());
    }

    static QPixmap redSquare()
    {
        QPixmap p(20, 20);
        p.fill(Qt::red);
        return p;
    }
    QStringList m_warnings;
    // Queues one answer for the next dialog, so it must run before the call that opens the box. An
    // ASSERT inside the lambda leaves only the lambda: a widget of another type is reported as a
    // failure but is not accepted.
    void expectWarning()
    {
        HostDialogDriver::instance().answerNext([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            m_warnings << box->text();
            box->accept();
        });
    }
    // Finds a widget by its object name. The tests use the result without a null check, so
    // renaming a widget in the form breaks them at run time, not at compile time.
    template <class T> T* child(QDialog& d, const char* name) { return d.findChild<T*>(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(InspectionTest, StatementsCarryTheFindingsAndLeaveTextsToParameters)
{
    // Only text is compared here; no statement is run. The findings left unset come out as 0,
    // while the note and the state appear only as $1 and $2.
    DMInspectionRecord r;
    r.elementId = 11;
    r.cycleId = 2;
    r.marknumber = 1;
    r.constructintegrity = 7;  // any non-zero is written as 1
    r.inspectId = 70;
    EXPECT_EQ(r.insertSql(), QStringLiteral("insert into dm_inspection (element_id,cycle_id,marknumber,markmark,constructintegrity,"
                                            "railset,inspectresult,note,state_id,h_railset) VALUES (11,2, 1, 0, 1, 0, 0, $1,$2,0)"
                                            "  returning inspect_id"));
    // The update ends in the same value list as the insert, but names its row by inspect_id, where
    // the insert asks for the new id back.
    EXPECT_TRUE(r.updateSql().endsWith(QStringLiteral("= (11,2, 1, 0, 1, 0, 0, $1,$2,0)  where inspect_id=70")));
}

TEST_F(InspectionTest, NewSheetForAMarkAndTheCycleCheck)
{
    DMInspectionForm form;
    form.record.elementId = 11;
    // The name is looked up before showRecord(), which passes it on to the label checked below.
    EXPECT_TRUE(form.record.loadElementName(11).ok());
    form.showRecord();
    form.newSheet = true;
    EXPECT_TRUE(form.selectState(QStringLiteral("exist")));
    EXPECT_EQ(child<QLabel>(form, "InspectionID")->text(), QStringLiteral("--"));
    EXPECT_EQ(child<QLabel>(form, "ElementName")->text(), QStringLiteral("ДМ.001"));
    auto* cycles = child<QComboBox>(form, "CycleCombo");
    EXPECT_EQ(cycles->itemText(0), QStringLiteral("Цикл 1 от 01.01.24 до 31.01.24 () "));

    cycles->setCurrentIndex(cycles->findData(1));  // cycle 1 has sheet 70
    expectWarning();
    // The refused save leaves the form usable: the same object is saved again below, once the
    // cycle is changed.
    form.save();
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Выбранный цикл уже содержит ведомость обследования")});
    EXPECT_NE(form.result(), QDialog::Accepted);

    cycles->setCurrentIndex(cycles->findData(2));
    // The quote, $1 and %1 come back unchanged only if the note travels as a parameter, neither
    // pasted into the SQL nor passed through a later arg().
    child<QLineEdit>(form, "Note")->setText(QStringLiteral("O'Brien $1 %1"));
    // "Выбрать все" then Save writes 1 into all six findings.
    inspectionchecks::makeMenu(&form)->actions().first()->trigger();
    form.save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Filtering on cycle 2 leaves out sheet 70, so exactly one row is expected.
    EXPECT_EQ(db().rows("select marknumber, markmark, constructintegrity, railset, inspectresult, h_railset, note, state_id"
                        " from dm_inspection where cycle_id = 2"),
              QStringList{QStringLiteral("1|1|1|1|1|1|O'Brien $1 %1|exist")});
}

TEST_F(InspectionTest, EditAndLoadShowTheSheet)
{
    DMInspectionForm form;
    ASSERT_TRUE(form.loadInspection(70));
    EXPECT_FALSE(form.newSheet);
    EXPECT_TRUE(child<QCheckBox>(form, "ConstructIntegrity")->isChecked());  // 5 reads as checked
    EXPECT_FALSE(child<QCheckBox>(form, "MarkMark")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "Note")->text(), QStringLiteral("старая"));
    EXPECT_EQ(child<QCheckBox>(form, "MarkNumber")->layoutDirection(), Qt::RightToLeft);
    child<QCheckBox>(form, "MarkMark")->setChecked(true);
    form.save();
    // Only the box the user ticked is written; the other keeps its stored 5.
    EXPECT_EQ(db().rows("select markmark, constructintegrity from dm_inspection where inspect_id = 70"),
              QStringList{QStringLiteral("1|5")});
    // An id with no row makes the load return false.
    EXPECT_FALSE(form.loadInspection(999));
}

TEST_F(InspectionTest, ACopyWithAPhotographLeavesTheSourcesPhotographAlone)
{
    {
        // The inner scope ends the source form before the copy starts, so the copy can take the
        // sheet only from the database.
        DMInspectionForm source;
        ASSERT_TRUE(source.loadInspection(70));
        source.setPhoto(redSquare());
        source.save();
    }
    const QString before = db().scalar("select md5(photos) from dm_inspection where inspect_id = 70");
    // Without a stored photograph the comparison at the end would prove nothing, so the test stops
    // here.
    ASSERT_FALSE(before.isEmpty());

    DMInspectionForm copy;
    // The record arrives with id 70 and newSheet turns its save into an insert. The photograph
    // must then go to the id that the insert returned; written under the old id, the blue picture
    // would replace the source's red one.
    ASSERT_TRUE(foundBy(copy.record.read(70)));
    copy.showRecord();
    copy.newSheet = true;
    QPixmap blue(30, 30);
    blue.fill(Qt::blue);
    copy.setPhoto(blue);
    auto* cycles = child<QComboBox>(copy, "CycleCombo");
    cycles->setCurrentIndex(cycles->findData(2));
    copy.save();
    EXPECT_EQ(copy.result(), QDialog::Accepted);
    EXPECT_NE(copy.record.inspectId, 70);
    EXPECT_EQ(db().scalar("select md5(photos) from dm_inspection where inspect_id = 70"), before);
    // Two photographs: the one of sheet 70 and the one of its copy.
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection where photos is not null"), QStringLiteral("2"));
}

TEST_F(InspectionTest, AFailingInsertOfACopyWritesNoPhotographAndStaysOpen)
{
    // The coalesce gives a missing photograph a comparable text, so one appearing on sheet 70
    // would change the result.
    const QString before = db().scalar("select coalesce(md5(photos), 'none') from dm_inspection where inspect_id = 70");
    DMInspectionForm copy;
    ASSERT_TRUE(foundBy(copy.record.read(70)));
    copy.showRecord();
    copy.newSheet = true;
    copy.setPhoto(redSquare());
    // The trigger refuses inserts only. An update of sheet 70 would still succeed, so a photograph
    // written there by mistake would show in the last check.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before insert on dm_inspection for each row execute function refuse();");
    auto* cycles = child<QComboBox>(copy, "CycleCombo");
    cycles->setCurrentIndex(cycles->findData(2));
    expectWarning();
    copy.save();
    EXPECT_NE(copy.result(), QDialog::Accepted);
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].contains(QStringLiteral("нельзя")));
    // No new id came back, so the record still carries the id it was read with.
    EXPECT_EQ(copy.record.inspectId, 70);
    EXPECT_EQ(db().scalar("select coalesce(md5(photos), 'none') from dm_inspection where inspect_id = 70"), before);
}

// A colleague keeps the sheets' table against writers beyond the bound while
// a new photograph is saved over a stored sheet: only the photograph's own
// statement meets the lock. Nothing is written, the form stays open, and its
// warning says the write failed and who holds the table, never the server's
// "lock timeout".
TEST_F(InspectionTest, APhotographNotSavedUnderAHeldTableNamesTheHolder)
{
    const QString before = db().scalar("select coalesce(md5(photos), 'none') from dm_inspection where inspect_id = 70");
    DMInspectionForm form;
    ASSERT_TRUE(form.loadInspection(70));
    form.setPhoto(redSquare());
    // The timeout of 200 ms is set on the project's connection, while the lock is taken on the
    // separate test connection. EXCLUSIVE mode still admits plain reads but blocks writers.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE dm_inspection IN EXCLUSIVE MODE")).commandOk());
    expectWarning();
    form.save();
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
    // Put back so that later statements on this connection are not cut short.
    sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(m_warnings.size(), 1);
    const QString& text = m_warnings[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка записи в базу данных:\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("таблицу dm_inspection держит пользователь %1").arg(TestDatabase::server().user)))
        << text.toStdString();
    for (const char* raw : {"ERROR", "lock timeout"})
        EXPECT_FALSE(text.contains(QLatin1String(raw))) << text.toStdString();
    EXPECT_EQ(db().scalar("select coalesce(md5(photos), 'none') from dm_inspection where inspect_id = 70"), before);
}

TEST_F(InspectionTest, TheCommonSheetOfTheManagersWritesNothing)
{
    DMInspectionForm form;
    // With element -1 the save accepts the form without adding a row. The choices end up in
    // form.record, where the caller can read them, and the count stays at 1, which is sheet 70.
    form.record.elementId = -1;
    EXPECT_TRUE(form.record.loadElementName(-1).ok());
    form.showRecord();
    form.newSheet = true;
    form.selectState(QStringLiteral("lost"));
    child<QCheckBox>(form, "RailSet")->setChecked(true);
    form.save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.record.state_id, QStringLiteral("lost"));
    EXPECT_EQ(form.record.railset, 1);
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection"), QStringLiteral("1"));
}
