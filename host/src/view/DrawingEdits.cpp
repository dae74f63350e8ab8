/*
 * Edits the model space of a drawing and keeps a journal for undoing those edits. The functions in
 * DrawingEdits open entities by id, change or measure them and close them again; erase and move
 * return the ids they really changed, and entities that can't be opened are skipped. The journal
 * keeps the steps of several databases in one list, and undo reverses the newest step of the
 * database asked for, using the same move and erase.
 */
#include "cadhost/DrawingEdits.h"

#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbSymbolTable.h"

#include <algorithm>
#include <limits>

namespace {

// The ids of the model space, in drawing order.
std::vector<NcDbObjectId> modelSpaceIds(NcDbDatabase* db)
{
    std::vector<NcDbObjectId> ids;
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk)
        return ids;
    NcDbBlockTableRecord* space = nullptr;
    if (table->getAt(NCDB_MODEL_SPACE, space, NcDb::kForRead) == Nc::eOk) {
        ids = space->entityIds();
        space->close();
    }
    table->close();
    return ids;
}

// The points an object snap finds on an entity.
std::vector<NcGePoint3d> snapPointsOf(const NcDbEntity* entity)
{
    std::vector<NcGePoint3d> points;
    if (auto* reference = NcDbBlockReference::cast(entity)) {
        points.push_back(reference->position());
    } else if (auto* polyline = NcDbPolyline::cast(entity)) {
        for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
            NcGePoint3d p;
            if (polyline->getPointAt(i, p) == Nc::eOk)
                points.push_back(p);
        }
    } else if (auto* curve = NcDbCurve::cast(entity)) {
        NcGePoint3d start, end;
        // A closed curve has no ends to snap to, so it gives no points.
        if (!curve->isClosed() && curve->getStartPoint(start) == Nc::eOk && curve->getEndPoint(end) == Nc::eOk) {
            points.push_back(start);
            points.push_back(end);
        }
    }
    return points;
}

// Ignores z, so points at different heights can still snap to each other in plan.
double planeDistance(const NcGePoint3d& a, const NcGePoint3d& b)
{
    return NcGePoint3d(a.x, a.y, 0).distanceTo(NcGePoint3d(b.x, b.y, 0));
}

} // namespace

namespace DrawingEdits {

// Takes ownership of the entity: it is closed on success and deleted on failure, a null database
// included. The caller must go on with the returned id, not the pointer; a null id means failure.
NcDbObjectId appendToModelSpace(NcDbDatabase* db, NcDbEntity* entity)
{
    NcDbObjectId id;
    NcDbBlockTable* table = nullptr;
    if (db && db->getBlockTable(table, NcDb::kForRead) == Nc::eOk) {
        NcDbBlockTableRecord* space = nullptr;
        if (table->getAt(NCDB_MODEL_SPACE, space, NcDb::kForWrite) == Nc::eOk) {
            if (space->appendNcDbEntity(id, entity) != Nc::eOk)
                id = NcDbObjectId();
            space->close();
        }
        table->close();
    }
    if (id.isNull())
        delete entity;
    else
        entity->close();
    return id;
}

// Finds visible entities whose extents lie wholly within the rectangle, edges included. The
// corners may come in any order: (10, 0) and (0, 5) give x from 0 to 10 and y from 0 to 5.
std::vector<NcDbObjectId> entitiesInside(NcDbDatabase* db, const NcGePoint3d& corner1, const NcGePoint3d& corner2)
{
    const double minX = std::min(corner1.x, corner2.x), maxX = std::max(corner1.x, corner2.x);
    const double minY = std::min(corner1.y, corner2.y), maxY = std::max(corner1.y, corner2.y);
    std::vector<NcDbObjectId> inside;
    for (const NcDbObjectId& id : modelSpaceIds(db)) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForRead) != Nc::eOk)
            continue;
        NcDbExtents extents;
        if (entity->visibility() && entity->getGeomExtents(extents) == Nc::eOk && extents.isValid()
            && extents.minPoint().x >= minX && extents.maxPoint().x <= maxX && extents.minPoint().y >= minY
            && extents.maxPoint().y <= maxY)
            inside.push_back(id);
        entity->close();
    }
    return inside;
}

