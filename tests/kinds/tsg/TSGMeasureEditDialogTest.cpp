/*
 * Checks the dialog that edits a stored ТСГ measurement: it shows both temperatures without ever
 * saving them, and it refuses to move a measurement into a cycle where the element already has
 * one. Each test loads measurement 1, changes widgets, calls saveMeasure and reads the row back.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGMeasure.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

// Measurement 1 of ТСГ.100 in cycle 1; measurement 2 of ТСГ.100 in cycle 2.
class TsgEditTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
        // Measurement 2 belongs to the same element as measurement 1, which makes cycle 2 occupied
        // for the refusal test.
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (2, 2, '2024-04-01', '2024-04-30', 'апрель');"
                  "insert into tsg_meas (meas_id, element_id, cycle_id, device_id, date, env_temp, exchanger_temp, performer_id)"
                  " overriding system value values (1, 7, 1, 1, '2024-03-05', -21.5, -18.25, 1),"
                  " (2, 7, 2, 1, '2024-04-05', -5, -4, 1)");
    }
};

TEST_F(TsgEditTest, ShowsBothTemperaturesAndNeverWritesThem)
{
    TSGMeasureEditDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("TSGMeasureEditDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Измерение температуры СОУ"));
    EXPECT_EQ(childNamed<QLabel>(d, "label")->text(), QStringLiteral("Имя термостабилизационного элемента"));
    EXPECT_EQ(childNamed<QLabel>(d, "label_9")->text(), QStringLiteral("Температура воздуха"));
    EXPECT_EQ(childNamed<QLabel>(d, "label_7")->text(), QStringLiteral("Температура теплообменника"));
    ASSERT_TRUE(d.loadMeasure(1));
    EXPECT_EQ(childNamed<QLabel>(d, "ElementName")->text(), QStringLiteral("ТСГ.100"));
    auto* air = childNamed<QDoubleSpinBox>(d, "MeasEnvTemp");
    auto* exchanger = childNamed<QDoubleSpinBox>(d, "MeasExchangerTemp");
    EXPECT_FALSE(air->isEnabled());
    EXPECT_FALSE(exchanger->isEnabled());
    EXPECT_EQ(air->decimals(), 4);
    EXPECT_EQ(exchanger->decimals(), 2);
    // Both numbers are exact in binary and fit the decimals of their boxes, so a plain equality
    // check holds.
    EXPECT_EQ(air->value(), -21.5);
    EXPECT_EQ(exchanger->value(), -18.25);

    // A disabled spin box still takes setValue from code, so the 9 does reach the widgets. The
    // unchanged row then shows that saving leaves the temperatures out.
    air->setValue(9);
    exchanger->setValue(9);
    d.saveMeasure();
    // Saving in its own cycle 1 is accepted: the measurement does not count as a duplicate of
    // itself.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().rows("select env_temp, exchanger_temp from tsg_meas where meas_id = 1"), QStringList{"-21.5|-18.25"});
}

TEST_F(TsgEditTest, ACycleHoldingAMeasurementOfTheStabiliserIsRefused)
{
    TSGMeasureEditDialog d;
    ASSERT_TRUE(d.loadMeasure(1));
    auto* cycles = childNamed<QComboBox>(d, "CycleCombo");
    cycles->setCurrentIndex(cycles->findData(2));
    QString seen;
    // The answer has to wait in advance, since saveMeasure opens the message box before it
    // returns.
    answerMessageBox(&seen);
    d.saveMeasure();
    EXPECT_EQ(seen, QStringLiteral("Внимание|Выбранный цикл уже содержит измерения для этого термостабилизационного элемента"));
    // After the refusal the dialog is not accepted, and the row keeps cycle 1.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar("select cycle_id from tsg_meas where meas_id = 1"), "1");
}
