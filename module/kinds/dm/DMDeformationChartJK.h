#pragma once

#include "measures/MeasureChartJK.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSize>

// The vertical displacement of one deformation mark over time (metres in,
// millimetres drawn), with value labels and an optional trend line, drawn off
// screen into a picture. Calling order: construct, set `size` and resize the
// plotter to it, setSeries, optionally setTrend, grabImage.
class DMDeformationChartJK : public MeasureChartJK
{
public:
    explicit DMDeformationChartJK(QObject* parent = nullptr);

    // The measured displacements with their labels; the axes and the key. The
    // series must not be empty.
    void setSeries(const QMap<QDateTime, double>& series);
    // A trend line over the series' dates. Not empty; after setSeries.
    void setTrend(const QMap<QDateTime, double>& trend);
    // The picture at `size`: the stored ranges, then fitted to every graph.
    QPixmap grabImage();
};

namespace dmchart {

// Two columns over a series: the dates in ms since the epoch and the values
// times `scale`, copied into the datastore under the two names.
std::pair<size_t, size_t> addSeriesColumns(JKQTPDatastore* store, const QMap<QDateTime, double>& series,
                                           const QString& xName, const QString& yName, double scale);

// What grabImage of both DM charts does, on their shared fields.
QPixmap grabChart(JKQTPlotter& plotter, const QSize& size, double xMin, double xMax, double yMin, double yMax);

// The date axis of the DM charts: date-time ticks "MM.yy", caption "Дата".
void setUpDateAxis(JKQTPlotter& plotter);

} // namespace dmchart
