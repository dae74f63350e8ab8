/*
 * Drives the dialog that edits a stored measurement. loadMeasure fills the widgets from a row, the
 * test changes them, and saveMeasure either writes the row and accepts the dialog or shows a
 * warning and leaves it open. A warning is a message box, so its answer is queued before
 * saveMeasure is called. The outcome is read from the table, not from the widgets.
 */
#include "GgsDbFixture.h"

#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/ggs/GGSMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Selects by the id kept as the item's data. An id that is not in the list gives index -1 and so
// an empty selection.
void choose(QWidget& d, const char* combo, int id)
{
    auto* c = childNamed<QComboBox>(d, combo);
    c->setCurrentIndex(c->findData(id));
}

// Answers the next message box with OK, remembering its title and text.
void answerOk(QStringList* texts)
{
    // The handler waits until a box opens and writes through the pointer then, so the caller's
    // list has to live that long.
    HostDialogDriver::instance().answerNext([texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

TEST_F(GgsDbTest, EditDialogLoadsAndShowsTheMeasurement)
{
    GGSMeasureEditDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("GGSMeasureEditDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Измерение гидрогеологической скважины"));
    // Nothing can be applied until a measurement has been loaded; the button is enabled by the
    // successful load below.
    EXPECT_FALSE(childNamed<QPushButton>(d, "ApplyBTN")->isEnabled());
    EXPECT_EQ(childNamed<QComboBox>(d, "CycleCombo")->itemText(0), QStringLiteral("Цикл 1 от 01.01.24 до 31.01.24 (зима)"));
    ASSERT_TRUE(d.loadMeasure(1));
    EXPECT_TRUE(childNamed<QPushButton>(d, "ApplyBTN")->isEnabled());
    EXPECT_EQ(childNamed<QLabel>(d, "ElementName")->text(), QStringLiteral("G1"));
    EXPECT_EQ(childNamed<QLabel>(d, "MeasID")->text(), QStringLiteral("1"));
    EXPECT_EQ(childNamed<QComboBox>(d, "CycleCombo")->currentData().toInt(), 1);
    EXPECT_EQ(childNamed<QComboBox>(d, "PerformerCombo")->currentData().toInt(), 1);
    auto* meas = childNamed<QDoubleSpinBox>(d, "Meas");
    // The level is shown but cannot be edited by the user, as the dialog changes only the other
    // fields.
    EXPECT_FALSE(meas->isEnabled());
    EXPECT_EQ(meas->decimals(), 4);
    EXPECT_EQ(meas->value(), -2.5);
    // The table keeps a date without a time, so the editor shows midnight.
    EXPECT_EQ(childNamed<QDateTimeEdit>(d, "dateTimeEdit")->dateTime(), QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
}

TEST_F(GgsDbTest, EditDialogSavesMovesAndRefusesAClash)
{
    // The second well now has measurements in cycles 1 and 2, so cycle 2 is taken for it. G1 has
    // only its measurement 1 in cycle 1 and can still move there.
    db().exec("insert into ggs_meas (meas_id, element_id, cycle_id, device_id, date, meas, performer_id)"
              " overriding system value values (2, 22, 1, 1, '2024-01-20', 1.5, 2), (3, 22, 2, 1, '2024-03-20', 1.7, 2)");
    {
        // Same cycle: no clash test; a changed time of day keeps the date; the level is never written.
        GGSMeasureEditDialog d;
        ASSERT_TRUE(d.loadMeasure(1));
        // setValue works on a disabled box too, so the dialog now holds 9; the stored -2.5 below
        // shows that the value is left out of the update.
        childNamed<QDoubleSpinBox>(d, "Meas")->setValue(9);
        childNamed<QDateTimeEdit>(d, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 1, 15), QTime(18, 0)));
        choose(d, "PerformerCombo", 2);
        d.saveMeasure();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The time 18:00 is dropped and the day stays 15 January; only the performer has changed.
        EXPECT_EQ(db().rows("select cycle_id, date, meas, performer_id from ggs_meas where meas_id = 1"),
                  QStringList{"1|2024-01-15|-2.5|2"});
    }
    {
        // Measurement 2 of ГГС.2 into cycle 2, which holds its measurement 3: refused, open, unchanged.
        GGSMeasureEditDialog d;
        ASSERT_TRUE(d.loadMeasure(2));
        choose(d, "CycleCombo", 2);
        QStringList asked;
        answerOk(&asked);
        d.saveMeasure();
        EXPECT_EQ(asked, QStringList{"Внимание|Выбранный цикл уже содержит измерения для этой гидрогеологической скважины"});
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The refused move leaves the row in cycle 1, and the dialog is still open for another
        // choice.
        EXPECT_EQ(db().scalar("select cycle_id from ggs_meas where meas_id = 2"), QStringLiteral("1"));
    }
    {
        // G1 into the free cycle 2 with a new date.
        GGSMeasureEditDialog d;
        // The blocks share one database, so this loads measurement 1 as the first block left it.
        // Cycle 2 is taken for the other well only, and the clash test goes by well and cycle
        // together.
        ASSERT_TRUE(d.loadMeasure(1));
        choose(d, "CycleCombo", 2);
        childNamed<QDateTimeEdit>(d, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
        d.saveMeasure();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(db().rows("select cycle_id, date from ggs_meas where meas_id = 1"), QStringList{"2|2024-03-10"});
    }
}

TEST_F(GgsDbTest, EditDialogWithoutARowOrWithARefusedUpdate)
{
    // A load that finds no row shows dashes instead of a name and an id, keeps the button disabled
    // and explains itself in the status label rather than in a box, so no answer is queued.
    GGSMeasureEditDialog missing;
    EXPECT_FALSE(missing.loadMeasure(999));
    EXPECT_EQ(childNamed<QLabel>(missing, "ElementName")->text(), QStringLiteral("-"));
    EXPECT_EQ(childNamed<QLabel>(missing, "MeasID")->text(), QStringLiteral("-"));
    EXPECT_FALSE(childNamed<QPushButton>(missing, "ApplyBTN")->isEnabled());
    EXPECT_FALSE(childNamed<QLabel>(missing, "StatusLabel")->text().isEmpty());

    // The trigger makes the server refuse each update of the table, after the dialog's own checks.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'no edits'; end $$;"
              "create trigger refuse_edit before update on ggs_meas for each row execute function refuse();");
    GGSMeasureEditDialog d;
    ASSERT_TRUE(d.loadMeasure(1));
    // Only the date changes and the cycle stays, so the clash test is not in the way and the
    // refusal comes from the server.
    childNamed<QDateTimeEdit>(d, "dateTimeEdit")->setDateTime(QDateTime(QDate(2024, 5, 5), QTime(0, 0)));
    QStringList asked;
    answerOk(&asked);
    d.saveMeasure();
    ASSERT_EQ(asked.size(), 1);
    // The dialog's own line comes first and the server's reason follows it.
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Внимание|Измерение не сохранено:\n")));
    EXPECT_TRUE(asked[0].contains(QStringLiteral("no edits")));
    EXPECT_NE(d.result(), QDialog::Accepted);
}
