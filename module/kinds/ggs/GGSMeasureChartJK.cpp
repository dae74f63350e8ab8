#include "kinds/ggs/GGSMeasureChartJK.h"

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
