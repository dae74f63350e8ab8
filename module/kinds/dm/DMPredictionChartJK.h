#pragma once

#include "measures/MeasureChartJK.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSize>

// The elevations (metres) of several deformation marks and their trend lines in
// one picture, each graph named after its mark. Calling order: construct,
// addSeries for the charted marks, addTrend for the charted trends, set `size`
// and resize the plotter, grabImage.
class DMPredictionChartJK : public MeasureChartJK
{
public:
    explicit DMPredictionChartJK(QObject* parent = nullptr);

    // The measured series of one mark (not empty).
    void addSeries(const QMap<QDateTime, double>& series, const QString& name);
    // The trend line of one mark (not empty), titled "Тренд <name>".
    void addTrend(const QMap<QDateTime, double>& series, const QString& name);
    QPixmap grabImage();

    // The name as a graph title: a backslash before each underscore, so that it
    // is not read as subscript markup.
    static QString escapedTitle(const QString& name);

private:
    void addMarkLine(const QMap<QDateTime, double>& series, const QString& yName, double symbolSize,
                     double lineWidth, const QString& title);
};
