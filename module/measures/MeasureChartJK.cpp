/*
 * Draws dated series as line charts off screen and hands them back as pixmaps. Each series is
 * copied into the plotter's datastore as an x and a y column, and the graphs refer to those
 * columns by index; dates are plotted as milliseconds since the epoch. The free functions work on
 * a plotter the caller brings, while MeasureChartJK keeps its own together with x and y ranges
 * that grow with each series passed to extendRange. plotSeries feeds those ranges and adds the
 * graphs, and grabImage draws over what has been gathered, so it comes last.
 */
#include "measures/MeasureChartJK.h"

#include "measures/KindMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

void widenChartRange(const QMap<QDateTime, double>& series, double& xMin, double& xMax, double& yMin, double& yMax,
                     QDateTime& first, QDateTime& last, double& minimum, double& maximum)
{
    // An inverted interval, so that the first value replaces both ends. An empty series hands
    // these infinities back as its minimum and maximum.
    minimum = std::numeric_limits<double>::infinity();
    maximum = -std::numeric_limits<double>::infinity();
    // A series without a value (every row's value missing) widens nothing.
    if (series.isEmpty()) {
        first = last = QDateTime();
        return;
    }
    // QMap keeps its keys in ascending order, so the ends of the map are the earliest and latest
    // dates.
    first = series.firstKey();
    last = series.lastKey();
    for (double v : series) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    // The four ranges are read as well as written, which lets calls accumulate: a y range of 2 to
    // 5 and a series from -1 to 4 give -1 to 5.
    xMin = std::min(xMin, static_cast<double>(first.toMSecsSinceEpoch()));
    xMax = std::max(xMax, static_cast<double>(last.toMSecsSinceEpoch()));
    yMin = std::min(yMin, minimum);
    yMax = std::max(yMax, maximum);
}

JKQTPXYLineGraph* newCopiedLine(JKQTPlotter& plotter, const QVector<double>& xs, const QVector<double>& ys,
                                const QString& xName, const QString& yName, const QString& title)
{
    JKQTPDatastore* store = plotter.getDatastore();
    auto* line = new JKQTPXYLineGraph(plotter.getPlotter());
    line->setXColumn(store->addCopiedColumn(xs, xName));
    line->setYColumn(store->addCopiedColumn(ys, yName));
    line->setTitle(title);
    return line;
}

namespace timechart {

// The scale goes into the copied column only. The series stays as it was, so a range taken from it
// is in unscaled units.
std::pair<size_t, size_t> addSeriesColumns(JKQTPDatastore* store, const QMap<QDateTime, double>& series,
                                           const QString& xName, const QString& yName, double scale)
{
    QVector<double> xs, ys;
    xs.reserve(series.size());
    ys.reserve(series.size());
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        xs.append(static_cast<double>(it.key().toMSecsSinceEpoch()));
        ys.append(it.value() * scale);
    }
    const size_t x = store->addCopiedColumn(xs, xName);
    const size_t y = store->addCopiedColumn(ys, yName);
    return {x, y};
}

QPixmap grabChart(JKQTPlotter& plotter, const QSize& size, double xMin, double xMax, double yMin, double yMax)
{
    plotter.setX(xMin, xMax);
    plotter.setY(yMin, yMax);
    plotter.resize(size);
    JKQTBasePlotter* base = plotter.getPlotter();
    // Fits both axes to the graphs without forcing zero into either, and stretches each span by
    // the factor 1.05 so that the outermost points keep clear of the frame.
    base->zoomToFit(true, true, false, false, 1.05, 1.05);
    return QPixmap::fromImage(base->grabPixelImage(size, false));
}

void setUpDateAxis(JKQTPlotter& plotter)
{
    JKQTPCoordinateAxis* x = plotter.getXAxis();
    x->setTickLabelType(JKQTPCALabelType(7));
    x->setTickDateTimeFormat(QStringLiteral("MM.yy"));
    x->setAxisLabel(QStringLiteral("Дата"));
}

QMap<QDateTime, double> valueSeries(const QList<KindMeasure*>& measures, int value, double scale)
{
    QMap<QDateTime, double> series;
    // NaN and infinite values are left out, so the line joins the neighbouring dates directly. Of
    // two measurements with the same date the later one in the list stays, as insert replaces the
    // value of an existing key.
    for (const KindMeasure* m : measures)
        if (std::isfinite(m->value(value)))
            series.insert(m->date, m->value(value) * scale);
    return series;
}

} // namespace timechart

// The ranges start inverted, so the first series sets them whatever its sign. The datastore
// belongs to the plotter, which therefore has to be declared before it in the class.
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

JKQTPXYLineGraph* MeasureChartJK::addLine(const QMap<QDateTime, double>& series, const QString& yName,
                                          const QString& title, double scale, double symbolSize, double lineWidth)
{
    const auto columns = timechart::addSeriesColumns(datastore, series, QStringLiteral("Дата"), yName, scale);
    auto* line = new JKQTPXYLineGraph(&plotter);
    line->setXColumn(columns.first);
    line->setYColumn(columns.second);
    line->setSymbolType(JKQTPGraphSymbols(55));
    line->setSymbolSize(symbolSize);
    // A width of 0, as addSeriesGraphs passes, leaves the graph's own default.
    if (lineWidth > 0)
        line->setLineWidth(lineWidth);
    line->setTitle(title);
    plotter.getPlotter()->addGraphOnTop(line);
    return line;
}

void MeasureChartJK::addSeriesGraphs(const QMap<QDateTime, double>& series, const QString& yName,
                                     const QString& title, double scale)
{
    plotter.resize(size);
    const JKQTPXYLineGraph* line = addLine(series, yName, title, scale, 4, 0);
    auto* labels = new JKQTPXYGraphLabels(LabelContentsDefaultType(1), &plotter);
    // The labels read the line's columns instead of a second copy, so they stay on its points and
    // show the scaled values.
    labels->setXColumn(line->getXColumn());
    labels->setYColumn(line->getYColumn());
    labels->setLabelPosition(JKQTPGraphLabelPosition(3));
    labels->setTextFontSize(8);
    labels->setDrawLabelBoxFrame(false);
    labels->setYDefaultConverter(JKQTPGraphLabelConverterType(0));
    plotter.getPlotter()->addGraphOnTop(labels);
}

void MeasureChartJK::setUpAxes(const QString& yLabel)
{
    timechart::setUpDateAxis(plotter);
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
    // Leaving here keeps the axis from being set from invalid dates further down.
    if (series.isEmpty())
        return;
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, name, name);
    // A further series can pass an empty label to keep the axes set up by an earlier one.
    if (!axisLabel.isEmpty())
        setUpAxes(axisLabel);
    // The x range here covers this series alone: after one from January to March and one from
    // February to April the plot shows February to April, until grabImage sets January to April.
    plotter.setX(static_cast<double>(first.toMSecsSinceEpoch()), static_cast<double>(last.toMSecsSinceEpoch()));
    plotter.setY(yMin, yMax);
    showKey();
}

QPixmap MeasureChartJK::grabImage()
{
    plotter.resize(size);
    plotter.setX(xMin, xMax);
    // Local copies, so the stored range stays as the data gave it and more series can follow a
    // picture. A range of 2 to 7 is drawn as 0 to 7, -7 to -2 as -7 to 0, and -3 to 4 as it is.
    double low = yMin;
    double high = yMax;
    if (low > 0 && high > 0)
        low = 0;
    else if (low < 0 && high < 0)
        high = 0;
    plotter.setY(low, high);
    return QPixmap::fromImage(plotter.getPlotter()->grabPixelImage(size, false));
}
