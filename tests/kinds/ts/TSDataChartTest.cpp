/*
 * Checks what a TSDataChartJK hands to its JKQTPlotter widget: axis ranges, the graphs with their
 * titles, columns and styles, and the rendered picture. The chart is filled in a fixed sequence of
 * series, flagged points, depth limits and weighted means, and the tests find graphs by index, so
 * that sequence decides which graph an index means. plotDepthLimits() also stores the limits in
 * depthMin and depthMax, and the mean lines are checked to run between them.
 */
#include "kinds/ts/TSDataChartJK.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Titles come in index order, so a position in the returned list is also the number to pass to
// getGraph().
QStringList titlesOf(const JKQTBasePlotter* base)
{
    QStringList titles;
    for (int i = 0; i < base->getGraphCount(); ++i)
        titles << base->getGraph(i)->getTitle();
    return titles;
}

} // namespace

TEST(TSDataChart, RangesOfTheSeries)
{
    // The x range is symmetric about 0 and as wide as the largest magnitude: -1.2 and 0.4 give
    // -1.2 to 1.2, and all zeros fall back to -1 to 1. The y range adds 5 % of the depth span at
    // both ends: 0.5 to 2.5 spans 2, so the margin is 0.1 and the axis runs from 0.4 to 2.6.
    struct Case { DepthProfile series; double xMin, xMax, yMin, yMax; };
    const Case cases[] = {
        {{{0.5, -1.2}, {1, 0.4}, {2.5, 0}}, -1.2, 1.2, 0.4, 2.6},
        {{{1, 2.0}, {3, 5.0}}, -5, 5, 0.9, 3.1},
        {{{2, -3}}, -3, 3, 1, 3},          // one point: a margin of 1 m
        {{{1, 0}, {2, 0}}, -1, 1, 0.95, 2.05},  // every temperature 0
    };
    for (const Case& c : cases) {
        TSDataChartJK chart;
        chart.chartedSeries = c.series;
        chart.plotSeries();
        const JKQTBasePlotter* base = chart.plotter.getPlotter();
        EXPECT_DOUBLE_EQ(base->getXMin(), c.xMin);
        EXPECT_DOUBLE_EQ(base->getXMax(), c.xMax);
        EXPECT_DOUBLE_EQ(base->getYMin(), c.yMin);
        EXPECT_DOUBLE_EQ(base->getYMax(), c.yMax);
    }
}

