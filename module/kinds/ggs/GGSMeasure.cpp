#include "kinds/ggs/GGSMeasure.h"

#include <limits>

const MeasureTableSpec& GGSMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("ggs_meas"), QStringLiteral("meas_id"), QStringLiteral("ggs_elements"),
        {QStringLiteral("meas")},
        QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, performer_id from ggs_meas where meas_id=%1")};
    return spec;
}

GGSMeasure::GGSMeasure() : KindMeasure(tableSpec()), meas(std::numeric_limits<double>::infinity())
{
}

GGSMeasure::GGSMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(tableSpec(), lookups), meas(std::numeric_limits<double>::infinity())
{
}
