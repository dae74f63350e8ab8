#pragma once

#include "measures/BaseMeasure.h"

#include <QMetaType>

// One row of dm_meas: the absolute elevation (metres) of one deformation mark
// in one cycle. `meas` is +infinity while the row has no value; the validation
// state is a DMValidationState the import computes.
class DMMeasure : public BaseMeasure
{
public:
    // Reads the four lookup lists for the current position.
    DMMeasure();
    // Takes the lists ready-made, in the order elements, devices, performers, cycles.
    DMMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
              const LookupList& cycles);
    // Shares a set read once (the import's records).
    explicit DMMeasure(const MeasureLookupSet& lookups);

    // 0 when the row was read; 11 (record unchanged) when the statement failed
    // or no row has that id.
    int load(int measId) override;
    // "INSERT INTO dm_meas (...) VALUES (12,3,5,'2023-06-01',101.2346,2) RETURNING
    // meas_dm_id", or empty (valid false) while an id is missing.
    QString insertSql() override;
    QString updateSql(int measId) override;

    double meas;
    int validationState = 0;
    QString rowColumns() const override;
    QString rowValues() const override;
};

Q_DECLARE_METATYPE(DMMeasure*)

// Registers "DMMeasure*" (the import's status cells carry record pointers).
void registerDMMeasureMetaType();
