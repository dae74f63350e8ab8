/*
 * Checks how the snow chart places two quantities of very different size in one plot: densities
 * below 1 on a secondary axis, heights in the hundreds on the primary one. The density series is
 * set first and the height series second, and the later checks rely on that order, because graphs
 * are fetched by index. Axes, colours, titles and ranges are then read back from the underlying
 * plotter.
 */
#include "kinds/tss/TSSMeasuresChartJK.h"

#include <gtest/gtest.h>

namespace {

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
// The date axis counts milliseconds since the epoch, so expected ranges are converted the same
// way.
double ms(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()); }

} // namespace

TEST(TSSMeasuresChart, DensityOnItsOwnAxisFromZeroHeightOnThePrimary)
{
    TSSMeasuresChartJK chart;
    chart.size = QSize(800, 300);
    // The plotter is resized along with the chart's own size, and the grabbed image must come out
    // at that size.
    chart.plotter.resize(chart.size);
    chart.setDensitySeries({{day(2024, 1, 10), 0.2}, {day(2024, 3, 10), 0.35}});
    JKQTBasePlotter* base = chart.plotter.getPlotter();
    // The primary axis is unlabelled until the heights come.
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QString());
    chart.setHeightSeries({{day(2024, 2, 10), 450}, {day(2024, 4, 10), 300}});

    ASSERT_EQ(base->getSecondaryYAxisCount(), 1);
    const JKQTPVerticalAxis* axis = base->getSecondaryYAxis(0);
    EXPECT_EQ(axis->getAxisLabel(), QStringLiteral("Плотность СП"));
    EXPECT_EQ(axis->getLabelFontSize(), 8);
    EXPECT_FALSE(axis->getShowGrid());
    EXPECT_FALSE(axis->getShowZeroAxis());
    EXPECT_EQ(axis->getDrawMode(0), 0);
    EXPECT_EQ(axis->getDrawMode(1), 0);
    EXPECT_EQ(axis->getDrawMode(2), 0x0F);
    // From 0 although every density is above it.
    EXPECT_EQ(axis->getMin(), 0.0);
    EXPECT_EQ(axis->getMax(), 0.35);

    // Each series adds two graphs: 0 and 1 belong to the density, 2 and 3 to the height.
    ASSERT_EQ(base->getGraphCount(), 4);
    const auto* density = dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(0));
    const auto* densityLabels = dynamic_cast<const JKQTPXYGraphLabels*>(base->getGraph(1));
    const auto* height = dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(2));
    ASSERT_TRUE(density && densityLabels && height);
    // Reference 0 is the first secondary axis and -1 the primary one.
    EXPECT_EQ(density->getYAxisRef(), 0);
    EXPECT_EQ(densityLabels->getYAxisRef(), -1);
    EXPECT_EQ(height->getYAxisRef(), -1);
    EXPECT_TRUE(density->getColor().isValid());
    // The axis takes the colour of its line, which shows the reader which scale belongs to the
    // density.
    EXPECT_EQ(axis->getColor(), density->getColor());
    EXPECT_NE(height->getColor(), density->getColor());
    EXPECT_EQ(base->getDatastore()->getColumnName(density->getYColumn()), QStringLiteral("Плотность СП"));
    EXPECT_EQ(base->getDatastore()->getColumnName(height->getYColumn()), QStringLiteral("Высота СП,мм."));

    QStringList titles;
    // Graphs without a title are left out, so the list holds one title for each series and none
    // for the value labels.
    for (int i = 0; i < base->getGraphCount(); ++i)
        if (!base->getGraph(i)->getTitle().isEmpty())
            titles << base->getGraph(i)->getTitle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Плотность СП"), QStringLiteral("Высота СП,мм.")}));
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Высота СП,мм."));
    EXPECT_EQ(base->getYAxis()->getLabelFontSize(), 8);
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Дата"));

    // The primary range covers the densities and the heights.
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{0.2, 450.0}));
    // The date range is that of the height series, 10 February to 10 April.
    EXPECT_EQ(base->getXRangeAsSet(), (JKQTPRange{ms(day(2024, 2, 10)), ms(day(2024, 4, 10))}));
    EXPECT_EQ(chart.grabImage().size(), QSize(800, 300));
}
