// The temperature difference map form: differences by mode, the preview, labels, sorting and exports.

#include "TemperatureFormWidgets.h"
#include "TemperatureMapFixture.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureDiffMapForm.h"

#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList resultColumn(const TemperatureDiffMapForm& form, int c)
{
    QStringList texts;
    for (int r = 0; r < form.resultModel()->rowCount(); ++r)
        texts << form.resultModel()->item(r, c)->text();
    return texts;
}

// "base Δt" of a well's result row.
QString rowOf(const TemperatureDiffMapForm& form, const QString& name)
{
    const int row = resultColumn(form, 0).indexOf(name);
    if (row < 0)
        return QStringLiteral("(absent)");
    return form.resultModel()->item(row, 3)->text() + " " + form.resultModel()->item(row, 4)->text();
}

int wellColumn(const TemperatureDiffMapForm& form, const QString& name)
{
    for (int i = 0; i < form.wells().size(); ++i)
        if (form.wells()[i].name == name)
            return i + 1;
    return -1;
}

class TemperatureDiffMapFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new TemperatureMapFixture);
        fixture->db.exec(
            "insert into ts_elements (element_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
            " (25, 'W5', 'exist', 1000, 10, 0, 20, 0);"
            "insert into ts_meas (element_id, cycle_id, meas) values (25, 1, '0:0|1:2|2:4'), (25, 2, '0:1|1:3|2:5')");
    }
    std::unique_ptr<TemperatureMapFixture> fixture;
};

TEST_F(TemperatureDiffMapFormTest, DifferencesPreviewAndLabels)
{
    TemperatureDiffMapForm form;
    TemperatureFormWidgets ui(form);
    EXPECT_EQ(form.windowTitle(), "Построение карты разности температур");
    EXPECT_EQ(form.size(), QSize(877, 623));
    EXPECT_EQ(ui.BaseCycleCombo->currentData().toInt(), 1);
    EXPECT_EQ(ui.CurrentCycleCombo->currentData().toInt(), 2);
    EXPECT_EQ(ui.LabelsOutEnabled->text(), "Выводить значения ");
    // At depth 0 only W5 has readings of both cycles.
    EXPECT_EQ(resultColumn(form, 0), (QStringList{"W5"}));

    ui.DeepSpin->setValue(2.5);
    EXPECT_EQ(rowOf(form, "W1"), "-1.50 0.50");
    EXPECT_EQ(rowOf(form, "W2"), "-0.50 1.00");
    EXPECT_EQ(rowOf(form, "W3"), "(absent)");
    EXPECT_EQ(rowOf(form, "W5"), "(absent)");
    QStringList base, difference;
    const NcGePoint3dArray points = form.pointsWithLabels(base, difference);
    ASSERT_EQ(points.length(), 2);
    const int w1 = base.indexOf("-1.50");
    ASSERT_GE(w1, 0);
    EXPECT_EQ(difference[w1], "d+0.50");
    EXPECT_EQ(points[w1].z, 0.5);

    // The preview: current over base, "~" without a value.
    SeriesTableModel* preview = form.seriesModel();
    EXPECT_EQ(preview->headerData(0, Qt::Horizontal).toString(), "Глубина");
    const int depth2 = preview->keys().indexOf(2.0);
    const int depth05 = preview->keys().indexOf(0.5);
    EXPECT_EQ(preview->cellText(depth2, wellColumn(form, "W1")), "-0.50/-1.00");
    EXPECT_EQ(preview->cellText(depth05, wellColumn(form, "W1")), "~/~");
    EXPECT_EQ(preview->cellText(depth05, wellColumn(form, "W5")), "2.00/1.00");

    // The weighted mean over 0.5 to 2 m.
    ui.AverageSampling->click();
    ui.IntervalBegin->setValue(0.5);
    ui.IntervalEnd->setValue(2);
    EXPECT_EQ(rowOf(form, "W5"), "2.50 1.00");

    // "по забою" needs equal bottoms; W3's single reading makes a zero change.
    ui.DeepSampling->click();
    ui.DeepSpin->setValue(0);
    ui.EndPoint->click();
    EXPECT_EQ(rowOf(form, "W1"), "-2.00 0.50");
    EXPECT_EQ(rowOf(form, "W3"), "4.00 0.00");
    fixture->db.exec("update ts_meas set meas = '2.0:-0.5|2.5:-1.5' where element_id = 21 and cycle_id = 2");
    ui.CurrentCycleCombo->setCurrentIndex(0);
    ui.CurrentCycleCombo->setCurrentIndex(ui.CurrentCycleCombo->findData(2));
    EXPECT_EQ(rowOf(form, "W1"), "(absent)");
    form.pointsWithLabels(base, difference);
    EXPECT_TRUE(base.contains("+4.00"));
    EXPECT_TRUE(difference.contains("d+0.00"));
}

