/*
 * Drives the cycle and device selectors against the test database and compares what their combo
 * boxes hold with the rows stored there. HostDialogDriver plays the user: answers are queued
 * first, then the widget opens its list dialog and the answers act on it. A combo takes up changes
 * after reload() or after the list dialog is accepted, so the tests change the data and then look
 * at the combo both before and after that step.
 */
#include "MeasuresFixture.h"
#include "measures/DeviceSelectorWidget.h"
#include "measures/ReportSingleCycleSelectionWidget.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace act = HostDialogActions;

namespace {

// Joins text and item data, as in "Тахеометр 5678 =2", so one comparison covers order, caption and
// id.
QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + "=" + combo->itemData(i).toString();
    return items;
}

} // namespace

class SelectorsTest : public MeasuresDbTest
{
protected:
    void SetUp() override
    {
        MeasuresDbTest::SetUp();
        ctx().ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    }
    void TearDown() override
    {
        // An answer still queued means an expected dialog never opened; clearing the queue keeps
        // it from reaching the next test's dialogs.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        HostDialogDriver::instance().clearAnswers();
        MeasuresDbTest::TearDown();
    }
};

TEST_F(SelectorsTest, SingleCycleSelectorOrderAndPreselection)
{
    // Cycle 5 starts before cycle 1 but follows it in the combo.
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
              "(5, 0, '2022-01-01', '2022-01-31', 'ранний')");
    ASSERT_TRUE(ctx().loadCycles());
    ctx().CurrentCycleID = 2;
    ReportSingleCycleSelectionWidget widget;
    auto* combo = widget.findChild<QComboBox*>("CurrentCycleCombo");
    EXPECT_EQ(itemsOf(combo), (QStringList{"1 01.03.23 31.03.23 весна=1", "2 01.09.23 30.09.23 осень=2",
                                           "0 01.01.22 31.01.22 ранний=5"}));
    EXPECT_EQ(combo->currentData().toInt(), 2);

    // No cycle has the id -1, so the selection falls back to the first item.
    ctx().CurrentCycleID = -1;
    widget.reload();
    EXPECT_EQ(combo->currentIndex(), 0);

    // The list dialog: a cycle created there is listed after "OK" only.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        // CreateBTN opens a second dialog inside this one, and the answer queued next fills it in.
        // Rejecting the list afterwards keeps the saved cycle out of the combo.
        EXPECT_EQ(d->windowTitle(), "Циклы измерений");
        act::click(d, "CreateBTN");
        act::reject(d);
    });
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        act::setText(d, "CycleNumber", "9");
        act::click(d, "SaveBtn");
    });
    widget.showCyclesList();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(ctx().Cycles.size(), 4u);
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "OK"); });
    widget.showCyclesList();
    EXPECT_EQ(combo->count(), 4);

    // Without a connection the earlier copy is shown again.
    dropConnection();
    // With the context's cycles emptied, the four items expected below cannot come from there.
    ctx().Cycles.clear();
    HostTranscript out;
    widget.reload();
    EXPECT_EQ(combo->count(), 4);
    EXPECT_TRUE(withoutNoConnectionAdvice(out.text()).contains("\nНе установлено соединение с базой данных\n"));
}

TEST_F(SelectorsTest, DeviceSelector)
{
    db().exec("update devices set description = '' where device_id = 2");
    DeviceSelectorWidget widget;
    auto* combo = widget.findChild<QComboBox*>("DeviceList");
    EXPECT_EQ(itemsOf(combo), (QStringList{"Нивелир 1234 нивелир=1", "Тахеометр 5678 =2"}));
    EXPECT_EQ(widget.selectedSerial(), "1234");
    combo->setCurrentIndex(1);
    EXPECT_EQ(widget.selectedSerial(), "5678");

    db().exec("insert into devices (name, serial) values ('Новый', '999')");
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Оборудование");
        EXPECT_EQ(d->findChild<QListWidget*>("Devices")->count(), 3);
        act::reject(d);
    });
    widget.showDevicesList();
    // The third device is already in the database, but a rejected dialog leaves the combo as it
    // was.
    EXPECT_EQ(combo->count(), 2);
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "OK"); });
    widget.showDevicesList();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(widget.selectedSerial(), "1234");

    db().exec("delete from devices");
    ASSERT_TRUE(widget.reload());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(widget.selectedSerial(), "");
}
