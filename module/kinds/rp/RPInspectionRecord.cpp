#include "kinds/rp/RPInspectionRecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

namespace {

PGconn* connection()
{
    return projectContext().connection();
}

} // namespace

RPInspectionRecord::RPInspectionRecord() : stateId(projectContext().defaultStateId())
{
}

void RPInspectionRecord::loadElementName(int elementId)
{
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("select element_name from rp_elements where element_id=%1").arg(elementId));
    if (!r.tuplesOk())
        return;
    elementName = r.rows() > 0 ? r.text(0, 0) : QString();
}

bool RPInspectionRecord::load(int id)
{
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("select inspect_id,element_id,cycle_id,fence,protectpit,protectpitcover,protectpipe,mark,"
                       "inspectresult,note, state_id,sealing from rp_inspection where inspect_id = %1")
            .arg(id));
    if (!r.tuplesOk() || r.rows() != 1) {
        lastError = r.error();
        return false;
    }
    inspectId = r.toInt(0, 0);
    elementId = r.toInt(0, 1);
    loadElementName(elementId);
    cycleId = r.toInt(0, 2);
    fence = r.toInt(0, 3);
    protectPit = r.toInt(0, 4);
    protectPitCover = r.toInt(0, 5);
    protectPipe = r.toInt(0, 6);
    mark = r.toInt(0, 7);
    inspectResult = r.toInt(0, 8);
    note = r.text(0, 9);
    stateId = r.text(0, 10);
    sealing = r.toInt(0, 11);
    loaded = true;
    return true;
}

QString RPInspectionRecord::valuesText() const
{
    // The note and the state are literals escaped by the server's rules: a
    // statement stays one statement whatever was typed.
    // Built by concatenation, so that nothing typed is ever read as a place marker.
    const QString numbers = QStringLiteral("%1,%2, %3, %4, %5, %6, %7, %8, ")
                                .arg(elementId)
                                .arg(cycleId)
                                .arg(fence)
                                .arg(protectPit)
                                .arg(protectPitCover)
                                .arg(protectPipe)
                                .arg(mark)
                                .arg(inspectResult);
    return numbers + sql::literal(connection(), note) + QLatin1Char(',') + sql::literal(connection(), stateId) +
           QLatin1Char(',') + QString::number(sealing);
}

QString RPInspectionRecord::insertSql() const
{
    return QStringLiteral("insert into rp_inspection (element_id,cycle_id,fence,protectpit,protectpitcover,protectpipe,"
                          "mark,inspectresult,note,state_id,sealing) VALUES (") +
           valuesText() + QStringLiteral(")  returning inspect_id");
}

bool RPInspectionRecord::insert()
{
    const sql::Result r = sql::exec(connection(), insertSql());
    if (!r.tuplesOk() || r.rows() < 1) {
        lastError = r.error();
        return false;
    }
    inspectId = r.toInt(0, 0);
    return true;
}

QString RPInspectionRecord::updateSql() const
{
    return QStringLiteral("update rp_inspection set (element_id,cycle_id,fence,protectpit,protectpitcover,protectpipe,"
                          "mark,inspectresult,note,state_id, sealing) = (") +
           valuesText() + QStringLiteral(")  where inspect_id=%1").arg(inspectId);
}

bool RPInspectionRecord::update()
{
    if (inspectId == -1)
        return false;
    const sql::Result r = sql::exec(connection(), updateSql());
    lastError = r.error();
    return r.commandOk();
}

bool RPInspectionRecord::findForCycle(int cycle)
{
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("select cycle_id,inspect_id from rp_inspection where cycle_id=%1 and element_id=%2 "
                       "order by inspect_id")
            .arg(cycle)
            .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    inspectId = r.toInt(0, 1);
    return true;
}

bool RPInspectionRecord::remove()
{
    if (inspectId == -1)
        return false;
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("delete from rp_inspection where inspect_id=%1").arg(inspectId));
    lastError = r.error();
    return r.commandOk();
}
