#pragma once

#include "measures/ColumnBoundInspectionRecord.h"

// One inspection sheet of a thermal stabiliser (tsg_inspection): whether the
// construction is intact, the overall result, a note and the state it gives
// the stabiliser. No photograph, no measured values.
class TSGInspectionRecord : public ColumnBoundInspectionRecord<TSGInspectionRecord>
{
public:
    TSGInspectionRecord();

    int integrity = 0;

    // The sheet's cells in the passport's inspection table before its note and state.
    QStringList passportCells() const;
};
