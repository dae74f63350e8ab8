/*
 * Checks the dialog that edits one stored snow measurement: what it shows after loading, and that
 * it refuses to move the measurement to a cycle the same point has already used. The fixture gives
 * one point a measurement in each of two cycles, so that choosing the second cycle for the first
 * measurement makes the conflict.
 */
#include "TssDbFixture.h"

#include "kinds/tss/TSSMeasureEditDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

// Measurement 1 of Т.1 in cycle 1; measurement 2 of Т.1 in cycle 2.
class TssEditTest : public TssDbTest
{
protected:
    void SetUp() override
    {
        TssDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
        // The height 0.4512 uses all four decimals of its spin box; with only two it would come
        // back as 0.45 and the comparison would fail.
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (2, 2, '2024-04-01', '2024-04-30', 'апрель');"
                  "insert into tss_meas (meas_id, element_id, cycle_id, device_id, date, meas_density, meas_heigth, performer_id)"
                  " overriding system value values (1, 7, 1, 1, '2024-03-10', 0.27, 0.4512, 1),"
                  " (2, 7, 2, 1, '2024-04-05', 0.3, 0.2, 1)");
    }
};

TEST_F(TssEditTest, ShowsDensityAndHeightAndRefusesATakenCycle)
{
    TSSMeasureEditDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("TSSMeasureEditDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Измерение точки снегомерной съемки"));
    EXPECT_EQ(childNamed<QLabel>(d, "label")->text(), QStringLiteral("Имя точки снегомерной съемки"));
    EXPECT_EQ(childNamed<QLabel>(d, "label_9")->text(), QStringLiteral("Высота снежного покрова"));
    EXPECT_EQ(childNamed<QLabel>(d, "label_7")->text(), QStringLiteral("Плотность снежного покрова"));
    ASSERT_TRUE(d.loadMeasure(1));
    EXPECT_EQ(childNamed<QLabel>(d, "ElementName")->text(), QStringLiteral("Т.1"));
    auto* density = childNamed<QDoubleSpinBox>(d, "MeasDensity");
    auto* height = childNamed<QDoubleSpinBox>(d, "MeasHeigth");
    EXPECT_EQ(density->decimals(), 2);
    EXPECT_EQ(height->decimals(), 4);
    EXPECT_DOUBLE_EQ(density->value(), 0.27);
    EXPECT_DOUBLE_EQ(height->value(), 0.4512);

    auto* cycles = childNamed<QComboBox>(d, "CycleCombo");
    // The cycle is selected by the id kept as item data, not by its place in the list. Cycle 2 is
    // held by measurement 2.
    cycles->setCurrentIndex(cycles->findData(2));
    QString seen;
    // Prepared before saveMeasure, which blocks on the warning until it is answered.
    answerMessageBox(&seen);
    d.saveMeasure();
    EXPECT_EQ(seen, QStringLiteral("Внимание|Выбранный цикл уже содержит измерения для этой точки снегомерной съемки"));
    // The refused save must not accept the dialog, and the row must keep cycle 1.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar("select cycle_id from tss_meas where meas_id = 1"), "1");
}
