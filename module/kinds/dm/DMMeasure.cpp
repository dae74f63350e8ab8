/*
 * Builds DM measurement records on KindMeasure from one table spec and turns value text into an
 * elevation. Whichever constructor is used, `meas` starts as "no value", so a record not yet
 * filled differs from an elevation of 0.
 */
#include "kinds/dm/DMMeasure.h"

#include <cmath>
#include <limits>

namespace {

const MeasureTableSpec kSpec{
    QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"), QStringLiteral("dm_elements"), {QStringLiteral("meas")},
    QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, performer_id from dm_meas where meas_dm_id=%1"),
    {measurenumber::Unit::Metre}};
constexpr double kNoValue = std::numeric_limits<double>::infinity();

} // namespace

DMMeasure::DMMeasure() : KindMeasure(kSpec), meas(kNoValue)
{
}

DMMeasure::DMMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
                     const LookupList& cycles)
    : KindMeasure(kSpec, elements, devices, performers, cycles), meas(kNoValue)
{
}

DMMeasure::DMMeasure(const MeasureLookupSet& lookups) : KindMeasure(kSpec, lookups), meas(kNoValue)
{
}

DMMeasure::DMMeasure(const SharedLookupSet& lookups) : KindMeasure(kSpec, lookups), meas(kNoValue)
{
}

void DMMeasure::setValueText(int, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    meas = ok && std::isfinite(value) ? storedMeasureValue(value) : kNoValue;
}
