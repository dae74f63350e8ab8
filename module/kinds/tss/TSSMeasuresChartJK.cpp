/*
 * Plots density and height over time in one chart. showMeasures draws the density first, on a
 * secondary axis, then the height through the shared plotSeries path.
 */
#include "kinds/tss/TSSMeasuresChartJK.h"

#include "kinds/dm/DMDeformationChartJK.h"
#include "measures/KindMeasure.h"

#include <cmath>

void TSSMeasuresChartJK::setDensitySeries(const QMap<QDateTime, double>& series)
{
    // An empty series gives no first or last date and no maximum to build the axis from.
    if (series.isEmpty())
        return;
    const QString name = QStringLiteral("Плотность СП");
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, name, name);
    JKQTBasePlotter* base = plotter.getPlotter();
    // The line graph is the one before its value labels.
    auto* line = static_cast<JKQTPXYLineGraph*>(base->getGraph(base->getGraphCount() - 2));

    auto* axis = new JKQTPVerticalAxis(base);
    axis->setShowGrid(false);
    axis->setDrawMode1(0);
    axis->setDrawMode2(0x0F);
    axis->setDrawMode0(0);
    axis->setShowZeroAxis(false);
    axis->setAxisLabel(name);
    axis->setLabelFontSize(8);
    // This axis ends at the density's own maximum, while the primary one below takes the shared
    // yMin and yMax.
    axis->setMin(0);
    axis->setMax(maximum);
    axis->setColor(line->getColor());
    // Without this reference the line would be drawn against the primary axis.
    line->setYAxisRef(base->addSecondaryYAxis(axis));

    timechart::setUpDateAxis(plotter);
    plotter.setX(static_cast<double>(first.toMSecsSinceEpoch()), static_cast<double>(last.toMSecsSinceEpoch()));
    plotter.setY(yMin, yMax);
    showKey();
}

void TSSMeasuresChartJK::setHeightSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Высота СП,мм."), QStringLiteral("Высота СП,мм."));
}

void TSSMeasuresChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    // Density goes in unscaled; a height of 0.35 m is plotted as 350.
    setDensitySeries(timechart::valueSeries(measures, 0));
    // The table shows metres, the chart millimetres.
    setHeightSeries(timechart::valueSeries(measures, 1, 1000));
}
