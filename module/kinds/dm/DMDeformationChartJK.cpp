/*
 * Adds the displacement series and an optional trend to the plotter inherited from the base class,
 * then renders it to a picture. Both setters pass their data through extendRange before drawing,
 * and grabImage hands xMin to yMax to the renderer.
 */
#include "kinds/dm/DMDeformationChartJK.h"

DMDeformationChartJK::DMDeformationChartJK(QObject* parent) : MeasureChartJK(parent)
{
}

// The ranges are those of the values unscaled; the picture is fitted to the graphs.
void DMDeformationChartJK::setSeries(const QMap<QDateTime, double>& series)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    // The factor 1000 turns metres into millimetres, so 0.012 is drawn as 12; setTrend must use
    // the same one.
    addSeriesGraphs(series, QStringLiteral("Вертикальное перемещение"),
                    QStringLiteral("Вертикальное перемещение,мм"), 1000.0);
    setUpAxes(QStringLiteral("Вертикальное перемещение, мм"));
    JKQTPKey* key = plotter.getPlotter()->getMainKey();
    key->setVisible(true);
    key->setPosition(JKQTPKeyPositions(0x4410));
}

void DMDeformationChartJK::setTrend(const QMap<QDateTime, double>& trend)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(trend, first, last, minimum, maximum);
    addLine(trend, QStringLiteral("Тренд"), QStringLiteral("Тренд"), 1000.0, 1, 0.8);
}

QPixmap DMDeformationChartJK::grabImage()
{
    return timechart::grabChart(plotter, size, xMin, xMax, yMin, yMax);
}
