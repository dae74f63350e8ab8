#include "kinds/tss/TSSInspectionRecord.h"

#include "measures/PassportPieces.h"

const InspectionTableSpec& TSSInspectionRecord::tableSpec()
{
    // The note and the state id arrive as literals, quotes included.
    static const InspectionTableSpec spec{
        QStringLiteral("tss_inspection"), QStringLiteral("tss_elements"),
        QStringLiteral("select inspect_id,element_id,cycle_id,inspectresult,note,state_id from tss_inspection "
                       "where inspect_id = %1"),
        QStringLiteral("insert into tss_inspection (element_id,cycle_id,inspectresult,note,state_id) "
                       "VALUES (%1,%2, %3, %4,%5)  returning inspect_id"),
        QStringLiteral("update tss_inspection set (element_id,cycle_id,inspectresult,note,state_id) = "
                       "(%1,%2, %3,%4,%5)  where inspect_id=%6")};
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
