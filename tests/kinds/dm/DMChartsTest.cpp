/*
 * Fills the two chart classes with small maps of dates to elevations or settlements and reads the
 * result back through the plotter: graphs, datastore columns, axes, key and picture size. Graphs
 * are found by index, so the order of the calls matters. In the deformation chart the series is
 * graph 0, its labels graph 1 and a trend graph 2, while the prediction chart numbers its graphs
 * in the order they were added. The visible axis limits are checked after grabImage, which fits
 * them to the plotted data.
 */
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/dm/DMPredictionChartJK.h"
#include "kinds/dm/PolynomialTrend.h"

#include <gtest/gtest.h>

namespace {

// Midnight in local time. The expected values go through the same conversion as the chart's input,
// so the comparisons hold in whatever time zone the tests run.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

double ms(const QDateTime& t)
{
    // Milliseconds of a present-day date are about 1.7e12, far below 2^53, so the double is exact
    // and can be compared with EXPECT_EQ.
    return static_cast<double>(t.toMSecsSinceEpoch());
}

const JKQTPXYLineGraph* lineAt(JKQTBasePlotter* base, int i)
{
    // The cast gives null when the graph at that index is of another type, so a test asserts the
    // pointer before reading through it.
    return dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(i));
}

} // namespace

TEST(DMDeformationChart, SeriesInMillimetresWithLabelsAxesAndKey)
{
    DMDeformationChartJK chart;
    chart.size = QSize(800, 300);
    chart.plotter.resize(chart.size);
    chart.setSeries({{day(2024, 1, 1), 0.0}, {day(2024, 2, 1), 0.0123}, {day(2024, 3, 1), -0.002}});

    JKQTBasePlotter* base = chart.plotter.getPlotter();
    ASSERT_EQ(base->getGraphCount(), 2);
    const JKQTPXYLineGraph* line = lineAt(base, 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getTitle(), QStringLiteral("Вертикальное перемещение,мм"));
    EXPECT_EQ(line->getSymbolType(), 55);
    EXPECT_EQ(line->getSymbolSize(), 4);
    const JKQTPDatastore* store = base->getDatastore();
    EXPECT_EQ(store->getColumnName(line->getXColumn()), QStringLiteral("Дата"));
    EXPECT_EQ(store->getColumnName(line->getYColumn()), QStringLiteral("Вертикальное перемещение"));
    EXPECT_EQ(store->getColumn(line->getXColumn()),
              (QVector<double>{ms(day(2024, 1, 1)), ms(day(2024, 2, 1)), ms(day(2024, 3, 1))}));
    const QVector<double> mm = store->getColumn(line->getYColumn());
    ASSERT_EQ(mm.size(), 3);
    EXPECT_DOUBLE_EQ(mm[1], 12.3);

    const auto* labels = dynamic_cast<const JKQTPXYGraphLabels*>(base->getGraph(1));
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->getLabelContents(), 1);
    EXPECT_EQ(labels->getLabelPosition(), 3);
    EXPECT_EQ(labels->getTextFontSize(), 8);
    EXPECT_FALSE(labels->getDrawLabelBoxFrame());
    EXPECT_EQ(labels->getYDefaultConverter(), 0);
    // The labels read the line's own y column, so they print the scaled millimetres and not the
    // metres given to setSeries.
    EXPECT_EQ(labels->getYColumn(), line->getYColumn());
    EXPECT_EQ(labels->labelText(0, mm[1]), QStringLiteral("12.3"));

    EXPECT_EQ(base->getXAxis()->getTickLabelType(), 7);
    EXPECT_EQ(base->getXAxis()->getTickDateTimeFormat(), QStringLiteral("MM.yy"));
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Дата"));
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Вертикальное перемещение, мм"));
    EXPECT_EQ(base->getYAxis()->getLabelFontSize(), 8);
    EXPECT_TRUE(base->getMainKey()->getVisible());
    EXPECT_EQ(base->getMainKey()->getPosition(), 0x4410);

    // The stored ranges are unscaled; the picture is fitted to the plotted millimetres.
    EXPECT_DOUBLE_EQ(chart.yMax, 0.0123);
    EXPECT_DOUBLE_EQ(chart.yMin, -0.002);
    const QPixmap picture = chart.grabImage();
    EXPECT_EQ(picture.size(), QSize(800, 300));
    EXPECT_EQ(base->getLastGrabSize(), QSize(800, 300));
    EXPECT_DOUBLE_EQ(base->getXRangeAsSet().min, ms(day(2024, 1, 1)));
    EXPECT_DOUBLE_EQ(base->getYRangeAsSet().max, 0.0123);
    // The plotted values run from -2.0 to 12.3, a span of 14.3. The centre is 5.15 and the half
    // span 7.15 grows by 5 percent to 7.5075, so the axis must run from -2.3575 to 12.6575.
    const double centre = (12.3 - 2.0) / 2, half = 14.3 / 2 * 1.05;
    EXPECT_NEAR(base->getYMin(), centre - half, 1e-9);
    EXPECT_NEAR(base->getYMax(), centre + half, 1e-9);
}

