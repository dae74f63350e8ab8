/*
 * Helpers that draw maps and profiles into the host's working drawing: layer lookup, draw order,
 * turning to the user coordinate system, and prompts for points and outlines. Objects are reached
 * by id, opened for read or write and closed again before the helper returns; the exception is
 * pickPolyline, which leaves its polyline open for the caller. Draw-order changes go through
 * changeDrawOrder, and both entity prompts go through pickEntity. No state is kept between calls:
 * the working database, the current UCS and the map groups are read afresh each time.
 */
#include "core/MapDrawing.h"

#include "NcDbGroup.h"
#include "NcDbHatch.h"
#include "NrxDbGate.h"
#include "core/HostOutput.h"
#include "nrxhostgate/edprompts.h"

#include <cmath>
#include <unordered_set>

bool unlockExistingLayer(const QString& layer)
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, NcDb::kForRead) != Nc::eOk)
        return false;
    const std::wstring name = layer.toStdWString();
    NcDbObjectId id;
    const bool found = layers->getAt(name.c_str(), id) == Nc::eOk;
    // The id is enough to open the record, so the table is closed before the write starts.
    layers->close();
    if (!found)
        return false;
    NcDbLayerTableRecord* record = nullptr;
    if (ncdbOpenNcDbObject(record, id, NcDb::kForWrite) == Nc::eOk) {
        record->setIsLocked(false);
        record->close();
    }
    // The answer rests on the name lookup alone, not on whether the record could be opened for
    // write.
    return true;
}

QStringList drawingLayerNames() { return layerNamesOf(ncdbHostApplicationServices()->workingDatabase()); }

QStringList layerNamesOf(NcDbDatabase* db)
{
    QStringList names;
    NcDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, NcDb::kForRead) != Nc::eOk)
        return names;
    NcDbLayerTableIterator* it = nullptr;
    if (layers->newIterator(it) == Nc::eOk && it) {
        for (it->start(); !it->done(); it->step()) {
            NcDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, NcDb::kForRead) != Nc::eOk)
                continue;
            if (!record->isErased())
                names << QString::fromStdWString(record->getName());
            record->close();
        }
        // The iterator belongs to the caller of newIterator, so it is deleted here, while its
        // table is still open.
        delete it;
    }
    layers->close();
    return names;
}

double currentUcsAngle()
{
    NcGeMatrix3d ucs;
    if (ncedGetCurrentUCS(ucs) != Nc::eOk)
        return 0;
    NcGePoint3d origin;
    NcGeVector3d xAxis, yAxis, zAxis;
    ucs.getCoordSystem(origin, xAxis, yAxis, zAxis);
    // Only the axis's projection on the world XY plane counts: an X axis of (0, 1, 0) gives
    // atan2(1, 0), a quarter turn counterclockwise.
    return std::atan2(xAxis.y, xAxis.x);
}

