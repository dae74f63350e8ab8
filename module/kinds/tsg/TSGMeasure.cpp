#include "kinds/tsg/TSGMeasure.h"

#include <limits>

const MeasureTableSpec& TSGMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("tsg_meas"), QStringLiteral("meas_id"), QStringLiteral("tsg_elements"),
        {QStringLiteral("env_temp"), QStringLiteral("exchanger_temp")},
        QStringLiteral("select element_id, cycle_id,device_id, date , env_temp, exchanger_temp, performer_id from tsg_meas "
                       "where meas_id=%1")};
    return spec;
}

TSGMeasure::TSGMeasure()
    : KindMeasure(tableSpec()), env_temp(std::numeric_limits<double>::infinity()),
      exchanger_temp(std::numeric_limits<double>::infinity())
{
}

TSGMeasure::TSGMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(tableSpec(), lookups), env_temp(std::numeric_limits<double>::infinity()),
      exchanger_temp(std::numeric_limits<double>::infinity())
{
}
