/*
 * Turns a well's measurements into a series ordered by date and plots it.
 */
#include "kinds/ggs/GGSMeasureChartJK.h"

#include "measures/KindMeasure.h"

void GGSMeasureChartJK::setSeries(const QMap<QDateTime, double>& series)
{
    plotSeries(series, QStringLiteral("Уровень ГВ."), QStringLiteral("Уровень ГВ."));
}

void GGSMeasureChartJK::showMeasures(const QList<KindMeasure*>& measures)
{
    QMap<QDateTime, double> series;
    // Measurements with the same date and time become one point, the later in the list replacing
    // the earlier.
    for (const KindMeasure* m : measures)
        series.insert(m->date, m->value(0));
    setSeries(series);
}
