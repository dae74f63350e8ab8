#pragma once

#include "jkqtplotter/jkqtplotter.h"
#include "kinds/ts/DepthProfile.h"

#include <QObject>
#include <QPixmap>
#include <QSize>

// One thermometric measurement drawn as temperature against depth (depth
// growing downwards), with the points the import validation flagged, the
// criterion depth interval and the weighted means of this and the previous
// measurement. Drawn off screen into a picture.
class TSDataChartJK : public QObject
{
    Q_OBJECT
public:
    explicit TSDataChartJK(QObject* parent = nullptr);

    JKQTPlotter plotter;
    QSize imageSize;
    DepthProfile chartedSeries;
    double depthMin;
    double depthMax;

    // Clears the graphs and draws chartedSeries with its axes, key and zero line.
    void plotSeries();
    void plotFlaggedPoints(const DepthProfile& outliers, const DepthProfile& steepGradients);
    // Horizontal dashed lines at the finite ends of the criterion interval.
    void plotDepthLimits(double from, double to);
    // Vertical dashed lines at the finite means, over the criterion interval
    // (or the plot's depth range where it is not set).
    void plotWeightedMeans(double current, double previous);
    // The picture at imageSize; white without a series.
    QPixmap renderPixmap();

private:
    void addLine(const QVector<double>& xs, const QVector<double>& ys, const QString& xName, const QString& yName,
                 const QColor& color, const QString& title);
};
