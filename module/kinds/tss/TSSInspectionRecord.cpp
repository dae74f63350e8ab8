#include "kinds/tss/TSSInspectionRecord.h"

#include "measures/PassportPieces.h"

// The note and the state id arrive as literals, quotes included.
TSSInspectionRecord::TSSInspectionRecord()
    : ColumnBoundInspectionRecord(
          inspectionTableSpec(QStringLiteral("tss"), QStringLiteral("element_id,cycle_id,inspectresult,note,state_id")),
          {&TSSInspectionRecord::inspectresult, &TSSInspectionRecord::note, &TSSInspectionRecord::state_id})
{
}

QStringList TSSInspectionRecord::passportCells() const
{
    return {yesNoText(inspectresult)};
}
