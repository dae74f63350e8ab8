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
