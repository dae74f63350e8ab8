#include "kinds/dm/DMInspectionRecord.h"

#include "core/Sql.h"

namespace {

const InspectionTableSpec& dmTableSpec()
{
    static const QString columns =
        QStringLiteral("element_id,cycle_id,marknumber,markmark,constructintegrity,railset,inspectresult,note,state_id,h_railset");
    static const InspectionTableSpec spec = inspectionTableSpec(
        QStringLiteral("dm"), columns, columns,
        QStringLiteral("element_id,cycle_id,marknumber,markmark,constructintegrity,railset,inspectresult,note, state_id,h_railset"),
        QStringLiteral("%1,%2, %3, %4, %5, %6, %7, %8,%9,%10"), false);
    return spec;
}

} // namespace

// Sheets of a cycle listed by id.
DMInspectionRecord::DMInspectionRecord() : KindInspectionRecord(dmTableSpec(), {false, true, false, false})
{
    // A mark's new sheet has no state until the form gives it one.
    state_id.clear();
}

void DMInspectionRecord::readColumns(const sql::Result& r, int c)
{
    readInts(r, c, {&marknumber, &markmark, &constructintegrity, &railset, &inspectresult});
    note = r.text(0, c + 5);
    state_id = r.text(0, c + 6);
    h_railset = r.toInt(0, c + 7);
}

QStringList DMInspectionRecord::statementValues() const
{
    // The note and the state travel as the parameters $1 and $2.
    return QStringList{QString::number(elementId), QString::number(cycleId)} +
           intValues({marknumber, markmark, constructintegrity, railset, inspectresult}, true) +
           QStringList{QStringLiteral("$1"), QStringLiteral("$2")} + intValues({h_railset}, true);
}

QVector<QVariant> DMInspectionRecord::statementParams() const
{
    return {note, state_id};
}
