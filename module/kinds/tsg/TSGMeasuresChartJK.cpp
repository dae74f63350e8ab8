#include "kinds/tsg/TSGMeasuresChartJK.h"

TSGMeasuresChartJK::TSGMeasuresChartJK(QObject* parent) : MeasureChartJK(parent)
{
}

void TSGMeasuresChartJK::addSeries(const QMap<QDateTime, double>& series, const QString& name, bool withAxes)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, name, name);
    if (withAxes)
        setUpAxes(QStringLiteral("Температура ."));
    plotter.setX(static_cast<double>(first.toMSecsSinceEpoch()), static_cast<double>(last.toMSecsSinceEpoch()));
    plotter.setY(yMin, yMax);
    showKey();
}

void TSGMeasuresChartJK::setAirTemperatureSeries(const QMap<QDateTime, double>& series)
{
    addSeries(series, QStringLiteral("Тем-ра Возд."), true);
}

void TSGMeasuresChartJK::setExchangerTemperatureSeries(const QMap<QDateTime, double>& series)
{
    addSeries(series, QStringLiteral("Тем-ра обменника"), false);
}
