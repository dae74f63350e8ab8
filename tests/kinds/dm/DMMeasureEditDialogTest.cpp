/*
 * Drives the measurement edit dialog against a test database: a stored row is loaded, widgets are
 * changed, and the row is read back after saving. Setup stores measurement 50 of element 11 in
 * cycle 2 and adds cycle 3 as a free target, while cycle 1 is already occupied for that element.
 * The common rule under test is that saving writes what the user changed and keeps the rest,
 * including values that are absent or cannot be shown. A refused or failed save raises one
 * warning, whose answer must be queued beforehand, and leaves the dialog open.
 */
#include "DmDbFixture.h"

#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

class EditDialogTest : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        // The base setup's fatal failure or skip does not end this function, so the inserts are
        // guarded here.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The cycle and the device come first, since the measurement refers to the device. The ids
        // are set by hand so that the tests can look up row 50, device 2 and cycle 3 directly.
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (3, 3, '2024-05-01', '2024-05-31', '');"
                  "insert into devices (device_id, name, serial, description) overriding system value values (2, 'Тахеометр', '77', '');"
                  "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id) overriding system value"
                  " values (50, 11, 2, 2, '2024-03-15', 152.3456, 1);");
    }
    template <class T> T* child(QDialog& d, const char* name) { return d.findChild<T*>(QString::fromLatin1(name)); }

    // Every message box the dialog shows, by text; answered with OK.
    QStringList m_warnings;
    void expectWarning()
    {
        // Answers a single dialog only; each further warning needs its own call.
        HostDialogDriver::instance().answerNext([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            m_warnings << box->text();
            box->accept();
        });
    }
};

} // namespace

TEST_F(EditDialogTest, ShowsTheStoredMeasurementAndSavesWithoutACheckWhenTheCycleStays)
{
    DMMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(50));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Измерение деформационной марки"));
    EXPECT_EQ(child<QLabel>(dialog, "MeasID")->text(), QStringLiteral("50"));
    // The four decimals show that the stored value is displayed without rounding.
    EXPECT_EQ(child<QDoubleSpinBox>(dialog, "Meas")->text(), QStringLiteral("152.3456"));
    // The elevation is shown but cannot be edited here.
    EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "Meas")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "CycleCombo")->currentData().toInt(), 2);
    child<QDateTimeEdit>(dialog, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 3, 20), QTime(13, 45)));
    // Clicks the button instead of calling save(), so its connection is tested too.
    child<QPushButton>(dialog, "ApplyBTN")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The occupied-cycle check must not count the measurement itself: cycle 2 already holds row
    // 50, and no warning is expected. The column gives back the date alone, without the 13:45 set
    // above.
    EXPECT_EQ(db().rows("select cycle_id, device_id, date, meas from dm_meas where meas_dm_id = 50"),
              QStringList{QStringLiteral("2|2|2024-03-20|152.3456")});
}

TEST_F(EditDialogTest, AMoveIsRefusedIntoAnOccupiedCycleAndDoneIntoAFreeOne)
{
    DMMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(50));
    auto* cycles = child<QComboBox>(dialog, "CycleCombo");
    cycles->setCurrentIndex(cycles->findData(1));  // ДМ.001 has a measurement in cycle 1
    expectWarning();
    // The refusal writes nothing and keeps the dialog open, so the same object can try cycle 3
    // next.
    dialog.save();
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Выбранный цикл уже содержит измерения для этой деформационной марки")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    cycles->setCurrentIndex(cycles->findData(3));
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar("select cycle_id from dm_meas where meas_dm_id = 50"), QStringLiteral("3"));
}

TEST_F(EditDialogTest, ADeviceMissingFromTheComboIsKept)
{
    DMMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(50));
    // The device vanishes from the combo (as if it were not listed): nothing is shown, the stored id stays.
    auto* tools = child<QComboBox>(dialog, "ToolCombo");
    tools->removeItem(tools->findData(2));
    // Removing the current item lets Qt select a neighbouring one, so the selection is cleared
    // explicitly. Saving then has no device id to take from the combo and must keep the loaded 2.
    tools->setCurrentIndex(-1);
    dialog.save();
    EXPECT_EQ(db().scalar("select device_id from dm_meas where meas_dm_id = 50"), QStringLiteral("2"));
}

