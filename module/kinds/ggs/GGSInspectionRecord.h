#pragma once

#include "measures/ColumnBoundInspectionRecord.h"
#include "measures/WellHeadChecks.h"

// One inspection sheet of a hydrogeological well (ggs_inspection): the seven
// well-head flags, the overall result, the height above ground and the
// ground-water level, a note, the state it gives the well and one photograph.
class GGSInspectionRecord : public ColumnBoundInspectionRecord<GGSInspectionRecord>, public WellHeadChecks
{
public:
    GGSInspectionRecord();

    double h = 0.0;
    double meas = 0.0;

    // The sheet's cells in the passport's inspection table before its note and state.
    QStringList passportCells() const;
};
