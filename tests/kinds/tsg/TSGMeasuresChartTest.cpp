/*
 * Feeds two short temperature series to the chart and checks the graphs, axis labels and ranges it
 * sets in the JKQtPlotter plot, before and after an image is drawn. The air series goes in first,
 * and the expected order of titles and the final x range both depend on that.
 */
#include "kinds/tsg/TSGMeasuresChartJK.h"

#include <gtest/gtest.h>

namespace {

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
// The date axis counts milliseconds since the epoch, so expected x values are converted the same
// way.
double ms(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()); }

} // namespace

TEST(TSGMeasuresChart, BothSeriesInOnePlotInTheirOrder)
{
    TSGMeasuresChartJK chart;
    chart.size = QSize(800, 300);
    chart.plotter.resize(chart.size);
    chart.setAirTemperatureSeries({{day(2024, 1, 5), -21.5}, {day(2024, 3, 5), -10}});
    chart.setExchangerTemperatureSeries({{day(2024, 2, 5), -25}, {day(2024, 4, 5), -12}});

    JKQTBasePlotter* base = chart.plotter.getPlotter();
    QStringList titles;
    // Graphs without a title are skipped. The exchanger line has index 2 although its title is the
    // second, so the plot holds an untitled graph before it.
    for (size_t i = 0; i < base->getGraphCount(); ++i)
        if (!base->getGraph(i)->getTitle().isEmpty())
            titles << base->getGraph(i)->getTitle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Тем-ра Возд."), QStringLiteral("Тем-ра обменника")}));
    const auto* exchanger = dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(2));
    ASSERT_TRUE(exchanger);
    EXPECT_EQ(base->getDatastore()->getColumnName(exchanger->getYColumn()), QStringLiteral("Тем-ра обменника"));
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Температура ."));
    EXPECT_EQ(base->getYAxis()->getLabelFontSize(), 8);
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Дата"));

    // The y range covers both series; the x range is the chart's, the plot's the last series'.
    EXPECT_EQ(chart.yMin, -25.0);
    // Air spans -21.5 to -10 and the exchanger -25 to -12, which together give -25 to -10.
    EXPECT_EQ(chart.yMax, -10.0);
    EXPECT_EQ(chart.xMin, ms(day(2024, 1, 5)));
    EXPECT_EQ(chart.xMax, ms(day(2024, 4, 5)));
    EXPECT_EQ(base->getXRangeAsSet(), (JKQTPRange{ms(day(2024, 2, 5)), ms(day(2024, 4, 5))}));
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{-25.0, -10.0}));
    EXPECT_EQ(chart.grabImage().size(), QSize(800, 300));
    // Drawing the image raises the top of the y range from -10 to 0, so the range is checked on
    // both sides of grabImage.
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{-25.0, 0.0}));
}
