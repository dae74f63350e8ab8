#include "NcDbDatabase.h"
#include "NcDbSortentsTable.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

#include <algorithm>
#include <unordered_set>

NCRX_DEFINE_MEMBERS(NcDbSortentsTable, NcDbObject)

namespace {

struct IdHash {
    std::size_t operator()(const NcDbObjectId& id) const { return std::hash<std::int64_t>()(id.handle()); }
};

bool liveEntity(NcDbObjectId id)
{
    NcDbObject* o = ncdbregistry::find(id.handle());
    return o && !o->isErased() && NcDbEntity::cast(o);
}

std::vector<NcDbObjectId> fullOrder(const NcDbBlockTableRecord* block, const std::vector<NcDbObjectId>& stored)
{
    std::vector<NcDbObjectId> order;
    if (!block)
        return order;
    if (stored.empty()) {
        // No order of its own: the block's, as most blocks have.
        order.reserve(block->entityIds().size());
        for (const NcDbObjectId& id : block->entityIds())
            if (liveEntity(id))
                order.push_back(id);
        return order;
    }
    std::unordered_set<NcDbObjectId, IdHash> inBlock(block->entityIds().begin(), block->entityIds().end());
    std::unordered_set<NcDbObjectId, IdHash> placed;
    for (const NcDbObjectId& id : stored)
        if (inBlock.count(id) && liveEntity(id) && placed.insert(id).second)
            order.push_back(id);
    for (const NcDbObjectId& id : block->entityIds())
        if (!placed.count(id) && liveEntity(id))
            order.push_back(id);
    return order;
}

} // namespace

Nc::ErrorStatus NcDbSortentsTable::move(const NcDbObjectIdArray& ids, bool toBottom)
{
    if (database() && !isWriteEnabled())
        return Nc::eNotOpenForWrite;
    auto* block = NcDbBlockTableRecord::cast(ncdbregistry::find(m_block));
    std::vector<NcDbObjectId> order = fullOrder(block, m_order);
    std::unordered_set<NcDbObjectId, IdHash> moving;
    for (const NcDbObjectId& id : ids) {
        if (std::find(order.begin(), order.end(), id) == order.end())
            return Nc::eInvalidInput;
        moving.insert(id);
    }
    std::vector<NcDbObjectId> moved, rest;
    for (const NcDbObjectId& id : ids)
        if (std::find(moved.begin(), moved.end(), id) == moved.end())
            moved.push_back(id);
    for (const NcDbObjectId& id : order)
        if (!moving.count(id))
            rest.push_back(id);
    m_order = toBottom ? moved : rest;
    m_order.insert(m_order.end(), toBottom ? rest.begin() : moved.begin(), toBottom ? rest.end() : moved.end());
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSortentsTable::moveToBottom(const NcDbObjectIdArray& ids) { return move(ids, true); }

Nc::ErrorStatus NcDbSortentsTable::moveToTop(const NcDbObjectIdArray& ids) { return move(ids, false); }

Nc::ErrorStatus NcDbSortentsTable::getFullDrawOrder(NcDbObjectIdArray& ids, std::uint8_t) const
{
    ids.removeAll();
    for (const NcDbObjectId& id : fullOrder(NcDbBlockTableRecord::cast(ncdbregistry::find(m_block)), m_order))
        ids.append(id);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockTableRecord::getSortentsTable(NcDbSortentsTable*& table, NcDb::OpenMode mode, bool createIfNecessary)
{
    table = nullptr;
    if (sortentsTableId().isNull()) {
        if (!createIfNecessary)
            return Nc::eKeyNotFound;
        if (!database())
            return Nc::eNoDatabase;
        if (!isWriteEnabled())
            return Nc::eNotOpenForWrite;
        auto* created = new NcDbSortentsTable;
        created->setBlockIdInternal(objectId());
        const NcDbObjectId id = database()->addObject(created, objectId());
        m_sortents = id.handle();
    }
    return ncdbOpenNcDbObject(table, sortentsTableId(), mode);
}

NcDbObjectId NcDbBlockTableRecord::sortentsTableId() const
{
    auto* t = NcDbSortentsTable::cast(ncdbregistry::find(m_sortents));
    return t && !t->isErased() && t->database() == database() ? NcDbObjectId(m_sortents) : NcDbObjectId();
}

std::vector<NcDbObjectId> ncdbDrawOrder(NcDbObjectId blockId)
{
    auto* block = NcDbBlockTableRecord::cast(ncdbregistry::find(blockId.handle()));
    if (!block)
        return {};
    auto* table = NcDbSortentsTable::cast(ncdbregistry::find(block->sortentsTableId().handle()));
    return fullOrder(block, table ? table->storedOrder() : std::vector<NcDbObjectId>());
}
