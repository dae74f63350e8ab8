#pragma once

#include "jkqtplotter/jkqtplotter.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVector>

class KindMeasure;

// Widens [xMin, xMax] (ms since the epoch) and [yMin, yMax] with a series,
// giving its first and last date and its smallest and largest value; an
// empty one (every value missing) widens nothing and gives no dates.
void widenChartRange(const QMap<QDateTime, double>& series, double& xMin, double& xMax, double& yMin, double& yMax,
                     QDateTime& first, QDateTime& last, double& minimum, double& maximum);

// A line graph over two columns copied into the plotter's datastore, titled,
// not yet added: the caller styles it and adds it.
JKQTPXYLineGraph* newCopiedLine(JKQTPlotter& plotter, const QVector<double>& xs, const QVector<double>& ys,
                                const QString& xName, const QString& yName, const QString& title);

namespace timechart {

// Two columns over a series: the dates in ms since the epoch and the values
// times `scale`, copied into the datastore under the two names.
std::pair<size_t, size_t> addSeriesColumns(JKQTPDatastore* store, const QMap<QDateTime, double>& series,
                                           const QString& xName, const QString& yName, double scale);

// The picture of a chart at `size`: the given ranges, then fitted to every graph.
QPixmap grabChart(JKQTPlotter& plotter, const QSize& size, double xMin, double xMax, double yMin, double yMax);

// The date axis of the charts over time: date-time ticks "MM.yy", caption "Дата".
void setUpDateAxis(JKQTPlotter& plotter);

// One value of the measurements by date, times `scale`: a value a row has not
// got is no point of its line.
QMap<QDateTime, double> valueSeries(const QList<KindMeasure*>& measures, int value, double scale = 1.0);

} // namespace timechart

// The chart of a kind's measurement series over time, drawn off screen into a
// picture: one line with point symbols and value labels per series, dates
// "MM.yy" on the x axis, a key with the series' titles. Calling order: set
// `size` and resize the plotter to it, add the series, grabImage.
class MeasureChartJK : public QObject
{
public:
    explicit MeasureChartJK(QObject* parent = nullptr);

    JKQTPlotter plotter;
    JKQTPDatastore* datastore;
    QSize size;  // of the plot and the picture; invalid until the caller sets it
    double xMin;  // ms since the epoch
    double yMin;
    double xMax;
    double yMax;

    void extendRange(const QMap<QDateTime, double>& series, QDateTime& first, QDateTime& last, double& minimum,
                     double& maximum);
    // Copies the series into the datastore as "Дата" and `yName` (the values
    // times `scale`) and adds its line (symbol 55, size 4, `title`) and
    // value-label graphs on top.
    void addSeriesGraphs(const QMap<QDateTime, double>& series, const QString& yName, const QString& title,
                         double scale = 1.0);
    // Copies the series in as addSeriesGraphs does and adds a line alone on
    // top: symbol 55 of `symbolSize`, its width set when above 0.
    JKQTPXYLineGraph* addLine(const QMap<QDateTime, double>& series, const QString& yName, const QString& title,
                              double scale, double symbolSize, double lineWidth);
    // Date ticks "MM.yy" captioned "Дата"; the y caption at font size 8.
    void setUpAxes(const QString& yLabel);
    // The key at 0x1401 with its layout setting 0, redrawn.
    void showKey();
    // Adds a series in ascending dates titled `name` (its graphs and
    // its y name), sets up the axes with `axisLabel` unless that is empty, spans
    // the plot over the series' dates and the y range of every series so far,
    // and shows the key; an empty series (every value missing) adds nothing.
    void plotSeries(const QMap<QDateTime, double>& series, const QString& name, const QString& axisLabel);
    // The picture at `size` over the stored ranges, the y range reaching 0
    // when both of its ends have the same sign.
    QPixmap grabImage();
};
