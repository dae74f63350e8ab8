/*
 * Ties a snow measurement to its database table: value columns, units and member pointers are
 * listed separately but in one order, density before height.
 */
#include "kinds/tss/TSSMeasure.h"

const MeasureTableSpec& TSSMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("tss_meas"), QStringLiteral("meas_id"), QStringLiteral("tss_elements"),
        {QStringLiteral("meas_density"), QStringLiteral("meas_heigth")},
        QStringLiteral("select element_id, cycle_id,device_id, date , meas_density, meas_heigth, performer_id from tss_meas "
                       "where meas_id=%1"),
        {measurenumber::Unit::Plain, measurenumber::Unit::Metre},
        0};
    return spec;
}

const std::vector<double TSSMeasure::*>& TSSMeasure::valueFields()
{
    // Must keep the order of the value columns and units in tableSpec, since only the position
    // links them.
    static const std::vector<double TSSMeasure::*> fields{&TSSMeasure::meas_density, &TSSMeasure::meas_heigth};
    return fields;
}
