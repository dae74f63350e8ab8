/*
 * Tells the shared measurement code how ggs_meas is laid out: key, element table, one value column
 * in metres, and the query that loads a row by meas_id.
 */
#include "kinds/ggs/GGSMeasure.h"

const MeasureTableSpec& GGSMeasure::tableSpec()
{
    static const MeasureTableSpec spec{
        QStringLiteral("ggs_meas"), QStringLiteral("meas_id"), QStringLiteral("ggs_elements"),
        {QStringLiteral("meas")},
        QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, performer_id from ggs_meas where meas_id=%1"),
        {measurenumber::Unit::Metre}};
    return spec;
}

// One member pointer for each value column in tableSpec(), here just meas.
const std::vector<double GGSMeasure::*>& GGSMeasure::valueFields()
{
    static const std::vector<double GGSMeasure::*> fields{&GGSMeasure::meas};
    return fields;
}
