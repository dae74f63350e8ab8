#include "kinds/tsg/TSGInspectionRecord.h"

#include "measures/PassportPieces.h"

const InspectionTableSpec& TSGInspectionRecord::tableSpec()
{
    // The note and the state id arrive as literals, quotes included.
    static const InspectionTableSpec spec = inspectionTableSpec(
        QStringLiteral("tsg"), QStringLiteral("element_id,cycle_id,integrity,inspectresult,note,state_id"));
    return spec;
}

TSGInspectionRecord::TSGInspectionRecord()
    : ColumnBoundInspectionRecord(tableSpec(), {&TSGInspectionRecord::integrity, &TSGInspectionRecord::inspectresult,
                                                &TSGInspectionRecord::note, &TSGInspectionRecord::state_id})
{
}

QStringList TSGInspectionRecord::passportCells() const
{
    return {yesNoText(integrity), yesNoText(inspectresult)};
}
