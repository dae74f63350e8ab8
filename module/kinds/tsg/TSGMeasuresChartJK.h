#pragma once

#include "measures/MeasureChartJK.h"

#include <QList>

class KindMeasure;

// The air and heat-exchanger temperatures of one stabiliser over time, both
// in one plot: the air series first (it sets up the axes), then the exchanger.
class TSGMeasuresChartJK : public MeasureChartJK
{
public:
    using MeasureChartJK::MeasureChartJK;

    // Each takes a non-empty series in ascending dates and widens the ranges;
    // the plot then spans that series' dates and the y range of both.
    void setAirTemperatureSeries(const QMap<QDateTime, double>& series);
    void setExchangerTemperatureSeries(const QMap<QDateTime, double>& series);
    // Both series of a stabiliser's measurements (not empty).
    void showMeasures(const QList<KindMeasure*>& measures);
};
