#pragma once

#include "measures/KindMeasure.h"

#include <QMetaType>

// One row of rp_meas: the levelled elevation of a reference point in one cycle
// and its precision. Both values are +infinity while missing.
class RPMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    RPMeasure();
    // Takes the lists ready-made, in the order elements, devices, performers, cycles.
    RPMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
              const LookupList& cycles);
    // Shares a set read once: its lists, or (an import's records) the set itself.
    explicit RPMeasure(const MeasureLookupSet& lookups);
    explicit RPMeasure(const SharedLookupSet& lookups);

    // The statements are the table spec's: "INSERT INTO rp_meas (...) VALUES
    // (5,7,3,'2024-05-17',12.3000,0.002000,2) RETURNING meas_rp_id"; empty
    // (valid false) while an id is missing, and empty as well while a value is
    // missing or the date is unset, so that neither "inf" nor an empty date
    // ever reaches the server.
    // True when the elevation is finite and the date is set: the statements
    // can be built (a missing precision is written as NULL).
    bool hasWritableValues() const override;

    // 0 the elevation, 1 the precision.
    double value(int index) const override { return index == 0 ? meas : precis; }
    void setValue(int index, double value) override { (index == 0 ? meas : precis) = value; }

    double meas;
    double precis;
};

Q_DECLARE_METATYPE(RPMeasure*)
