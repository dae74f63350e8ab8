#include "kinds/tss/TSSMeasure.h"

#include <limits>

const MeasureTableSpec& TSSMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("tss_meas"), QStringLiteral("meas_id"), QStringLiteral("tss_elements"),
        {QStringLiteral("meas_density"), QStringLiteral("meas_heigth")},
        QStringLiteral("select element_id, cycle_id,device_id, date , meas_density, meas_heigth, performer_id from tss_meas "
                       "where meas_id=%1")};
    return spec;
}

TSSMeasure::TSSMeasure()
    : KindMeasure(tableSpec()), meas_density(std::numeric_limits<double>::infinity()),
      meas_heigth(std::numeric_limits<double>::infinity())
{
}

TSSMeasure::TSSMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(tableSpec(), lookups), meas_density(std::numeric_limits<double>::infinity()),
      meas_heigth(std::numeric_limits<double>::infinity())
{
}
