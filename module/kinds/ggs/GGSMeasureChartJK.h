#pragma once

#include "measures/MeasureChartJK.h"

#include <QList>

class KindMeasure;

// The ground-water level of one well over time.
class GGSMeasureChartJK : public MeasureChartJK
{
public:
    using MeasureChartJK::MeasureChartJK;

    // Widens the ranges with the series (not empty, ascending dates) and adds
    // its line and labels, the axes and the key; the plot shows this series' dates.
    void setSeries(const QMap<QDateTime, double>& series);
    // The level series of a well's measurements (not empty).
    void showMeasures(const QList<KindMeasure*>& measures);
};