TEST(TSDataChart, GraphsColumnsAndKey)
{
    TSDataChartJK chart;
    chart.imageSize = QSize(440, 700);
    chart.chartedSeries = {{0.5, -1.2}, {1, -1.3}, {2, -0.4}};
    chart.plotSeries();
    // Empty point sets, infinite limits and an infinite previous mean add no graph. What remains
    // is the series, the untitled zero line and the current mean, which therefore sits at index 2.
    chart.plotFlaggedPoints({}, {});
    chart.plotDepthLimits(kInf, kInf);
    chart.plotWeightedMeans(-1.0, kInf);
    const JKQTBasePlotter* base = chart.plotter.getPlotter();
    EXPECT_EQ(titlesOf(base), (QStringList{"Т", "", "Т_{ср.взв}^{Тек.}"}));
    // without a criterion interval the mean spans the plot's depth range
    const auto* mean = static_cast<const JKQTPXYLineGraph*>(base->getGraph(2));
    EXPECT_EQ(base->getDatastore()->getColumn(mean->getYColumn()), (QVector<double>{base->getYMin(), base->getYMax()}));
    EXPECT_EQ(mean->getColor(), QColor(Qt::red));
    EXPECT_EQ(mean->getLineStyle(), Qt::DashLine);
    EXPECT_EQ(mean->getLineWidth(), 0.5);

    const auto* series = static_cast<const JKQTPXYLineGraph*>(base->getGraph(0));
    EXPECT_EQ(series->getSymbolType(), JKQTPGraphSymbols(5));
    EXPECT_EQ(series->getSymbolSize(), 1.5);
    EXPECT_EQ(series->getLineWidth(), 1.5);
    EXPECT_EQ(base->getDatastore()->getColumnName(series->getXColumn()), QStringLiteral("Температура"));
    EXPECT_EQ(base->getDatastore()->getColumnName(series->getYColumn()), QStringLiteral("Глубина"));
    // The axis is inverted so that depth grows downwards.
    EXPECT_TRUE(base->getYAxis()->getInverted());
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Глубина, м"));
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Температура, °C"));
    EXPECT_EQ(base->getMainKey()->getPosition(), JKQTPKeyPositions(0x4401));
    const auto* zero = static_cast<const JKQTPXYLineGraph*>(base->getGraph(1));
    EXPECT_EQ(zero->getSymbolType(), JKQTPGraphSymbols(0));
    EXPECT_EQ(base->getDatastore()->getColumnName(zero->getXColumn()), QStringLiteral("Z_x"));

    TSDataChartJK full;
    full.chartedSeries = chart.chartedSeries;
    full.plotSeries();
    full.plotFlaggedPoints({{1, -1.3}}, {{2, -0.4}});
    full.plotDepthLimits(0.5, 1.5);
    full.plotWeightedMeans(-1.0, -0.9);
    const JKQTBasePlotter* b = full.plotter.getPlotter();
    EXPECT_EQ(titlesOf(b), (QStringList{"Т", "", "Пр.пик.знач.", "Пр.Ск.Изм.", "", "", "Т_{ср.взв}^{Тек.}",
                                        "Т_{ср.взв }^{Пред.}"}));
    EXPECT_EQ(full.depthMin, 0.5);
    EXPECT_EQ(full.depthMax, 1.5);
    const auto* outliers = static_cast<const JKQTPXYLineGraph*>(b->getGraph(2));
    EXPECT_EQ(outliers->getSymbolType(), JKQTPGraphSymbols(7));
    EXPECT_EQ(outliers->getColor(), QColor(Qt::green));
    EXPECT_EQ(outliers->getLineWidth(), 0);
    const auto* lower = static_cast<const JKQTPXYLineGraph*>(b->getGraph(5));
    EXPECT_EQ(b->getDatastore()->getColumnName(lower->getYColumn()), QStringLiteral("Глубина (max)"));
    EXPECT_EQ(b->getDatastore()->getColumnName(lower->getXColumn()), QString());
    const QVector<double> ends = b->getDatastore()->getColumn(lower->getXColumn());
    ASSERT_EQ(ends.size(), 2);
    // The largest magnitude in the series is 1.3, so the x minimum is -1.3 and 0.75 of it is
    // -0.975.
    EXPECT_NEAR(ends[0], -0.975, 1e-12);  // 0.75 of the x minimum, either side
    EXPECT_NEAR(ends[1], 0.975, 1e-12);
    const auto* previous = static_cast<const JKQTPXYLineGraph*>(b->getGraph(7));
    // The column name has no blank before the closing brace while the graph title above has one.
    // They are separate texts and both are compared literally.
    EXPECT_EQ(b->getDatastore()->getColumnName(previous->getXColumn()), QStringLiteral("Т_{ср.взв}^{Пред.}"));
    // With finite limits the mean line spans 0.5 to 1.5 instead of the plot's depth range, which
    // the first chart had to use.
    EXPECT_EQ(b->getDatastore()->getColumn(previous->getYColumn()), (QVector<double>{0.5, 1.5}));
    EXPECT_EQ(previous->getColor(), QColor(Qt::blue));

    const QPixmap picture = full.renderPixmap();
    EXPECT_EQ(picture.size(), full.imageSize);
    // Nothing is plotted on this chart, so rendering has to cope with an empty plotter and still
    // return a white picture of the requested size.
    TSDataChartJK blank;
    blank.imageSize = QSize(30, 20);
    const QImage white = blank.renderPixmap().toImage();
    EXPECT_EQ(white.size(), QSize(30, 20));
    EXPECT_EQ(white.pixelColor(5, 5), QColor(Qt::white));
}
