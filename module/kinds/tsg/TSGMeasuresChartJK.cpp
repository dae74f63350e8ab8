#include "kinds/tsg/TSGMeasuresChartJK.h"

#include "measures/KindMeasure.h"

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

void TSGMeasuresChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    QMap<QDateTime, double> air, exchanger;
    for (const KindMeasure* m : measures) {
        air.insert(m->date, m->value(0));
        exchanger.insert(m->date, m->value(1));
    }
    setAirTemperatureSeries(air);
    setExchangerTemperatureSeries(exchanger);
}
