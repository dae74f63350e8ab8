/*
 * Works out and changes the order in which a block's entities are drawn, bottom first. A sortents
 * table keeps a list of ids that may lag behind its block, so reading goes through fullOrder(),
 * which reconciles the list with the block's present entities. Moving entities starts from that
 * full order and stores the result whole. The block record makes its table on demand and knows it
 * by handle, and a block without one is drawn in the order of its own entity list.
 */
#include "NcDbDatabase.h"
#include "NcDbSortentsTable.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

#include <unordered_set>

NCRX_DEFINE_MEMBERS(NcDbSortentsTable, NcDbObject)

namespace {

bool liveEntity(NcDbObjectId id)
{
    NcDbObject* o = ncdbregistry::find(id.handle());
    return o && !o->isErased() && NcDbEntity::cast(o);
}

// The first id is the bottom of the drawing order. Stale ids in `stored` do no harm: they are
// passed over here, not removed from the table.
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
    // Example: the block holds A, B, C, D and the stored list is C, X, A, C. X is not in the block
    // and the second C is already placed, so this loop gives C, A; the next one adds B and D, for
    // C, A, B, D.
    std::unordered_set<NcDbObjectId> inBlock(block->entityIds().begin(), block->entityIds().end());
    std::unordered_set<NcDbObjectId> placed;
    for (const NcDbObjectId& id : stored)
        if (inBlock.count(id) && liveEntity(id) && placed.insert(id).second)
            order.push_back(id);
    // Entities the stored list does not know, such as those appended after it was written, come
    // last and so on top, in the block's order.
    for (const NcDbObjectId& id : block->entityIds())
        if (!placed.count(id) && liveEntity(id))
            order.push_back(id);
    return order;
}

} // namespace

Nc::ErrorStatus NcDbSortentsTable::move(const NcDbObjectIdArray& ids, bool toBottom)
{
    // A table not yet in a database can be changed without being opened.
    if (database() && !isWriteEnabled())
        return Nc::eNotOpenForWrite;
    auto* block = NcDbBlockTableRecord::cast(ncdbregistry::find(m_block));
    std::vector<NcDbObjectId> order = fullOrder(block, m_order);
    // The ids moved, each once in the order given; one pass over the order finds them all in it.
    std::unordered_set<NcDbObjectId> moving;
    std::vector<NcDbObjectId> moved;
    moved.reserve(std::size_t(ids.length()));
    for (const NcDbObjectId& id : ids)
        if (moving.insert(id).second)
            moved.push_back(id);
    std::vector<NcDbObjectId> rest;
    rest.reserve(order.size());
    std::size_t found = 0;
    for (const NcDbObjectId& id : order) {
        if (moving.count(id))
            ++found;
        else
            rest.push_back(id);
    }
    // Some id is erased, is no entity or is not in this block. The whole call is refused before
    // m_order is touched, so a move is done for all the ids or for none.
    if (found != moved.size())
        return Nc::eInvalidInput;
    // From A, B, C, D, moving (D, B) to the bottom gives D, B, A, C, and to the top A, C, D, B.
    // Just one of the two vectors is moved from here; `after` refers to the other, which is still
    // whole.
    m_order = toBottom ? std::move(moved) : std::move(rest);
    const std::vector<NcDbObjectId>& after = toBottom ? rest : moved;
    m_order.insert(m_order.end(), after.begin(), after.end());
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSortentsTable::moveToBottom(const NcDbObjectIdArray& ids) { return move(ids, true); }

Nc::ErrorStatus NcDbSortentsTable::moveToTop(const NcDbObjectIdArray& ids) { return move(ids, false); }

Nc::ErrorStatus NcDbSortentsTable::getFullDrawOrder(NcDbObjectIdArray& ids, std::uint8_t) const
{
    ids.removeAll();
    // A block that can't be found gives an empty list and still eOk.
    for (const NcDbObjectId& id : fullOrder(NcDbBlockTableRecord::cast(ncdbregistry::find(m_block)), m_order))
        ids.append(id);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockTableRecord::getSortentsTable(NcDbSortentsTable*& table, NcDb::OpenMode mode, bool createIfNecessary)
{
    table = nullptr;
    // An erased table counts as none, so a new one may take its place.
    if (sortentsTableId().isNull()) {
        if (!createIfNecessary)
            return Nc::eKeyNotFound;
        if (!database())
            return Nc::eNoDatabase;
        if (!isWriteEnabled())
            return Nc::eNotOpenForWrite;
        auto* created = new NcDbSortentsTable;
        // The table finds its entities through this handle; without it fullOrder() would have no
        // block and give nothing.
        created->setBlockIdInternal(objectId());
        const NcDbObjectId id = database()->addObject(created, objectId());
        m_sortents = id.handle();
    }
    return ncdbOpenNcDbObject(table, sortentsTableId(), mode);
}

NcDbObjectId NcDbBlockTableRecord::sortentsTableId() const
{
    auto* t = NcDbSortentsTable::cast(ncdbregistry::find(m_sortents));
    // The handle alone does not prove the table usable: it must still be found, not be erased and
    // belong to this block's database.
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