TEST_F(EditDialogTest, AFailingUpdateKeepsTheDialogOpenAndAMissingRowWritesNothing)
{
    DMMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(50));
    // The trigger rejects every update of the table, so the load succeeds and only the save fails.
    // Its message has to reach the user after the dialog's own heading.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before update on dm_meas for each row execute function refuse();");
    child<QDateTimeEdit>(dialog, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 3, 22), QTime(0, 0)));
    expectWarning();
    dialog.save();
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].startsWith(QStringLiteral("Ошибка записи в базу данных:\n"))) << m_warnings[0].toStdString();
    EXPECT_TRUE(m_warnings[0].contains(QStringLiteral("нельзя")));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // With no row to edit, the load returns false, the button is disabled and a status text is
    // shown, so a click cannot save an empty form.
    DMMeasureEditDialog missing;
    EXPECT_FALSE(missing.loadMeasure(999));
    EXPECT_FALSE(child<QPushButton>(missing, "ApplyBTN")->isEnabled());
    EXPECT_FALSE(child<QLabel>(missing, "StatusLabel")->text().isEmpty());
}

// A stored measurement without an elevation keeps none when only its date is
// corrected; before, it was loaded as 0 and saved as an elevation of 0 m.
TEST_F(EditDialogTest, ARowWithoutAnElevationIsSavedWithoutOne)
{
    // Three ways of storing no elevation: a null and two values that are not finite numbers. The
    // quotes belong to the SQL literals, since the text is put into the statement as it stands.
    for (const char* stored : {"null", "'Infinity'", "'NaN'"}) {
        db().exec(QStringLiteral("update dm_meas set meas = %1 where meas_dm_id = 50").arg(QLatin1String(stored)));
        // Taken as text before the dialog opens, so that each form is compared with itself: for
        // null the row must read 2024-03-21|null, not an elevation of 0.
        const QString storedText = db().scalar("select coalesce(meas::text, 'null') from dm_meas where meas_dm_id = 50");
        DMMeasureEditDialog dialog;
        ASSERT_TRUE(dialog.loadMeasure(50)) << stored;
        dialog.show();
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "Meas")->text(), QString()) << stored;
        child<QDateTimeEdit>(dialog, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 3, 21), QTime(0, 0)));
        dialog.save();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << stored;
        // The elevation, not touched, is not written: none stays none, whatever it was stored as.
        EXPECT_EQ(db().rows("select date, coalesce(meas::text, 'null') from dm_meas where meas_dm_id = 50"),
                  QStringList{QStringLiteral("2024-03-21|") + storedText}) << stored;
    }
}

// A measurement stored without a device or a performer keeps none when its
// date is corrected; before, Save wrote the id -1, which the server refused.
TEST_F(EditDialogTest, ARowWithoutADeviceOrPerformerIsSavedWithoutOne)
{
    for (const char* column : {"device_id", "performer_id"}) {
        // Both ids are restored before one is cleared, so the second pass tests a missing
        // performer alone and not the device cleared in the first.
        db().exec(QStringLiteral("update dm_meas set device_id = 2, performer_id = 1 where meas_dm_id = 50;"
                                 "update dm_meas set %1 = null where meas_dm_id = 50")
                      .arg(QLatin1String(column)));
        DMMeasureEditDialog dialog;
        ASSERT_TRUE(dialog.loadMeasure(50)) << column;
        child<QDateTimeEdit>(dialog, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 3, 22), QTime(0, 0)));
        dialog.save();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << column;
        // One string proves both halves: the new date shows that the update went through, and true
        // shows that the cleared column is still null.
        EXPECT_EQ(db().scalar(QStringLiteral("select date::text || ' ' || (%1 is null)::text from dm_meas where meas_dm_id = 50")
                                  .arg(QLatin1String(column))),
                  QStringLiteral("2024-03-22 true")) << column;
    }
}
