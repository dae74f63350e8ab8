/*
 * Draws a stabiliser's two temperatures in one plot.
 */
#include "kinds/tsg/TSGMeasuresChartJK.h"


void TSGMeasuresChartJK::setAirTemperatureSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Тем-ра Возд."), QStringLiteral("Температура ."));
}

void TSGMeasuresChartJK::setExchangerTemperatureSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Тем-ра обменника"), QString());
}

// Indexes 0 and 1 follow TSGMeasure::valueFields(), air then exchanger. The air series must be
// plotted first because it sets up the axes.
void TSGMeasuresChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    setAirTemperatureSeries(timechart::valueSeries(measures, 0));
    setExchangerTemperatureSeries(timechart::valueSeries(measures, 1));
}
