/*
 * Binds the inspection columns to the record's members by position. After element_id and cycle_id,
 * the column names and the member pointers must keep the same order.
 */
#include "kinds/tsg/TSGInspectionRecord.h"

#include "measures/PassportPieces.h"

// The note and the state id arrive as literals, quotes included.
TSGInspectionRecord::TSGInspectionRecord()
    : ColumnBoundInspectionRecord(
          inspectionTableSpec(QStringLiteral("tsg"),
                              QStringLiteral("element_id,cycle_id,integrity,inspectresult,note,state_id")),
          {&TSGInspectionRecord::integrity, &TSGInspectionRecord::inspectresult, &TSGInspectionRecord::note,
           &TSGInspectionRecord::state_id})
{
}

// The order must match the first two inspection row labels of the passport.
QStringList TSGInspectionRecord::passportCells() const
{
    return {yesNoText(integrity), yesNoText(inspectresult)};
}
