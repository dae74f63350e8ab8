#pragma once

#include "measures/KindMeasureOf.h"

#include <QMetaType>
#include <limits>
#include <vector>

// One row of tss_meas: the snow density and the snow height at one snow-survey
// point in one cycle, the density first; each is +infinity while not set.
class TSSMeasure : public KindMeasureOf<TSSMeasure>
{
public:
    using KindMeasureOf::KindMeasureOf;

    double meas_density = std::numeric_limits<double>::infinity();
    double meas_heigth = std::numeric_limits<double>::infinity();

    static const MeasureTableSpec& tableSpec();
    static const std::vector<double TSSMeasure::*>& valueFields();
};

Q_DECLARE_METATYPE(TSSMeasure*)
