// The temperature map opens at a depth the wells have data at, and its series
// table offers its depths (elevations) to the value box.

#include "TemperatureFormWidgets.h"
#include "TemperatureMapFixture.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TemperatureMapDepthOfferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new TemperatureMapFixture);
    }
    std::unique_ptr<TemperatureMapFixture> fixture;
};

QStringList wellsWithValue(const TemperatureMapForm& form)
{
    QStringList names;
    for (const TemperatureWell& well : form.wells())
        if (well.hasValue)
            names << well.name;
    names.sort();
    return names;
}

void clickSeriesRow(QTableView* view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(cell.isValid()) << row;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

// 0 m has no data; 0.5 m and 1 m only W2's; 2 m and 3 m both W1's and W2's:
// the shallower of those is taken. A cycle whose data lie elsewhere moves the
// depth there; a depth with data is the user's and stays.
TEST_F(TemperatureMapDepthOfferTest, OpensAtTheDepthMostWellsHaveDataAt)
{
    fixture->db.exec("update ts_meas set meas = '4.0:1.0|5.0:2.0' where cycle_id = 1 and element_id in (21, 22)");
    TemperatureMapForm form;
    TemperatureFormWidgets ui(form);
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 2.0);
    EXPECT_EQ(wellsWithValue(form), (QStringList{"W1", "W2"}));
    EXPECT_EQ(form.valuePlaceText(), "на глубине 2.00 м");

    ui.CyclesCombo->setCurrentIndex(ui.CyclesCombo->findData(1));
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 4.0);
    EXPECT_EQ(wellsWithValue(form), (QStringList{"W1", "W2"}));

    ui.DeepSpin->setValue(0.5);  // no data in this cycle, the user's choice all the same
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 0.5);
    ui.CyclesCombo->setCurrentIndex(ui.CyclesCombo->findData(2));
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 0.5);
    EXPECT_EQ(wellsWithValue(form), (QStringList{"W2"}));
}

TEST_F(TemperatureMapDepthOfferTest, WithoutDataTheDepthStaysAtZero)
{
    fixture->db.exec("delete from ts_meas");
    TemperatureMapForm form;
    TemperatureFormWidgets ui(form);
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 0);
    EXPECT_TRUE(wellsWithValue(form).isEmpty());
}

// Both map forms: a click on a row of the series table puts its depth, or in
// the elevation mode its elevation, in the value box; in the weighted mode the
// box is off and keeps its value.
template <class Form>
void seriesRowsOfferTheirKeys()
{
    Form form;
    TemperatureFormWidgets ui(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const auto* series = dynamic_cast<const SeriesTableModel*>(ui.MeasData->model());
    ASSERT_NE(series, nullptr);
    ASSERT_GE(series->keys().size(), 2);

    clickSeriesRow(ui.MeasData, 1);
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), series->keys().at(1));
    EXPECT_EQ(form.valuePlaceText(), QStringLiteral("на глубине %1 м").arg(series->cellText(1, 0)));

    ui.HSampling->click();
    series = dynamic_cast<const SeriesTableModel*>(ui.MeasData->model());
    const int last = series->keys().size() - 1;
    clickSeriesRow(ui.MeasData, last);
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), series->keys().at(last));
    EXPECT_EQ(form.valuePlaceText(), QStringLiteral("на отметке %1 м").arg(series->cellText(last, 0)));

    ui.AverageSampling->click();
    const double kept = ui.DeepSpin->value();
    clickSeriesRow(ui.MeasData, 0);
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), kept);
}

TEST_F(TemperatureMapDepthOfferTest, SeriesRowsOfferTheirDepthsAndElevations)
{
    seriesRowsOfferTheirKeys<TemperatureMapForm>();
    seriesRowsOfferTheirKeys<TemperatureDiffMapForm>();
}
