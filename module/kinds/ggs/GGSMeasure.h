#pragma once

#include "measures/KindMeasure.h"

#include <QMetaType>

// One row of ggs_meas: the ground-water level of one hydrogeological well in
// one cycle; `meas` is +infinity while the row has no level.
class GGSMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    GGSMeasure();
    // Shares a set read once (the import's records).
    explicit GGSMeasure(const MeasureLookupSet& lookups);

    double value(int) const override { return meas; }
    void setValue(int, double v) override { meas = v; }

    double meas;

    static const MeasureTableSpec& tableSpec();
};

Q_DECLARE_METATYPE(GGSMeasure*)