TEST(DMDeformationChart, OnePointStillShows)
{
    DMDeformationChartJK chart;
    chart.size = QSize(200, 100);
    // A single point has no span in dates or in values, and a margin proportional to the span
    // would leave the axes with zero length. Both must still come out with the minimum below the
    // maximum.
    chart.setSeries({{day(2024, 1, 1), 0.0}});
    EXPECT_EQ(chart.grabImage().size(), QSize(200, 100));
    JKQTBasePlotter* base = chart.plotter.getPlotter();
    EXPECT_LT(base->getXMin(), base->getXMax());
    EXPECT_LT(base->getYMin(), base->getYMax());
}

TEST(DMDeformationChart, TrendWidensTheDatesAndCarriesNoLabels)
{
    DMDeformationChartJK chart;
    chart.size = QSize(400, 300);
    const QMap<QDateTime, double> series{{day(2024, 1, 1), 0.0}, {day(2024, 1, 31), -0.001}, {day(2024, 3, 1), -0.002}};
    chart.setSeries(series);
    PolynomialTrend trend;
    trend.setData(series);
    // The trend goes on past the last measurement of 1 March, so it and not the series decides
    // xMax. The limit is compared with the last sampled key, as the samples need not land on 15
    // April itself.
    const QMap<QDateTime, double> line = trend.evaluate(1, day(2024, 1, 1), day(2024, 4, 15), 100);
    chart.setTrend(line);

    JKQTBasePlotter* base = chart.plotter.getPlotter();
    ASSERT_EQ(base->getGraphCount(), 3);
    const JKQTPXYLineGraph* t = lineAt(base, 2);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getTitle(), QStringLiteral("Тренд"));
    EXPECT_EQ(t->getSymbolType(), 55);
    EXPECT_EQ(t->getSymbolSize(), 1);
    EXPECT_DOUBLE_EQ(t->getLineWidth(), 0.8);
    EXPECT_EQ(base->getDatastore()->getColumnName(t->getYColumn()), QStringLiteral("Тренд"));
    EXPECT_EQ(chart.xMax, ms(line.lastKey()));
    chart.grabImage();
    EXPECT_GT(base->getXMax(), ms(line.lastKey()));
}

TEST(DMPredictionChart, TwoMarksGiveFourGraphsNamedAfterThem)
{
    DMPredictionChartJK chart;
    // This series begins a month before the other one, so the common minimum date must come from
    // it, whichever series is added last.
    const QMap<QDateTime, double> a{{day(2023, 12, 1), 100.0}, {day(2024, 1, 1), 99.998}};
    const QMap<QDateTime, double> b{{day(2024, 1, 1), 50.0}, {day(2024, 2, 1), 50.001}};
    chart.addSeries(a, QStringLiteral("DM_1"));
    chart.addSeries(b, QStringLiteral("ДМ.2"));
    chart.addTrend(a, QStringLiteral("DM_1"));
    chart.addTrend(b, QStringLiteral("ДМ.2"));
    chart.size = QSize(640, 300);
    chart.plotter.resize(chart.size);

    JKQTBasePlotter* base = chart.plotter.getPlotter();
    ASSERT_EQ(base->getGraphCount(), 4);
    // The underscore is escaped because the plotter's text markup would read it as the start of a
    // subscript. The name with a dot passes unchanged.
    const QStringList titles{QStringLiteral("DM\\_1"), QStringLiteral("ДМ.2"), QStringLiteral("Тренд DM\\_1"),
                             QStringLiteral("Тренд ДМ.2")};
    for (int i = 0; i < 4; ++i) {
        const JKQTPXYLineGraph* g = lineAt(base, i);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->getTitle(), titles[i]);
        EXPECT_EQ(g->getSymbolSize(), i < 2 ? 4 : 1);
    }
    EXPECT_DOUBLE_EQ(lineAt(base, 2)->getLineWidth(), 0.8);
    // Metres, unscaled; no y caption; the date axis and the key as in the deformation chart.
    EXPECT_EQ(base->getDatastore()->getColumn(lineAt(base, 1)->getYColumn()), (QVector<double>{50.0, 50.001}));
    EXPECT_EQ(base->getDatastore()->getColumnName(lineAt(base, 3)->getYColumn()), QStringLiteral("Тренд"));
    EXPECT_TRUE(base->getYAxis()->getAxisLabel().isEmpty());
    EXPECT_EQ(base->getXAxis()->getTickLabelType(), 7);
    EXPECT_EQ(base->getMainKey()->getPosition(), 0x4410);
    EXPECT_GE(base->getMainKey()->redrawCount(), 1);
    // The measured series outside any range widen the dates to the earliest one.
    EXPECT_EQ(chart.xMin, ms(day(2023, 12, 1)));
    EXPECT_EQ(chart.grabImage().size(), QSize(640, 300));
}
