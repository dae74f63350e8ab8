#pragma once

#include "measures/ColumnBoundInspectionRecord.h"

// One inspection sheet of a hydrogeological well (ggs_inspection): seven
// condition flags, the overall result, the height above ground and the
// ground-water level, a note, the state it gives the well and one photograph.
class GGSInspectionRecord : public ColumnBoundInspectionRecord<GGSInspectionRecord>
{
public:
    GGSInspectionRecord();

    int namemarked = 0;
    int protectcase = 0;
    int casecover = 0;
    int ttcover = 0;
    int insulation = 0;
    int iceinpipe = 0;
    int waterinpipe = 0;
    double h = 0.0;
    double meas = 0.0;

    static const InspectionTableSpec& tableSpec();

    // The sheet's cells in the passport's inspection table before its note and state.
    QStringList passportCells() const;
};
