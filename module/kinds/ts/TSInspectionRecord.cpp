/*
 * Maps the thermometric inspection record to its table row and back. One column list serves the
 * table spec, and both directions depend on its order: statementValues gives a value for each
 * column from the ids on, while readColumns starts after the two ids. A column added or moved must
 * change in the list, the placeholders and both methods together.
 */
#include "kinds/ts/TSInspectionRecord.h"

#include "core/DecimalValue.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"

#include <cmath>
#include <limits>

namespace {

// A depth or a height as typed, never rounded.
QString quotedNumber(double v)
{
    // NULL goes out unquoted, since in quotes it would be a text and not a missing value.
    if (!std::isfinite(v))
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + DecimalValue::shortest(v).text(2) + QLatin1Char('\'');
}

const InspectionTableSpec& tsTableSpec()
{
    // Fourteen names for the placeholders %1 to %14; built once, on first use.
    static const QString columns = QStringLiteral(
        "element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,iceinpipe,waterinpipe,inspectresult,note, "
        "state_id, depth, h");
    static const InspectionTableSpec spec = inspectionTableSpec(
        QStringLiteral("ts"), columns, columns, columns, QStringLiteral("%1,%2, %3, %4, %5, %6, %7, %8, %9,%10,%11,%12,%13,%14"),
        true);
    return spec;
}

} // namespace

// Ids as parameters; a cycle with several sheets keeps the record's id.
TSInspectionRecord::TSInspectionRecord() : KindInspectionRecord(tsTableSpec(), {true, false, true, false}) {}

void TSInspectionRecord::readColumns(const sql::Result& r, int c)
{
    // Offsets count from the column after cycle_id: the eight integers take c to c + 7, so the
    // note is at c + 8 and h at c + 11.
    readInts(r, c, {&namemarked, &protectcase, &casecover, &ttcover, &insulation, &iceinpipe, &waterinpipe, &inspectresult});
    note = r.text(0, c + 8);
    state_id = r.text(0, c + 9);
    // A missing depth or height stays missing (infinity), never 0.
    depth = r.isNull(0, c + 10) ? std::numeric_limits<double>::infinity() : realOrZero(r.text(0, c + 10));
    h = r.isNull(0, c + 11) ? std::numeric_limits<double>::infinity() : realOrZero(r.text(0, c + 11));
}

QStringList TSInspectionRecord::statementValues() const
{
    // Two ids, eight integers, then note, state, depth and height make the fourteen values in
    // column order.
    return QStringList{QString::number(elementId), QString::number(cycleId)} +
           intValues({namemarked, protectcase, casecover, ttcover, insulation, iceinpipe, waterinpipe, inspectresult}, true) +
           QStringList{textLiteral(note), textLiteral(state_id), quotedNumber(depth), quotedNumber(h)};
}
