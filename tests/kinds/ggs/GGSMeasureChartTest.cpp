/*
 * Checks what the chart makes of a series of dated levels: a line graph, its labels, the axes, the
 * key and the ranges. Calls of setSeries add up, so graphs and the chart's own minimum and maximum
 * cover the series given so far. Drawing the picture with grabImage then widens the y range to
 * include 0, which is why the range is compared before and after it.
 */
#include "kinds/ggs/GGSMeasureChartJK.h"

#include <gtest/gtest.h>

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// The x axis holds dates as milliseconds since 1970. A double holds such whole numbers exactly, so
// they can be compared for equality.
double ms(const QDateTime& t)
{
    return static_cast<double>(t.toMSecsSinceEpoch());
}

} // namespace

TEST(GGSMeasureChart, SeriesGraphsAxesAndKey)
{
    GGSMeasureChartJK chart;
    chart.size = QSize(800, 300);
    chart.plotter.resize(chart.size);
    chart.setSeries({{day(2024, 1, 5), -1.5}, {day(2024, 3, 5), -1.25}, {day(2024, 6, 5), -2.0}});

    JKQTBasePlotter* base = chart.plotter.getPlotter();
    // One series makes two graphs, the line first and its labels second; the casts below depend on
    // that order.
    ASSERT_EQ(base->getGraphCount(), 2);
    const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getTitle(), QStringLiteral("Уровень ГВ."));
    EXPECT_EQ(line->getSymbolType(), 55);
    EXPECT_EQ(line->getSymbolSize(), 4);
    const JKQTPDatastore* store = base->getDatastore();
    EXPECT_EQ(store->getColumnName(line->getXColumn()), QStringLiteral("Дата"));
    EXPECT_EQ(store->getColumnName(line->getYColumn()), QStringLiteral("Уровень ГВ."));
    EXPECT_EQ(store->getColumn(line->getXColumn()),
              (QVector<double>{ms(day(2024, 1, 5)), ms(day(2024, 3, 5)), ms(day(2024, 6, 5))}));
    EXPECT_EQ(store->getColumn(line->getYColumn()), (QVector<double>{-1.5, -1.25, -2.0}));

    const auto* labels = dynamic_cast<const JKQTPXYGraphLabels*>(base->getGraph(1));
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->getLabelPosition(), 3);
    EXPECT_EQ(labels->getTextFontSize(), 8);
    EXPECT_FALSE(labels->getDrawLabelBoxFrame());
    EXPECT_EQ(labels->getYDefaultConverter(), 0);
    // The labels use the line's own columns, so each one stands at its point and no second copy of
    // the data is needed.
    EXPECT_EQ(labels->getXColumn(), line->getXColumn());
    EXPECT_EQ(labels->getYColumn(), line->getYColumn());

    EXPECT_EQ(base->getXAxis()->getTickLabelType(), 7);
    EXPECT_EQ(base->getXAxis()->getTickDateTimeFormat(), QStringLiteral("MM.yy"));
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Дата"));
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Уровень ГВ."));
    EXPECT_EQ(base->getYAxis()->getLabelFontSize(), 8);
    EXPECT_EQ(base->getMainKey()->getPosition(), 0x1401);
    EXPECT_EQ(base->getMainKey()->getLayout(), 0);
    EXPECT_GE(base->getMainKey()->redrawCount(), 1);

    EXPECT_EQ(chart.xMin, ms(day(2024, 1, 5)));
    EXPECT_EQ(chart.xMax, ms(day(2024, 6, 5)));
    // The y limits are the lowest and highest levels, not the first and last: of -1.5, -1.25 and
    // -2.0 they are -2.0 and -1.25.
    EXPECT_EQ(chart.yMin, -2.0);
    EXPECT_EQ(chart.yMax, -1.25);
    EXPECT_EQ(base->getXRangeAsSet(), (JKQTPRange{ms(day(2024, 1, 5)), ms(day(2024, 6, 5))}));
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{-2.0, -1.25}));

    // The picture reaches 0 from the negative levels.
    const QPixmap picture = chart.grabImage();
    EXPECT_EQ(picture.size(), QSize(800, 300));
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{-2.0, 0.0}));
}

TEST(GGSMeasureChart, OneDateAndTwoSeries)
{
    GGSMeasureChartJK chart;
    chart.size = QSize(400, 200);
    chart.setSeries({{day(2024, 3, 5), 1.5}});
    // A single point gives ranges of zero width, which the chart keeps as they are until it draws.
    EXPECT_EQ(chart.xMin, chart.xMax);
    EXPECT_EQ(chart.yMin, 1.5);
    EXPECT_EQ(chart.yMax, 1.5);
    chart.grabImage();
    // For a positive level the lower end moves to 0, the mirror of the negative levels above.
    EXPECT_EQ(chart.plotter.getPlotter()->getYRangeAsSet(), (JKQTPRange{0.0, 1.5}));

    // A second series widens the ranges over both; the plot shows the second's dates.
    chart.setSeries({{day(2023, 12, 1), -0.5}, {day(2024, 1, 1), 0.5}});
    // The first series stays in the plot: two graphs for each of two series.
    EXPECT_EQ(chart.plotter.getPlotter()->getGraphCount(), 4);
    EXPECT_EQ(chart.xMin, ms(day(2023, 12, 1)));
    // The chart's maximum is still the first series' 5 March, while the x range set on the plot
    // below ends with the second's 1 January.
    EXPECT_EQ(chart.xMax, ms(day(2024, 3, 5)));
    EXPECT_EQ(chart.yMin, -0.5);
    EXPECT_EQ(chart.yMax, 1.5);
    EXPECT_EQ(chart.plotter.getPlotter()->getXRangeAsSet(), (JKQTPRange{ms(day(2023, 12, 1)), ms(day(2024, 1, 1))}));
    chart.grabImage();
    // Zero already lies between -0.5 and 1.5, so drawing changes nothing here.
    EXPECT_EQ(chart.plotter.getPlotter()->getYRangeAsSet(), (JKQTPRange{-0.5, 1.5}));
}
