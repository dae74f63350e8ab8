#include "kinds/tss/TSSInspectionRecord.h"

#include "measures/PassportPieces.h"

const InspectionTableSpec& TSSInspectionRecord::tableSpec()
{
    // The note and the state id arrive as literals, quotes included.
    static const InspectionTableSpec spec = inspectionTableSpec(
        QStringLiteral("tss"), QStringLiteral("element_id,cycle_id,inspectresult,note,state_id"));
    return spec;
}

TSSInspectionRecord::TSSInspectionRecord()
    : ColumnBoundInspectionRecord(tableSpec(), {&TSSInspectionRecord::inspectresult, &TSSInspectionRecord::note,
                                                &TSSInspectionRecord::state_id})
{
}

QStringList TSSInspectionRecord::passportCells() const
{
    return {yesNoText(inspectresult)};
}
