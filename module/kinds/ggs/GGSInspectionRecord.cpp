/*
 * Maps one inspection sheet to its table columns and to the cells of the passport. The
 * constructor's column list opens with element_id and cycle_id, which have no member pointer
 * beside them. From inspectresult to meas, names and pointers run in the same order, so a new
 * column belongs at the same place in both lists.
 */
#include "kinds/ggs/GGSInspectionRecord.h"

#include "core/DecimalValue.h"
#include "measures/PassportPieces.h"

#include <cmath>

namespace {

// As typed, never rounded; a missing value empty.
QString enteredOrEmpty(double value)
{
    // Infinity and NaN both count as missing, while 0 is a real value and is shown.
    return std::isfinite(value) ? decimal::entered(value, 2) : QString();
}

} // namespace

// The note and the state id arrive as literals, quotes included.
GGSInspectionRecord::GGSInspectionRecord()
    : ColumnBoundInspectionRecord(inspectionTableSpec(QStringLiteral("ggs"),
                                                      QStringLiteral("element_id,cycle_id,inspectresult,note,state_id,"
                                                                     "namemarked,protectcase,casecover,ttcover,"
                                                                     "insulation,iceinpipe,waterinpipe,h,meas")),
                                  {&GGSInspectionRecord::inspectresult, &GGSInspectionRecord::note,
                                   &GGSInspectionRecord::state_id, &GGSInspectionRecord::namemarked,
                                   &GGSInspectionRecord::protectcase, &GGSInspectionRecord::casecover,
                                   &GGSInspectionRecord::ttcover, &GGSInspectionRecord::insulation,
                                   &GGSInspectionRecord::iceinpipe, &GGSInspectionRecord::waterinpipe,
                                   &GGSInspectionRecord::h, &GGSInspectionRecord::meas})
{
}

QStringList GGSInspectionRecord::passportCells() const
{
    // Level precedes height, the reverse of the column order, to match the passport's row labels.
    return {yesNoText(namemarked), yesNoText(protectcase), yesNoText(casecover), yesNoText(ttcover), yesNoText(insulation),
            yesNoText(iceinpipe), yesNoText(waterinpipe), yesNoText(inspectresult), enteredOrEmpty(meas),
            enteredOrEmpty(h)};
}