namespace {

// Opens model space's draw order for writing and hands it to change.
template <typename Change>
void changeDrawOrder(Change change)
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbBlockTableRecord* model = nullptr;
    if (!db || ncdbOpenNcDbObject(model, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return;
    NcDbSortentsTable* order = nullptr;
    // The last argument creates the table when model space has none yet, which is why model space
    // itself is opened for write. When either open fails, change is not called and the order stays
    // as it was.
    if (model->getSortentsTable(order, NcDb::kForWrite, true) == Nc::eOk) {
        change(order);
        order->close();
    }
    model->close();
}

} // namespace

void moveToBottomOfDrawOrder(const NcDbObjectIdArray& ids)
{
    changeDrawOrder([&](NcDbSortentsTable* order) { order->moveToBottom(ids); });
}

namespace {

// The entities of the maps drawn so far: the groups "VELKA_HATCH_…" hold each map.
std::unordered_set<NcDbObjectId> mapEntities()
{
    std::unordered_set<NcDbObjectId> ids;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    NcDbDictionary* groups = nullptr;
    if (!db || db->groupDictionaryId().isNull() || db->getGroupDictionary(groups, NcDb::kForRead) != Nc::eOk)
        return ids;
    for (const auto& [name, id] : groups->entries()) {
        // rfind with position 0 tests the start of the name only, so a group with the prefix
        // further inside its name is passed over.
        if (name.rfind(L"VELKA_HATCH_", 0) != 0)
            continue;
        NcDbObjectPointer<NcDbGroup> group(id, NcDb::kForRead);
        if (group.openStatus() == Nc::eOk)
            ids.insert(group->ids().begin(), group->ids().end());
    }
    groups->close();
    return ids;
}

} // namespace

void moveAboveBottomHatches(const NcDbObjectIdArray& ids)
{
    // The groups are read before the draw order is opened, so the callback needs only set lookups.
    const std::unordered_set<NcDbObjectId> maps = mapEntities();
    changeDrawOrder([&](NcDbSortentsTable* order) {
        NcDbObjectIdArray all, below;
        order->getFullDrawOrder(all);
        const std::unordered_set<NcDbObjectId> moving(ids.begin(), ids.end());
        // Walks up from the bottom and stops at the first entity that is neither a hatch nor part
        // of a map. With H1, L1, T, H2 from the bottom (L1 an iso-line of a map, T a text) and a
        // new N, below becomes H1, L1, N; H2 stays above T.
        for (const NcDbObjectId& id : all) {
            // The new entities must neither end the run nor enter below twice, as they are
            // appended after the loop.
            if (moving.count(id))
                continue;
            NcDbEntity* entity = nullptr;
            // What cannot be opened cannot be told to be a hatch, so it ends the run too.
            if (ncdbOpenNcDbObject(entity, id, NcDb::kForRead) != Nc::eOk)
                break;
            const bool hatch = NcDbHatch::cast(entity) != nullptr;
            entity->close();
            if (!hatch && maps.count(id) == 0)
                break;
            below.append(id);
        }
        for (const NcDbObjectId& id : ids)
            below.append(id);
        order->moveToBottom(below);
    });
}

void rotateEntitiesToUcs(const NcDbObjectIdArray& ids, const NcGePoint3d& base)
{
    // The base point stays fixed: with a quarter turn about (10, 0), the point (12, 0) goes to
    // (10, 2).
    const NcGeMatrix3d turn = NcGeMatrix3d::rotation(currentUcsAngle(), NcGeVector3d::kZAxis, base);
    for (const NcDbObjectId& id : ids) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbObject(entity, id, NcDb::kForWrite) != Nc::eOk)
            continue;
        entity->transformBy(turn);
        entity->close();
    }
}

bool askProfileInsertionPoint(NcGePoint3d& point)
{
    ads_point entered = {0, 0, 0};
    if (ncedGetPoint(nullptr, L"Точка вставки профиля:", entered) != RTNORM) {
        hostPrint(QStringLiteral("Необходимо указать точку вставки профиля"));
        return false;
    }
    ads_point world = {entered[0], entered[1], entered[2]};
    // The host gives the point in the current UCS; the final 0 converts it as a point, so the UCS
    // origin counts, and not as a direction.
    if (ncdbUcs2Wcs(entered, world, 0) != RTNORM)
        point = NcGePoint3d(entered[0], entered[1], entered[2]);
    else
        point = NcGePoint3d(world[0], world[1], world[2]);
    return true;
}

void appendToSpace(NcDbBlockTableRecord* space, NcDbEntity* entity, NcDbObjectIdArray& ids)
{
    NcDbObjectId id;
    // Until the append succeeds no database owns the entity, so it is deleted here; afterwards the
    // database owns it and it is only closed. Either way the caller must not use its pointer
    // again.
    if (space->appendNcDbEntity(id, entity) != Nc::eOk) {
        delete entity;
        return;
    }
    entity->close();
    ids.append(id);
}

bool drawingOpen()
{
    if (ncdbHostApplicationServices()->workingDatabase() && ncDocManagerPtr()->curDocument())
        return true;
    hostPrint(QStringLiteral("\n Отсутствует открытый чертеж."));
    return false;
}

namespace {

// The entity the user picks at the prompt: Picked with its id, or why none.
EntityPick pickEntity(const wchar_t* prompt, NcDbObjectId* id)
{
    ads_name entity = {0, 0};
    ads_point picked = {0, 0, 0};
    // Any result but RTNORM counts as Escaped, a click on empty space as well as Esc.
    if (ncedEntSel(prompt, entity, picked) != RTNORM)
        return EntityPick::Escaped;
    return ncdbGetObjectId(*id, entity) == Nc::eOk ? EntityPick::Picked : EntityPick::Unnamed;
}

} // namespace

