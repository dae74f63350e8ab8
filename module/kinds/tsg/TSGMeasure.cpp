/*
 * Describes the temperature table to the common measurement code. The value columns, their units
 * and the member pointers run in parallel, air first and exchanger second, so a change to one
 * order must be made in all three.
 */
#include "kinds/tsg/TSGMeasure.h"

const MeasureTableSpec& TSGMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("tsg_meas"), QStringLiteral("meas_id"), QStringLiteral("tsg_elements"),
        {QStringLiteral("env_temp"), QStringLiteral("exchanger_temp")},
        QStringLiteral("select element_id, cycle_id,device_id, date , env_temp, exchanger_temp, performer_id from tsg_meas "
                       "where meas_id=%1"),
        {measurenumber::Unit::Celsius, measurenumber::Unit::Celsius},
        0};
    return spec;
}

const std::vector<double TSGMeasure::*>& TSGMeasure::valueFields()
{
    static const std::vector<double TSGMeasure::*> fields{&TSGMeasure::env_temp, &TSGMeasure::exchanger_temp};
    return fields;
}