std::vector<NcDbObjectId> erase(const std::vector<NcDbObjectId>& ids)
{
    std::vector<NcDbObjectId> erased;
    for (const NcDbObjectId& id : ids) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForWrite) != Nc::eOk)
            continue;
        if (entity->erase() == Nc::eOk)
            erased.push_back(id);
        entity->close();
    }
    return erased;
}

std::vector<NcDbObjectId> move(const std::vector<NcDbObjectId>& ids, const NcGeVector3d& by)
{
    std::vector<NcDbObjectId> moved;
    const NcGeMatrix3d shift = NcGeMatrix3d::translation(by);
    for (const NcDbObjectId& id : ids) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForWrite) != Nc::eOk)
            continue;
        if (entity->transformBy(shift) == Nc::eOk)
            moved.push_back(id);
        entity->close();
    }
    return moved;
}

// The strict comparison with best lets the first of equally near points win. The snapped point is
// written only when one lies within the tolerance; otherwise best stays infinite and the result is
// false.
bool snapPoint(NcDbDatabase* db, const NcGePoint3d& at, double tolerance, NcGePoint3d* snapped)
{
    double best = std::numeric_limits<double>::infinity();
    for (const NcDbObjectId& id : modelSpaceIds(db)) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForRead) != Nc::eOk)
            continue;
        if (entity->visibility()) {
            for (const NcGePoint3d& p : snapPointsOf(entity)) {
                const double d = planeDistance(p, at);
                if (d <= tolerance && d < best) {
                    best = d;
                    *snapped = p;
                }
            }
        }
        entity->close();
    }
    return best <= tolerance;
}

} // namespace DrawingEdits

// Drops a step that has no database or changed nothing, so an undo is never spent on it. A barrier
// is kept even when empty, since its purpose is to stop undo.
void DrawingUndoJournal::record(const Step& step)
{
    if (step.db && (step.barrier || !step.created.empty() || !step.erased.empty() || !step.moved.empty()))
        m_steps.push_back(step);
}

bool DrawingUndoJournal::undo(NcDbDatabase* db, QString* command, bool* barrier)
{
    // Both a barrier and an empty journal return false; this flag tells them apart.
    if (barrier)
        *barrier = false;
    auto last = std::find_if(m_steps.rbegin(), m_steps.rend(), [db](const Step& s) { return s.db == db; });
    if (!db || last == m_steps.rend())
        return false;
    // The barrier stays in the journal, so further undos for this database stop here too until a
    // newer step is recorded or forget is called. The command's name is still reported.
    if (last->barrier) {
        if (barrier)
            *barrier = true;
        if (command)
            *command = last->command;
        return false;
    }
    // Copied because erasing the entry from the journal destroys it, while its ids are needed
    // below.
    const Step step = *last;
    // Turns the reverse iterator into a forward one to the same element: with steps A, B, C and
    // last at B, std::next(last) is at A and its base() is at B.
    m_steps.erase(std::next(last).base());
    DrawingEdits::move(step.moved, -step.displacement);
    for (const NcDbObjectId& id : step.erased) {
        NcDbEntity* entity = nullptr;
        // The last argument lets an erased entity be opened, which is needed before it can be
        // restored.
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForWrite, true) != Nc::eOk)
            continue;
        entity->erase(false);
        entity->close();
    }
    DrawingEdits::erase(step.created);
    if (command)
        *command = step.command;
    return true;
}

// Barriers count as steps too, so a count above zero doesn't promise that undo will succeed.
int DrawingUndoJournal::count(const NcDbDatabase* db) const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(), [db](const Step& s) { return s.db == db; }));
}

// Drops the steps and barriers of one database and keeps the order of the others. Steps hold a
// plain database pointer, so this has to run before that database goes away.
void DrawingUndoJournal::forget(const NcDbDatabase* db)
{
    m_steps.erase(std::remove_if(m_steps.begin(), m_steps.end(), [db](const Step& s) { return s.db == db; }),
                  m_steps.end());
}
