#include "kinds/ggs/GGSMeasureChartJK.h"

#include "measures/KindMeasure.h"

GGSMeasureChartJK::GGSMeasureChartJK(QObject* parent) : MeasureChartJK(parent)
{
}

void GGSMeasureChartJK::setSeries(const QMap<QDateTime, double>& series)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, QStringLiteral("Уровень ГВ."), QStringLiteral("Уровень ГВ."));
    setUpAxes(QStringLiteral("Уровень ГВ."));
    plotter.setX(static_cast<double>(first.toMSecsSinceEpoch()), static_cast<double>(last.toMSecsSinceEpoch()));
    plotter.setY(yMin, yMax);
    showKey();
}

void GGSMeasureChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    QMap<QDateTime, double> series;
    for (const KindMeasure* m : measures)
        series.insert(m->date, m->value(0));
    setSeries(series);
}
