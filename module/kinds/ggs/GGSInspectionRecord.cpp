#include "kinds/ggs/GGSInspectionRecord.h"

#include "core/Sql.h"
#include "measures/PassportPieces.h"

const InspectionTableSpec& GGSInspectionRecord::tableSpec()
{
    // The note and the state id arrive as literals, quotes included.
    static const InspectionTableSpec spec{
        QStringLiteral("ggs_inspection"), QStringLiteral("ggs_elements"),
        QStringLiteral("select inspect_id,element_id,cycle_id,inspectresult,note,state_id,namemarked,protectcase,"
                       "casecover,ttcover,insulation,iceinpipe,waterinpipe,h,meas from ggs_inspection where inspect_id = %1"),
        QStringLiteral("insert into ggs_inspection (element_id,cycle_id,inspectresult,note,state_id,namemarked,protectcase,"
                       "casecover,ttcover,insulation,iceinpipe,waterinpipe,h,meas) VALUES(%1, %2, %3, %4, %5,%6,%7,%8,%9,"
                       "%10,%11,%12,%13,%14)  returning inspect_id"),
        QStringLiteral("update ggs_inspection set (element_id,cycle_id,inspectresult,note,state_id,namemarked,protectcase,"
                       "casecover,ttcover,insulation,iceinpipe,waterinpipe,h,meas) = (%1, %2, %3, %4, %5,%6,%7,%8,%9,"
                       "%10,%11,%12,%13,%14)  where inspect_id=%15")};
    return spec;
}

GGSInspectionRecord::GGSInspectionRecord() : KindInspectionRecord(tableSpec())
{
}

void GGSInspectionRecord::readColumns(const sql::Result& r, int c)
{
    inspectresult = r.toInt(0, c);
    note = r.text(0, c + 1);
    state_id = r.text(0, c + 2);
    namemarked = r.toInt(0, c + 3);
    protectcase = r.toInt(0, c + 4);
    casecover = r.toInt(0, c + 5);
    ttcover = r.toInt(0, c + 6);
    insulation = r.toInt(0, c + 7);
    iceinpipe = r.toInt(0, c + 8);
    waterinpipe = r.toInt(0, c + 9);
    h = r.toDouble(0, c + 10);
    meas = r.toDouble(0, c + 11);
}

QStringList GGSInspectionRecord::statementValues() const
{
    return {QString::number(elementId), QString::number(cycleId), QString::number(inspectresult),
            textLiteral(note), textLiteral(state_id), QString::number(namemarked), QString::number(protectcase),
            QString::number(casecover), QString::number(ttcover), QString::number(insulation),
            QString::number(iceinpipe), QString::number(waterinpipe), numberLiteral(h), numberLiteral(meas)};
}

QStringList GGSInspectionRecord::passportCells() const
{
    return {yesNoText(namemarked), yesNoText(protectcase), yesNoText(casecover), yesNoText(ttcover), yesNoText(insulation),
            yesNoText(iceinpipe), yesNoText(waterinpipe), yesNoText(inspectresult), QString::number(meas, 'f', 2),
            QString::number(h, 'f', 2)};
}
