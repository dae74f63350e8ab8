/*
 * Loads a position with its norms, file record, monitoring elements, profiles and contours, and
 * writes changes of its own row back. readWhole runs read for the row and then readChildren, which
 * selects by position_id; the first refused statement ends the load, and its reason travels up
 * through the RowsRead results. read also notes the row's values, which update later compares with
 * the current ones. The position owns the child records it holds by pointer.
 */
#include "projects/Position.h"

#include "core/FormReadRefusal.h"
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

// The ids of column 0 of a statement, or why it was refused.
RowsRead<QVector<int>> readIds(const QString& statement)
{
    const sql::Result r = sql::exec(conn(), statement);
    if (!r.tuplesOk())
        return RowsRead<QVector<int>>::refusedBy(conn(), r);
    QVector<int> ids;
    ids.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        ids.append(r.toInt(i, 0));
    return ids;
}

// Reads a record built for a list: whether it is kept in it (a deformation
// profile or a contour only with points), or why its read was refused.
template <typename Record>
RowsRead<bool> readListed(Record* record)
{
    return record->read();
}

// Fills a list with the records of the statement's ids, keeping those that
// loaded: each new record gets its id, is prepared, then loaded. A record
// whose read was refused leaves the list as it was and gives why: never a
// list short of it.
template <typename Record, typename IdOwner, typename Prepare>
RowsRead<ReadDone> reloadList(const QString& statement, QList<Record*>& list, int IdOwner::*idField, Prepare prepare)
{
    const RowsRead<QVector<int>> ids = readIds(statement);
    if (!ids)
        return ids.refusal();
    // New records gather in a separate list that replaces the old one after the last id, so a
    // refusal halfway frees just the new records and those already in the list stay valid.
    QList<Record*> read;
    for (int id : *ids) {
        auto* record = new Record;
        // IdOwner is deduced apart from Record because a pointer to an inherited member has the
        // base class's type, as with profile_id of DeformationProfileClass.
        record->*idField = id;
        prepare(*record);
        const RowsRead<bool> listed = readListed(record);
        if (!listed) {
            delete record;
            qDeleteAll(read);
            return listed.refusal();
        }
        if (*listed)
            read.append(record);
        else
            delete record;
    }
    // The records of the former load die here, so pointers taken from the list earlier must not be
    // used after a reload.
    qDeleteAll(list);
    list = read;
    return ReadDone{};
}

template <typename Record, typename IdOwner>
RowsRead<ReadDone> reloadList(const QString& statement, QList<Record*>& list, int IdOwner::*idField)
{
    return reloadList(statement, list, idField, [](Record&) {});
}

} // namespace

RowsRead<bool> PositionFileRecord::read(int positionId)
{
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select file_id, position_id from positions_files where position_id=%1").arg(positionId));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    // No row and several rows both give false, and the fields keep what they held.
    if (r.rows() != 1)
        return false;
    file_id = r.toInt(0, 0);
    position_id = r.toInt(0, 1);
    loaded = true;
    return true;
}

RowsRead<std::unique_ptr<Position>> Position::readWhole(int positionId)
{
    auto position = std::make_unique<Position>();
    position->position_id = positionId;
    const RowsRead<bool> found = position->read();
    if (!found)
        return found.refusal();
    // An id without a row is not a refusal: the position comes back with its id and no children
    // read. On a refusal the unique_ptr frees the partly filled position.
    if (*found) {
        if (const RowsRead<ReadDone> children = position->readChildren(); !children)
            return children.refusal();
    }
    return position;
}

// Frees the child records held by raw pointer; the element lists hold their points by value and
// need nothing here.
Position::~Position()
{
    delete attributes;
    delete fileRecord;
    qDeleteAll(deformationProfiles);
    qDeleteAll(termalProfiles);
    qDeleteAll(contours);
}

std::unique_ptr<Position> readPositionSaying(QWidget* form, int positionId, QString* said)
{
    RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    // said may be null; otherwise it receives the reason, or an empty string after a successful
    // read, which clears an earlier message.
    if (said)
        *said = read ? QString() : read.why();
    if (read)
        return std::move(*read);
    sayFormReadRefused(form, QStringLiteral("Данные позиции"), read.why());
    // Once the form has been told, the caller still gets a non-null position that carries just the
    // id.
    auto none = std::make_unique<Position>();
    none->position_id = positionId;
    return none;
}

