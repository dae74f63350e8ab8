#pragma once

#include "measures/KindMeasureOf.h"

#include <QMetaType>
#include <limits>
#include <vector>

// One row of tsg_meas: the air and the heat-exchanger temperature of one
// thermal stabiliser in one cycle; each is +infinity while not set.
class TSGMeasure : public KindMeasureOf<TSGMeasure>
{
public:
    using KindMeasureOf::KindMeasureOf;

    double env_temp = std::numeric_limits<double>::infinity();
    double exchanger_temp = std::numeric_limits<double>::infinity();

    static const MeasureTableSpec& tableSpec();
    static const std::vector<double TSGMeasure::*>& valueFields();
};

Q_DECLARE_METATYPE(TSGMeasure*)
