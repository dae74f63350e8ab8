#pragma once

#include "measures/MeasureChartJK.h"

#include <QList>

class KindMeasure;

// The snow density and the snow height of one point over time in one plot:
// the density first, on a right-hand axis of its own from 0 to its largest
// value; then the height on the primary axis, which spans both series.
class TSSMeasuresChartJK : public MeasureChartJK
{
public:
    using MeasureChartJK::MeasureChartJK;

    // Each takes a non-empty series in ascending dates and widens the ranges;
    // the plot then spans that series' dates and the y range of both.
    void setDensitySeries(const QMap<QDateTime, double>& series);
    // The heights in millimetres.
    void setHeightSeries(const QMap<QDateTime, double>& series);
    // Both series of a point's measurements (not empty); the heights stored in metres.
    void showMeasures(const QList<KindMeasure*>& measures);
};
