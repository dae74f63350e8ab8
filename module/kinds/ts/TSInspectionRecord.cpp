#include "kinds/ts/TSInspectionRecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"

namespace {

const QString kColumns = QStringLiteral(
    "element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,iceinpipe,waterinpipe,inspectresult,note, "
    "state_id, depth, h");

int flag(int value)
{
    return value != 0 ? 1 : 0;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

TSInspectionRecord::TSInspectionRecord() : state_id(projectContext().DefaultStateID) {}

QString TSInspectionRecord::flagsText() const
{
    return QStringLiteral("%1,%2, %3, %4, %5, %6, %7, %8, %9,%10")
        .arg(elementId)
        .arg(cycleId)
        .arg(flag(namemarked))
        .arg(flag(protectcase))
        .arg(flag(casecover))
        .arg(flag(ttcover))
        .arg(flag(insulation))
        .arg(flag(iceinpipe))
        .arg(flag(waterinpipe))
        .arg(flag(inspectresult));
}

QString TSInspectionRecord::insertSql() const
{
    PGconn* conn = projectContext().connection();
    return QStringLiteral("insert into ts_inspection (") + kColumns + QStringLiteral(") VALUES (") + flagsText() +
           QLatin1Char(',') + sql::literal(conn, note) + QLatin1Char(',') + sql::literal(conn, state_id) +
           QStringLiteral(",'") + twoDecimals(depth) + QStringLiteral("','") + twoDecimals(h) +
           QStringLiteral("')  returning inspect_id");
}

QString TSInspectionRecord::updateSql() const
{
    PGconn* conn = projectContext().connection();
    return QStringLiteral("update ts_inspection set (") + kColumns + QStringLiteral(") = (") + flagsText() +
           QLatin1Char(',') + sql::literal(conn, note) + QLatin1Char(',') + sql::literal(conn, state_id) +
           QStringLiteral(",'") + twoDecimals(depth) + QStringLiteral("','") + twoDecimals(h) +
           QStringLiteral("')  where inspect_id=") + QString::number(inspectId);
}

bool TSInspectionRecord::insert(QString* error)
{
    const sql::Result r = sql::exec(projectContext().connection(), insertSql());
    if (!r.tuplesOk() || r.rows() < 1) {
        if (error)
            *error = r.error();
        return false;
    }
    inspectId = r.toInt(0, 0);
    return true;
}

bool TSInspectionRecord::update(QString* error)
{
    const sql::Result r = sql::exec(projectContext().connection(), updateSql());
    if (!r.commandOk()) {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}

bool TSInspectionRecord::remove(QString* error)
{
    const sql::Result r = sql::execParams(projectContext().connection(),
                                          QStringLiteral("delete from ts_inspection where inspect_id=$1"), {inspectId});
    if (!r.commandOk()) {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}

bool TSInspectionRecord::load(int id)
{
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("select inspect_id,element_id,cycle_id,namemarked,protectcase,casecover,ttcover,insulation,"
                       "iceinpipe,waterinpipe,inspectresult,note, state_id, depth, h from ts_inspection "
                       "where inspect_id = $1"),
        {id});
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    inspectId = r.toInt(0, 0);
    elementId = r.toInt(0, 1);
    loadElementName(elementId);
    cycleId = r.toInt(0, 2);
    namemarked = r.toInt(0, 3);
    protectcase = r.toInt(0, 4);
    casecover = r.toInt(0, 5);
    ttcover = r.toInt(0, 6);
    insulation = r.toInt(0, 7);
    iceinpipe = r.toInt(0, 8);
    waterinpipe = r.toInt(0, 9);
    inspectresult = r.toInt(0, 10);
    note = r.text(0, 11);
    state_id = r.text(0, 12);
    depth = realOrZero(r.text(0, 13));
    h = realOrZero(r.text(0, 14));
    loaded = true;
    return true;
}

void TSInspectionRecord::loadElementName(int id)
{
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("select element_name from ts_elements where element_id=$1"), {id});
    if (r.tuplesOk())
        elementName = r.rows() > 0 ? r.text(0, 0) : QString();
}

bool TSInspectionRecord::findForCycle(int cycle)
{
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("select cycle_id,inspect_id from ts_inspection where cycle_id=$1 and element_id=$2"),
        {cycle, elementId});
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    if (r.rows() == 1)
        inspectId = r.toInt(0, 1);
    return true;
}