// A base of -0.4545 from readings to 0.001 °C shows -0.455, as the state
// report judges it, and the change is rounded once at the same places.
TEST_F(TemperatureDiffMapFormTest, BaseAndChangeShowTheReadingsPlaces)
{
    fixture->db.exec("update ts_meas set meas = '2.0:-0.454|3.0:-0.455' where element_id = 21 and cycle_id = 1");
    TemperatureDiffMapForm form;
    TemperatureFormWidgets ui(form);
    ui.DeepSpin->setValue(2.5);
    EXPECT_EQ(rowOf(form, "W1"), "-0.455 -0.546");
    EXPECT_EQ(rowOf(form, "W2"), "-0.50 1.00");
    QStringList base, difference;
    form.pointsWithLabels(base, difference);
    const int w1 = base.indexOf("-0.455");
    ASSERT_GE(w1, 0) << base.join(' ').toStdString();
    EXPECT_EQ(difference[w1], "d-0.546");
}

TEST_F(TemperatureDiffMapFormTest, ElevationModeAndTwiceMeasuredWells)
{
    // Of two measurements of W1 in the current cycle the later one is taken.
    fixture->db.exec("insert into ts_meas (element_id, cycle_id, meas) values (21, 2, '2.0:9|3.0:9')");
    TemperatureDiffMapForm form;
    TemperatureFormWidgets ui(form);
    ui.HSampling->click();
    // The first switch shows 0; the remembered elevation becomes the highest one (W5 at 20).
    EXPECT_DOUBLE_EQ(ui.DeepSpin->value(), 0);
    EXPECT_DOUBLE_EQ(form.rememberedElevation(), 20);
    EXPECT_EQ(form.seriesModel()->headerData(0, Qt::Horizontal).toString(), "Абс. отметка");
    EXPECT_EQ(form.seriesModel()->cellText(0, 0), "20.00");
    ui.DeepSpin->setValue(6.5);  // W1: 10 − 1 − 2.5
    EXPECT_EQ(rowOf(form, "W1"), "-1.50 10.50");
    ui.EndPoint->click();  // the lowest elevation of both series
    EXPECT_EQ(rowOf(form, "W1"), "-2.00 11.00");
}

TEST_F(TemperatureDiffMapFormTest, SortingTheViewKeepsPointsAndExports)
{
    TemperatureDiffMapForm form;
    TemperatureFormWidgets ui(form);
    ui.DeepSpin->setValue(2.5);
    const QString before = form.exportText(";");
    EXPECT_EQ(before, "W1;0.00;0.00;-1.50;0.50;\nW2;50.00;0.00;-0.50;1.00;\n");
    EXPECT_EQ(ui.PointData->model()->index(0, 0).data().toString(), "W1");  // unsorted until a header click
    ui.PointData->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(ui.PointData->model()->index(0, 0).data().toString(), "W2");
    EXPECT_EQ(form.exportText(";"), before);
    EXPECT_EQ(form.points()[0].x, 0);
    ui.CopyClipBTN->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "W1\t0.00\t0.00\t-1.50\t0.50\t\nW2\t50.00\t0.00\t-0.50\t1.00\t\n");
    // Unchecking a well removes it from the points, not from the exports.
    form.resultModel()->item(0, 5)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form.points().length(), 1);
    EXPECT_EQ(form.exportText(";"), before);
}

} // namespace
