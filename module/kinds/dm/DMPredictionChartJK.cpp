/*
 * Draws measured series as points and trends as thin lines on one plotter with a shared legend.
 * Both kinds of graph pass through addMarkLine, which widens the axis ranges that grabImage later
 * uses, so the graphs have to be added before the picture is taken.
 */
#include "kinds/dm/DMPredictionChartJK.h"

#include "kinds/dm/DMDeformationChartJK.h"

DMPredictionChartJK::DMPredictionChartJK(QObject* parent) : MeasureChartJK(parent)
{
    timechart::setUpDateAxis(plotter);
    JKQTPKey* key = plotter.getPlotter()->getMainKey();
    key->setVisible(true);
    key->setPosition(JKQTPKeyPositions(0x4410));
    key->redrawKey();
}

QString DMPredictionChartJK::escapedTitle(const QString& name)
{
    QString title = name;
    title.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return title;
}

void DMPredictionChartJK::addMarkLine(const QMap<QDateTime, double>& series, const QString& yName,
                                      double symbolSize, double lineWidth, const QString& title)
{
    // The ranges widen as in the deformation chart: dates in ms, values unscaled.
    QDateTime first, last;
    // Left unset here: extendRange fills them from the series, which therefore must not be empty.
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addLine(series, yName, title, 1.0, symbolSize, lineWidth);
}

// A line width of 0 with symbols of size 4 shows the measurements as separate points.
void DMPredictionChartJK::addSeries(const QMap<QDateTime, double>& series, const QString& name)
{
    addMarkLine(series, QStringLiteral("Вертикальное перемещение"), 4, 0, escapedTitle(name));
}

void DMPredictionChartJK::addTrend(const QMap<QDateTime, double>& series, const QString& name)
{
    // Only the mark's name is escaped, before the prefix is added: "M_1" gives "Тренд M\_1".
    addMarkLine(series, QStringLiteral("Тренд"), 1, 0.8, QStringLiteral("Тренд %1").arg(escapedTitle(name)));
}

QPixmap DMPredictionChartJK::grabImage()
{
    return timechart::grabChart(plotter, size, xMin, xMax, yMin, yMax);
}