RowsRead<bool> Position::read()
{
    // The condition on position_id, a column of the last joined table, drops rows without a
    // position, so the left joins act as inner joins and one row brings the ids of all four
    // levels.
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select project_id,object_id, subobject_id, position_id,position,position_type from projects  "
                       "left join objects using (project_id) left join subobjects using (object_id)  "
                       "left join positions using (subobject_id)   where position_id = %1")
            .arg(position_id));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    if (r.rows() != 1)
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
    // The order must match the column names listed in update, since values and names are paired by
    // place.
    return {QString::number(subobject_id), sql::literal(conn(), name),
            position_type ? QStringLiteral("1") : QStringLiteral("0")};
}

RowsRead<ReadDone> Position::readChildren()
{
    // Refused, the norms stay as they were: none read never passes for none
    // stored, which a later save would insert or write over the stored row.
    RowsRead<PositionAttributes> norms = PositionAttributes::readOfPosition(position_id);
    if (!norms)
        return norms.refusal();
    delete attributes;
    attributes = new PositionAttributes(std::move(*norms));
    // A later insert then creates the row for this position even when none existed.
    attributes->position_id = position_id;
    // Without a stored row attr_id keeps its former value, although the norms object exists.
    if (attributes->loaded)
        attr_id = attributes->attr_id;

    delete fileRecord;
    // The record is put in place before its read, so fileRecord is not null afterwards even when
    // the position has no file row.
    fileRecord = new PositionFileRecord;
    const RowsRead<bool> file = fileRecord->read(position_id);
    if (!file)
        return file.refusal();
    if (*file)
        file_id = fileRecord->file_id;

    // The loaders run in this order through member pointers. The first refusal stops the loop, and
    // lists loaded before it keep their new content.
    for (RowsRead<ReadDone> (Position::*read)() : {&Position::readElements, &Position::readDeformationProfiles,
                                                   &Position::readThermalProfiles, &Position::readContours}) {
        if (RowsRead<ReadDone> done = (this->*read)(); !done)
            return done;
    }
    return ReadDone{};
}

RowsRead<ReadDone> Position::readElements()
{
    // The tables share the selected columns, so one statement serves them all; a further family
    // needs just a row here.
    const struct {
        const char* table;
        QList<ElementPoint>* list;
    } families[] = {
        {"dm_elements", &dm_points},   {"ts_elements", &ts_points},   {"tss_elements", &tss_points},
        {"rp_elements", &rp_points},   {"ggs_elements", &ggs_points}, {"tsg_elements", &tsg_points},
        {"igs_elements", &igs_points},
    };
    for (const auto& family : families) {
        const sql::Result r = sql::exec(conn(),
            QStringLiteral("select element_id, element_name, x,y,z,state_id from %3 where position_id = %1 %2 order by element_name")
                .arg(QString::number(position_id), QString(), QLatin1String(family.table)));
        if (!r.tuplesOk())
            return RowsRead<ReadDone>::refusedBy(conn(), r);
        // Cleared once its own query has succeeded: a refused family keeps its former points,
        // while the families before it already hold new ones.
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
    return ReadDone{};
}

RowsRead<ReadDone> Position::readDeformationProfiles()
{
    // reloadList uses column 0 alone, the id. Without an order by, the profiles come in whatever
    // order the server returns them.
    return reloadList(
        QStringLiteral("select profile_id , profile_name from deformation_profiles where position_id=%1").arg(position_id),
        deformationProfiles, &DeformationProfileClass::profile_id,
        [](DeformationProfileClass& profile) { profile.loadProjectCycles(); });
}

RowsRead<ReadDone> Position::readThermalProfiles()
{
    return reloadList(
        QStringLiteral("select profile_id , profile_name from termal_profiles where position_id=%1").arg(position_id),
        termalProfiles, &TermalProfileClass::profile_id);
}

RowsRead<ReadDone> Position::readContours()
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
    // An empty statement sends nothing to the database and counts as success.
    if (!statement.isEmpty() && !sql::exec(conn(), statement).commandOk())
        return false;
    // The baseline moves on after success only, so after a failed update the next call still
    // compares with the values last read or written.
    m_storedValues = now;
    return true;
}
