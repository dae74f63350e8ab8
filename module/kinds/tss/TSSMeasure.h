#pragma once

#include "measures/KindMeasure.h"

#include <QMetaType>

// One row of tss_meas: the snow density and the snow height at one snow-survey
// point in one cycle, the density first; each is +infinity while not set.
class TSSMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    TSSMeasure();
    // Shares a set read once (the import's records).
    explicit TSSMeasure(const MeasureLookupSet& lookups);

    double value(int index) const override { return index == 0 ? meas_density : meas_heigth; }
    void setValue(int index, double v) override { (index == 0 ? meas_density : meas_heigth) = v; }

    double meas_density;
    double meas_heigth;

    static const MeasureTableSpec& tableSpec();
};

Q_DECLARE_METATYPE(TSSMeasure*)
