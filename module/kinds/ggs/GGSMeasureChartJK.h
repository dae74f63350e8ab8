#pragma once

#include "measures/MeasureChartJK.h"

// The ground-water level of one well over time.
class GGSMeasureChartJK : public MeasureChartJK
{
public:
    explicit GGSMeasureChartJK(QObject* parent = nullptr);

    // Widens the ranges with the series (not empty, ascending dates) and adds
    // its line and labels, the axes and the key; the plot shows this series' dates.
    void setSeries(const QMap<QDateTime, double>& series);
};
