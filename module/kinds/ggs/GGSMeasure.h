#pragma once

#include "measures/KindMeasureOf.h"

#include <QMetaType>
#include <limits>
#include <vector>

// One row of ggs_meas: the ground-water level of one hydrogeological well in
// one cycle; `meas` is +infinity while the row has no level.
class GGSMeasure : public KindMeasureOf<GGSMeasure>
{
public:
    using KindMeasureOf::KindMeasureOf;

    double meas = std::numeric_limits<double>::infinity();

    static const MeasureTableSpec& tableSpec();
    static const std::vector<double GGSMeasure::*>& valueFields();
};

Q_DECLARE_METATYPE(GGSMeasure*)
