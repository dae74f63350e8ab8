#include "kinds/tsg/TSGInspectionRecord.h"

#include "measures/PassportPieces.h"

const InspectionTableSpec& TSGInspectionRecord::tableSpec()
{
    // The note and the state id arrive as literals, quotes included.
    static const InspectionTableSpec spec{
        QStringLiteral("tsg_inspection"), QStringLiteral("tsg_elements"),
        QStringLiteral("select inspect_id,element_id,cycle_id,integrity,inspectresult,note,state_id from tsg_inspection "
                       "where inspect_id = %1"),
        QStringLiteral("insert into tsg_inspection (element_id,cycle_id,integrity,inspectresult,note,state_id) "
                       "VALUES (%1,%2, %3,%4, %5,%6)  returning inspect_id"),
        QStringLiteral("update tsg_inspection set (element_id,cycle_id,integrity,inspectresult,note,state_id) = "
                       "(%1,%2, %3,%4,%5,%6)  where inspect_id=%7")};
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
