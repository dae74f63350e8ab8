#pragma once

#include "measures/KindMeasure.h"

#include <QMetaType>

// One row of dm_meas: the absolute elevation (metres) of one deformation mark
// in one cycle. `meas` is +infinity while the row has no value; the validation
// state is a DMValidationState the import computes.
class DMMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    DMMeasure();
    // Takes the lists ready-made, in the order elements, devices, performers, cycles.
    DMMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
              const LookupList& cycles);
    // Shares a set read once: its lists, or (an import's records) the set itself.
    explicit DMMeasure(const MeasureLookupSet& lookups);
    explicit DMMeasure(const SharedLookupSet& lookups);

    // The statements are the table spec's: "INSERT INTO dm_meas (...) VALUES
    // (12,3,5,'2023-06-01',101.2346,2) RETURNING meas_dm_id".
    double value(int) const override { return meas; }
    // The elevation as it is stored (4 decimals), from the moment it is read: the preview, the
    // checks against earlier cycles and the statement see one value.
    void setValue(int, double value) override { meas = storedMeasureValue(value); }
    // A stored NULL, Infinity or NaN is no value (+infinity), not an elevation of 0.
    void setValueText(int index, const QString& text) override;

    // The int first, in the padding the base leaves after its flags. Why
    // the check's reads were refused (DMValidationUnread) is the base's
    // unreadWhy: a record holds no text for it.
    int validationState = 0;
    double meas;
};

Q_DECLARE_METATYPE(DMMeasure*)
