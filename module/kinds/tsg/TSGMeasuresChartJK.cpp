#include "kinds/tsg/TSGMeasuresChartJK.h"

#include "measures/KindMeasure.h"

#include <cmath>

void TSGMeasuresChartJK::setAirTemperatureSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Тем-ра Возд."), QStringLiteral("Температура ."));
}

void TSGMeasuresChartJK::setExchangerTemperatureSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Тем-ра обменника"), QString());
}

void TSGMeasuresChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    QMap<QDateTime, double> air, exchanger;
    for (const KindMeasure* m : measures) {
        // A value the row has not got is no point of its line.
        if (std::isfinite(m->value(0)))
            air.insert(m->date, m->value(0));
        if (std::isfinite(m->value(1)))
            exchanger.insert(m->date, m->value(1));
    }
    setAirTemperatureSeries(air);
    setExchangerTemperatureSeries(exchanger);
}
