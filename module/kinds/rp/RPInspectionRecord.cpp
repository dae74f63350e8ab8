#include "kinds/rp/RPInspectionRecord.h"

#include "core/Sql.h"

namespace {

const InspectionTableSpec& rpTableSpec()
{
    // The note and the state are literals escaped by the server's rules: a
    // statement stays one statement whatever was typed.
    static const QString checks = QStringLiteral("element_id,cycle_id,fence,protectpit,protectpitcover,protectpipe,mark,inspectresult,");
    static const InspectionTableSpec spec = inspectionTableSpec(
        QStringLiteral("rp"), checks + QStringLiteral("note, state_id,sealing"), checks + QStringLiteral("note,state_id,sealing"),
        checks + QStringLiteral("note,state_id, sealing"), QStringLiteral("%1,%2, %3, %4, %5, %6, %7, %8, %9,%10,%11"), false);
    return spec;
}

} // namespace

// Sheets of a cycle listed by id; no update or delete without an id.
RPInspectionRecord::RPInspectionRecord() : KindInspectionRecord(rpTableSpec(), {false, true, false, true})
{
}

bool RPInspectionRecord::insert()
{
    return KindInspectionRecord::insert(&lastError);
}

bool RPInspectionRecord::update()
{
    lastError.clear();
    return KindInspectionRecord::update(&lastError);
}

bool RPInspectionRecord::remove()
{
    lastError.clear();
    return KindInspectionRecord::remove(&lastError);
}

void RPInspectionRecord::readColumns(const sql::Result& r, int c)
{
    readInts(r, c, {&fence, &protectPit, &protectPitCover, &protectPipe, &mark, &inspectResult});
    note = r.text(0, c + 6);
    stateId = r.text(0, c + 7);
    sealing = r.toInt(0, c + 8);
}

QStringList RPInspectionRecord::statementValues() const
{
    return QStringList{QString::number(elementId), QString::number(cycleId)} +
           intValues({fence, protectPit, protectPitCover, protectPipe, mark, inspectResult}, false) +
           QStringList{textLiteral(note), textLiteral(stateId), QString::number(sealing)};
}
