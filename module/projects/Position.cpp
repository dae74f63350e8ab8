#include "projects/Position.h"

#include "core/LoadedRow.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ContourClass.h"
#include "projects/DeformationProfile.h"
#include "projects/PositionAttributes.h"
#include "projects/PositionFileRecord.h"
#include "projects/TermalProfile.h"

#include <QVector>

namespace {

PGconn* conn()
{
    return projectContext().connection();
}

// The ids of column 0 of a statement, or false when it failed.
bool readIds(const QString& statement, QVector<int>& ids)
{
    const sql::Result r = sql::exec(conn(), statement);
    if (!r.tuplesOk())
        return false;
    for (int i = 0; i < r.rows(); ++i)
        ids.append(r.toInt(i, 0));
    return true;
}

// Reads a record built for a list: whether it is kept in it (a deformation
// profile only with points), or why its read was refused.
template <typename Record>
RowsRead<bool> readListed(Record* record)
{
    record->load();
    return bool(record->loaded);
}
RowsRead<bool> readListed(DeformationProfileClass* profile)
{
    return profile->read();
}

// Fills a list with the records of the statement's ids, keeping those that
// loaded: each new record gets its id, is prepared, then loaded. A record
// whose read was refused leaves the list as it was and gives false: never a
// list short of it.
template <typename Record, typename IdOwner, typename Prepare>
bool reloadList(const QString& statement, QList<Record*>& list, int IdOwner::*idField, Prepare prepare)
{
    QVector<int> ids;
    if (!readIds(statement, ids))
        return false;
    QList<Record*> read;
    for (int id : ids) {
        auto* record = new Record;
        record->*idField = id;
        prepare(*record);
        const RowsRead<bool> listed = readListed(record);
        if (!listed) {
            delete record;
            qDeleteAll(read);
            return false;
        }
        if (*listed)
            read.append(record);
        else
            delete record;
    }
    qDeleteAll(list);
    list = read;
    return true;
}

template <typename Record, typename IdOwner>
bool reloadList(const QString& statement, QList<Record*>& list, int IdOwner::*idField)
{
    return reloadList(statement, list, idField, [](Record&) {});
}

} // namespace

bool PositionFileRecord::load(int positionId)
{
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select file_id, position_id from positions_files where position_id=%1").arg(positionId));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    file_id = r.toInt(0, 0);
    position_id = r.toInt(0, 1);
    loaded = true;
    return true;
}

Position::Position(int positionId)
{
    position_id = positionId;
    if (load())
        loadChildren();
}

Position::~Position()
{
    delete attributes;
    delete fileRecord;
    qDeleteAll(deformationProfiles);
    qDeleteAll(termalProfiles);
    qDeleteAll(contours);
}

bool Position::load()
{
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select project_id,object_id, subobject_id, position_id,position,position_type from projects  "
                       "left join objects using (project_id) left join subobjects using (object_id)  "
                       "left join positions using (subobject_id)   where position_id = %1")
            .arg(position_id));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    project_id = r.toInt(0, 0);
    object_id = r.toInt(0, 1);
    subobject_id = r.toInt(0, 2);
    position_id = r.toInt(0, 3);
    name = r.text(0, 4);
    position_type = r.toInt(0, 5) != 0;
    loaded = true;
    m_storedValues = writtenValues();
    return true;
}

QStringList Position::writtenValues() const
{
    return {QString::number(subobject_id), sql::literal(conn(), name),
            position_type ? QStringLiteral("1") : QStringLiteral("0")};
}

bool Position::loadChildren()
{
    bool ok = true;

    delete attributes;
    attributes = new PositionAttributes(position_id);
    ok = attributes->loaded && ok;
    // A later insert then creates the row for this position even when none existed.
    attributes->position_id = position_id;
    if (attributes->loaded)
        attr_id = attributes->attr_id;

    delete fileRecord;
    fileRecord = new PositionFileRecord;
    if (fileRecord->load(position_id))
        file_id = fileRecord->file_id;
    else
        ok = false;

    ok = loadElements() && ok;
    ok = loadDeformationProfiles() && ok;
    ok = loadThermalProfiles() && ok;
    ok = loadContours() && ok;
    return ok;
}

bool Position::loadElements()
{
    const struct {
        const char* table;
        QList<ElementPoint>* list;
    } families[] = {
        {"dm_elements", &dm_points},   {"ts_elements", &ts_points},   {"tss_elements", &tss_points},
        {"rp_elements", &rp_points},   {"ggs_elements", &ggs_points}, {"tsg_elements", &tsg_points},
        {"igs_elements", &igs_points},
    };
    bool ok = true;
    for (const auto& family : families) {
        const sql::Result r = sql::exec(conn(),
            QStringLiteral("select element_id, element_name, x,y,z,state_id from %3 where position_id = %1 %2 order by element_name")
                .arg(QString::number(position_id), QString(), QLatin1String(family.table)));
        if (!r.tuplesOk()) {
            ok = false;
            continue;
        }
        family.list->clear();
        for (int i = 0; i < r.rows(); ++i) {
            ElementPoint p;
            p.element_id = r.toInt(i, 0);
            p.name = r.text(i, 1);
            p.x = r.toDouble(i, 2);
            p.y = r.toDouble(i, 3);
            p.z = r.toDouble(i, 4);
            p.group = r.text(i, 5);
            family.list->append(p);
        }
    }
    return ok;
}

bool Position::loadDeformationProfiles()
{
    return reloadList(
        QStringLiteral("select profile_id , profile_name from deformation_profiles where position_id=%1").arg(position_id),
        deformationProfiles, &DeformationProfileClass::profile_id,
        [](DeformationProfileClass& profile) { profile.loadProjectCycles(); });
}

bool Position::loadThermalProfiles()
{
    return reloadList(
        QStringLiteral("select profile_id , profile_name from termal_profiles where position_id=%1").arg(position_id),
        termalProfiles, &TermalProfileClass::profile_id);
}

bool Position::loadContours()
{
    return reloadList(
        QStringLiteral("select contour_id , contour_name from contours where position_id=%1").arg(position_id),
        contours, &ContourClass::contour_id);
}

bool Position::update()
{
    const QStringList now = writtenValues();
    const QString statement = LoadedRow::updateSql(
        QStringLiteral("positions"),
        changedColumns({QStringLiteral("subobject_id"), QStringLiteral("position"), QStringLiteral("position_type")},
                       m_storedValues, now),
        QStringLiteral("position_id = ") + QString::number(position_id));
    if (!statement.isEmpty() && !sql::exec(conn(), statement).commandOk())
        return false;
    m_storedValues = now;
    return true;
}
