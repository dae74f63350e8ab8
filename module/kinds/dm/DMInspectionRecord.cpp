#include "kinds/dm/DMInspectionRecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

namespace {

int flag(int value)
{
    return value != 0 ? 1 : 0;
}

} // namespace

DMInspectionRecord::DMInspectionRecord() = default;

bool DMInspectionRecord::load(const int& inspectId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select inspect_id,element_id,cycle_id,marknumber,markmark,constructintegrity,railset,"
                       "inspectresult,note,state_id,h_railset from dm_inspection where inspect_id = %1")
            .arg(inspectId));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    this->inspectId = r.toInt(0, 0);
    elementId = r.toInt(0, 1);
    loadElementName(elementId);
    cycleId = r.toInt(0, 2);
    marknumber = r.toInt(0, 3);
    markmark = r.toInt(0, 4);
    constructintegrity = r.toInt(0, 5);
    railset = r.toInt(0, 6);
    inspectresult = r.toInt(0, 7);
    note = r.text(0, 8);
    state_id = r.text(0, 9);
    h_railset = r.toInt(0, 10);
    loaded = true;
    return true;
}

void DMInspectionRecord::loadElementName(int elementId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select element_name from dm_elements where element_id=%1").arg(elementId));
    if (r.tuplesOk())
        elementName = r.rows() > 0 ? r.text(0, 0) : QString();
}

bool DMInspectionRecord::findForCycle(int cycleId)
{
    // Two sheets of one mark and cycle (a damaged database): the lowest id is the one.
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select cycle_id,inspect_id from dm_inspection where cycle_id=%1 and element_id=%2 order by inspect_id")
            .arg(cycleId)
            .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    inspectId = r.toInt(0, 1);
    return true;
}

QString DMInspectionRecord::valuesText() const
{
    return QStringLiteral("%1,%2, %3, %4, %5, %6, %7, $1,$2,%8")
        .arg(elementId)
        .arg(cycleId)
        .arg(flag(marknumber))
        .arg(flag(markmark))
        .arg(flag(constructintegrity))
        .arg(flag(railset))
        .arg(flag(inspectresult))
        .arg(flag(h_railset));
}

QString DMInspectionRecord::insertSql() const
{
    return QStringLiteral("insert into dm_inspection (element_id,cycle_id,marknumber,markmark,constructintegrity,railset,"
                          "inspectresult,note,state_id,h_railset) VALUES (") +
           valuesText() + QStringLiteral(")  returning inspect_id");
}

QString DMInspectionRecord::updateSql() const
{
    return QStringLiteral("update dm_inspection set (element_id,cycle_id,marknumber,markmark,constructintegrity,railset,"
                          "inspectresult,note, state_id,h_railset) = (") +
           valuesText() + QStringLiteral(")  where inspect_id=") + QString::number(inspectId);
}

bool DMInspectionRecord::insert(QString* error)
{
    const sql::Result r = sql::execParams(projectContext().connection(), insertSql(), {note, state_id});
    if (!r.tuplesOk() || r.rows() < 1) {
        if (error)
            *error = r.error();
        return false;
    }
    inspectId = r.toInt(0, 0);
    return true;
}

bool DMInspectionRecord::update(QString* error)
{
    const sql::Result r = sql::execParams(projectContext().connection(), updateSql(), {note, state_id});
    if (!r.commandOk()) {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}

bool DMInspectionRecord::remove()
{
    return sql::exec(projectContext().connection(),
                     QStringLiteral("delete from dm_inspection where inspect_id=%1").arg(inspectId))
        .commandOk();
}
