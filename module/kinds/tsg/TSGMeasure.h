#pragma once

#include "measures/KindMeasure.h"

#include <QMetaType>

// One row of tsg_meas: the air and the heat-exchanger temperature of one
// thermal stabiliser in one cycle; each is +infinity while not set.
class TSGMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    TSGMeasure();
    // Shares a set read once (the import's records).
    explicit TSGMeasure(const MeasureLookupSet& lookups);

    double value(int index) const override { return index == 0 ? env_temp : exchanger_temp; }
    void setValue(int index, double v) override { (index == 0 ? env_temp : exchanger_temp) = v; }

    double env_temp;
    double exchanger_temp;

    static const MeasureTableSpec& tableSpec();
};

Q_DECLARE_METATYPE(TSGMeasure*)
