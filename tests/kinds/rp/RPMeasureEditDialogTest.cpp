/*
 * Checks the dialog that edits one stored measurement, by loading a row, changing its controls,
 * pressing save and reading the row back. The fixture gives element 21 a measurement in cycle 1
 * and another in cycle 2, which leaves cycle 3 free to move to. A refused or failed save must show
 * a message and keep the dialog open.
 */
#include "RpDbFixture.h"

#include "kinds/rp/RPMeasureEditDialog.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMessageBox>

namespace {

// Set this up before pressing save, because the box is answered while the click is still being
// handled. The list must live until then.
void noteBox(QStringList* texts)
{
    HostDialogDriver::instance().answerNext([texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->buttons().first()->click();
    });
}

// Looks the cycle up by its id in the item data, so the order of the list does not matter.
void chooseCycle(RPMeasureEditDialog& d, int cycle)
{
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("CycleCombo"));
    combo->setCurrentIndex(combo->findData(cycle));
}

void clickSave(RPMeasureEditDialog& d)
{
    d.findChild<QAbstractButton*>(QStringLiteral("ApplyBTN"))->click();
}

} // namespace

class RpEditTest : public RpDbTest
{
protected:
    void SetUp() override
    {
        // The base may fail or skip, and that does not stop this method by itself, hence the check
        // before the inserts.
        RpDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (3, 3, '2024-07-01', '2024-07-31', 'C3');"
                  "insert into devices (device_id, name, serial) overriding system value values (2, 'Тахеометр', 'SN2');"
                  "insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
                  " overriding system value values (7, 21, 1, 1, '2024-05-17', 152.3456, 0.0004, 1),"
                  " (8, 21, 2, 1, '2024-06-10', 152.3401, 0.002, 1)");
    }
};

TEST_F(RpEditTest, ClashFreeCycleAndValuesWrittenBackAsLoaded)
{
    RPMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(7));
    // Measurement 8 already holds cycle 2 for this element, so moving number 7 there must be
    // refused.
    chooseCycle(dialog, 2);
    QStringList boxes;
    noteBox(&boxes);
    clickSave(dialog);
    EXPECT_EQ(boxes, QStringList{"Внимание|Выбранный цикл уже содержит измерения для этого репера"});
    EXPECT_EQ(dialog.result(), 0);

    chooseCycle(dialog, 3);
    auto* devices = dialog.findChild<QComboBox*>(QStringLiteral("ToolCombo"));
    devices->setCurrentIndex(devices->findData(2));
    // The time of day is there to be dropped: the row reads back as 2024-07-02 alone.
    dialog.findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit"))->setDateTime(QDateTime(QDate(2024, 7, 2), QTime(17, 45)));
    clickSave(dialog);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Elevation and precision were never touched, so they must come back with their four decimals,
    // 152.3456 and 0.0004, and not rounded on the way through the dialog.
    EXPECT_EQ(db().rows("select cycle_id, device_id, date, meas, precis from rp_meas where meas_rp_id = 7"),
              QStringList{"3|2|2024-07-02|152.3456|0.0004"});
}

TEST_F(RpEditTest, AFailedUpdateKeepsTheDialogAndAMissingRowDisablesSave)
{
    RPMeasureEditDialog dialog;
    ASSERT_TRUE(dialog.loadMeasure(8));
    // Both stored dates are before July, so the constraint can be added. Only the date is then
    // changed: cycle 2 is the row's own and raises no clash, and the failure comes from the
    // server.
    db().exec("alter table rp_meas add constraint no_july check (date < '2024-07-01')");
    dialog.findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit"))->setDateTime(QDateTime(QDate(2024, 7, 2), QTime(0, 0)));
    QStringList boxes;
    noteBox(&boxes);
    clickSave(dialog);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Внимание|Не удалось записать измерение:\n"))) << boxes[0].toStdString();
    EXPECT_EQ(dialog.result(), 0);

    // With no row loaded there is nothing to update, so the save button has to be disabled.
    RPMeasureEditDialog missing;
    EXPECT_FALSE(missing.loadMeasure(999));
    EXPECT_FALSE(missing.findChild<QAbstractButton*>(QStringLiteral("ApplyBTN"))->isEnabled());
}
