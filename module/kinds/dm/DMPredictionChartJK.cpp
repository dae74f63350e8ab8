#include "kinds/dm/DMPredictionChartJK.h"

#include "kinds/dm/DMDeformationChartJK.h"

#include <algorithm>
#include <limits>

DMPredictionChartJK::DMPredictionChartJK(QObject* parent)
    : QObject(parent),
      plotter(nullptr),
      datastore(plotter.getDatastore()),
      size(-1, -1),
      xMin(std::numeric_limits<double>::infinity()),
      yMin(std::numeric_limits<double>::infinity()),
      xMax(-std::numeric_limits<double>::infinity()),
      yMax(-std::numeric_limits<double>::infinity())
{
    dmchart::setUpDateAxis(plotter);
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

void DMPredictionChartJK::addLine(const QMap<QDateTime, double>& series, const QString& yName, double symbolSize,
                                  double lineWidth, const QString& title)
{
    // The ranges widen as in the deformation chart: dates in ms, values unscaled.
    xMin = std::min(xMin, static_cast<double>(series.firstKey().toMSecsSinceEpoch()));
    xMax = std::max(xMax, static_cast<double>(series.lastKey().toMSecsSinceEpoch()));
    for (double v : series) {
        yMin = std::min(yMin, v);
        yMax = std::max(yMax, v);
    }
    const auto columns = dmchart::addSeriesColumns(datastore, series, QStringLiteral("Дата"), yName, 1.0);
    auto* line = new JKQTPXYLineGraph(&plotter);
    line->setXColumn(columns.first);
    line->setYColumn(columns.second);
    line->setSymbolType(JKQTPGraphSymbols(55));
    line->setSymbolSize(symbolSize);
    if (lineWidth > 0)
        line->setLineWidth(lineWidth);
    line->setTitle(title);
    plotter.getPlotter()->addGraphOnTop(line);
}

void DMPredictionChartJK::addSeries(const QMap<QDateTime, double>& series, const QString& name)
{
    addLine(series, QStringLiteral("Вертикальное перемещение"), 4, 0, escapedTitle(name));
}

void DMPredictionChartJK::addTrend(const QMap<QDateTime, double>& series, const QString& name)
{
    addLine(series, QStringLiteral("Тренд"), 1, 0.8, QStringLiteral("Тренд %1").arg(escapedTitle(name)));
}

QPixmap DMPredictionChartJK::grabImage()
{
    return dmchart::grabChart(plotter, size, xMin, xMax, yMin, yMax);
}