EntityPick pickPolyline(const wchar_t* prompt, NcDbPolyline** polyline)
{
    *polyline = nullptr;
    NcDbObjectId id;
    if (const EntityPick pick = pickEntity(prompt, &id); pick != EntityPick::Picked)
        return pick;
    ncdbOpenNcDbObject(*polyline, id, NcDb::kForRead);  // null unless a polyline
    // A hatch or a line taken for the outline would leave the dialog saying
    // only that no boundary is loaded.
    if (!*polyline)
        hostPrint(QStringLiteral("\nВыбранный объект не является полилинией: укажите полилинию."));
    // Picked does not promise a polyline: the caller must also test *polyline for null.
    return EntityPick::Picked;
}

std::unique_ptr<NcDbPolyline> outlinePolyline(const NcDbObjectId& id)
{
    std::unique_ptr<NcDbPolyline> outline;
    std::wstring layer;
    if (NcDbObjectPointer<NcDbPolyline> light(id, NcDb::kForRead); light.openStatus() == Nc::eOk) {
        outline.reset(static_cast<NcDbPolyline*>(light->clone()));
        layer = light->layer();
    } else if (NcDbObjectPointer<NcDb2dPolyline> heavy(id, NcDb::kForRead); heavy.openStatus() == Nc::eOk) {
        outline.reset(static_cast<NcDbPolyline*>(heavy->shape().clone()));
        layer = heavy->layer();
    } else if (NcDbObjectPointer<NcDbCircle> circle(id, NcDb::kForRead);
               circle.openStatus() == Nc::eOk && std::fabs(circle->normal().x) < 1e-12 && std::fabs(circle->normal().y) < 1e-12) {
        const NcGePoint3d c = circle->center();
        const double r = circle->radius();
        auto* round = new NcDbPolyline(2);
        // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle (tan 45°).
        // For centre (5, 5) and radius 2 the vertices are (3, 5) and (7, 5); closing the polyline
        // lets the second bulge draw the half back to the start.
        round->addVertexAt(0, NcGePoint2d(c.x - r, c.y), 1);
        round->addVertexAt(1, NcGePoint2d(c.x + r, c.y), 1);
        round->setClosed(true);
        round->setElevation(c.z);
        outline.reset(round);
        layer = circle->layer();
    } else {
        return outline;
    }
    // Set once for all three sources, since the polyline built from a circle has no layer of its
    // own yet.
    outline->setLayer(layer.c_str());
    return outline;
}

EntityPick pickOutline(const wchar_t* prompt, std::unique_ptr<NcDbPolyline>* outline)
{
    outline->reset();
    NcDbObjectId id;
    for (;;) {
        // The loop ends on a pick without an entity or on one that is not a hatch; outline is
        // still empty in the first case.
        if (const EntityPick pick = pickEntity(prompt, &id); pick != EntityPick::Picked)
            return pick;
        // A map's hatch lies over its boundary, so a pick on the boundary may land on the
        // hatch: it is refused and the boundary asked again.
        if (NcDbObjectPointer<NcDbHatch> hatch(id, NcDb::kForRead); hatch.openStatus() != Nc::eOk)
            break;
        hostPrint(QStringLiteral("\nВыбрана штриховка, а не граница: укажите полилинию (из отрезков и дуг) "
                                 "или окружность границы."));
    }
    *outline = outlinePolyline(id);
    if (!*outline)
        hostPrint(QStringLiteral("\nВыбранный объект не является полилинией или окружностью: укажите полилинию "
                                 "(из отрезков и дуг) или окружность."));
    return EntityPick::Picked;
}

// The hatch belongs to no database yet: the caller owns it until it is appended to a space.
NcDbHatch* newSolidHatch()
{
    auto* h = new NcDbHatch;
    h->setNormal(NcGeVector3d(0, 0, 1));
    h->setElevation(0);
    h->setAssociative(false);
    h->setPattern(NcDbHatch::kPreDefined, L"SOLID");
    h->setHatchStyle(NcDbHatch::kNormal);
    return h;
}
