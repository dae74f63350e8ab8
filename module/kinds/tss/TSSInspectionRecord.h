#pragma once

#include "measures/ColumnBoundInspectionRecord.h"

// One inspection sheet of a snow-survey point (tss_inspection): the overall
// result, a note and the state it gives the point. No photograph, no values.
class TSSInspectionRecord : public ColumnBoundInspectionRecord<TSSInspectionRecord>
{
public:
    TSSInspectionRecord();

    // The sheet's cells in the passport's inspection table before its note and state.
    QStringList passportCells() const;
};
