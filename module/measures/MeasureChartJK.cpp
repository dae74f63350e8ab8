#include "measures/MeasureChartJK.h"

#include "kinds/dm/DMDeformationChartJK.h"

#include <algorithm>
#include <limits>

void widenChartRange(const QMap<QDateTime, double>& series, double& xMin, double& xMax, double& yMin, double& yMax,
                     QDateTime& first, QDateTime& last, double& minimum, double& maximum)
{
    first = series.firstKey();
    last = series.lastKey();
    minimum = std::numeric_limits<double>::infinity();
    maximum = -std::numeric_limits<double>::infinity();
    for (double v : series) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    xMin = std::min(xMin, static_cast<double>(first.toMSecsSinceEpoch()));
    xMax = std::max(xMax, static_cast<double>(last.toMSecsSinceEpoch()));
    yMin = std::min(yMin, minimum);
    yMax = std::max(yMax, maximum);
}

MeasureChartJK::MeasureChartJK(QObject* parent)
    : QObject(parent),
      plotter(nullptr),
      datastore(plotter.getDatastore()),
      size(-1, -1),
      xMin(std::numeric_limits<double>::infinity()),
      yMin(std::numeric_limits<double>::infinity()),
      xMax(-std::numeric_limits<double>::infinity()),
      yMax(-std::numeric_limits<double>::infinity())
{
}

void MeasureChartJK::extendRange(const QMap<QDateTime, double>& series, QDateTime& first, QDateTime& last,
                                 double& minimum, double& maximum)
{
    widenChartRange(series, xMin, xMax, yMin, yMax, first, last, minimum, maximum);
}

void MeasureChartJK::addSeriesGraphs(const QMap<QDateTime, double>& series, const QString& yName,
                                     const QString& title)
{
    const auto columns = dmchart::addSeriesColumns(datastore, series, QStringLiteral("Дата"), yName, 1.0);
    auto* line = new JKQTPXYLineGraph(&plotter);
    line->setXColumn(columns.first);
    line->setYColumn(columns.second);
    line->setSymbolType(JKQTPGraphSymbols(55));
    line->setSymbolSize(4);
    line->setTitle(title);

    auto* labels = new JKQTPXYGraphLabels(LabelContentsDefaultType(1), &plotter);
    labels->setXColumn(columns.first);
    labels->setYColumn(columns.second);
    labels->setLabelPosition(JKQTPGraphLabelPosition(3));
    labels->setTextFontSize(8);
    labels->setDrawLabelBoxFrame(false);
    labels->setYDefaultConverter(JKQTPGraphLabelConverterType(0));

    plotter.resize(size);
    JKQTBasePlotter* base = plotter.getPlotter();
    base->addGraphOnTop(line);
    base->addGraphOnTop(labels);
}

void MeasureChartJK::setUpAxes(const QString& yLabel)
{
    dmchart::setUpDateAxis(plotter);
    JKQTPCoordinateAxis* y = plotter.getYAxis();
    y->setAxisLabel(yLabel);
    y->setLabelFontSize(8);
}

void MeasureChartJK::showKey()
{
    JKQTPKey* key = plotter.getPlotter()->getMainKey();
    key->setVisible(true);
    key->setPosition(JKQTPKeyPositions(0x1401));
    key->setLayout(0);
    key->redrawKey();
}

void MeasureChartJK::plotSeries(const QMap<QDateTime, double>& series, const QString& name, const QString& axisLabel)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, name, name);
    if (!axisLabel.isEmpty())
        setUpAxes(axisLabel);
    plotter.setX(static_cast<double>(first.toMSecsSinceEpoch()), static_cast<double>(last.toMSecsSinceEpoch()));
    plotter.setY(yMin, yMax);
    showKey();
}

QPixmap MeasureChartJK::grabImage()
{
    plotter.resize(size);
    plotter.setX(xMin, xMax);
    double low = yMin;
    double high = yMax;
    if (low > 0 && high > 0)
        low = 0;
    else if (low < 0 && high < 0)
        high = 0;
    plotter.setY(low, high);
    return QPixmap::fromImage(plotter.getPlotter()->grabPixelImage(size, false));
}
