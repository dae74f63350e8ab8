/*
 * Describes the rp_meas table to the shared measurement code and creates records for it. Each
 * constructor passes the same spec to the base and starts both values at infinity, the mark of a
 * missing number.
 */
#include "kinds/rp/RPMeasure.h"

#include <cmath>
#include <limits>

namespace {

// The value columns stand in the order of the indexes of value() and setValue(): meas is 0, precis
// is 1.
const MeasureTableSpec kSpec{
    QStringLiteral("rp_meas"), QStringLiteral("meas_rp_id"), QStringLiteral("rp_elements"),
    {QStringLiteral("meas"), QStringLiteral("precis")},
    QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, precis, performer_id from rp_meas "
                   "where meas_rp_id=%1"),
    {measurenumber::Unit::Metre, measurenumber::Unit::Metre},
    1};
constexpr double kNoValue = std::numeric_limits<double>::infinity();

} // namespace

RPMeasure::RPMeasure() : KindMeasure(kSpec), meas(kNoValue), precis(kNoValue)
{
}

RPMeasure::RPMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
                     const LookupList& cycles)
    : KindMeasure(kSpec, elements, devices, performers, cycles),
      meas(kNoValue),
      precis(kNoValue)
{
}

RPMeasure::RPMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(kSpec, lookups), meas(kNoValue), precis(kNoValue)
{
}

RPMeasure::RPMeasure(const SharedLookupSet& lookups)
    : KindMeasure(kSpec, lookups), meas(kNoValue), precis(kNoValue)
{
}

// An unset date gives false even when the base finds the required values present.
bool RPMeasure::hasWritableValues() const
{
    // The elevation is the row's datum; a missing precision is stored as NULL.
    return hasRequiredValues() && date.date().isValid();
}
