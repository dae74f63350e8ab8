#pragma once

// The draw order of one block: which entities are drawn first. It changes what covers what on
// screen, never the order in which the block's entities are iterated.

#include "NcDbObject.h"

class NcDbSortentsTable : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbSortentsTable)
    NCDB_DECLARE_CLONE(NcDbSortentsTable)
    NcDbSortentsTable() = default;

    NcDbObjectId blockId() const { return NcDbObjectId(m_block); }
    // Needs a write open. The entities given keep their order among themselves; ids that are not in
    // the block are refused with eInvalidInput and nothing moves.
    Nc::ErrorStatus moveToBottom(const NcDbObjectIdArray& ids);
    Nc::ErrorStatus moveToTop(const NcDbObjectIdArray& ids);
    // Every live entity of the block, the one drawn first first. Entities appended after the last
    // move are drawn last, in append order.
    Nc::ErrorStatus getFullDrawOrder(NcDbObjectIdArray& ids, std::uint8_t honorSortentsMask = 0) const;

    // Internal: the block and the stored order (the block record and the file reader set them).
    void setBlockIdInternal(NcDbObjectId block) { m_block = block.handle(); }
    void setOrderInternal(std::vector<NcDbObjectId> order) { m_order = std::move(order); }
    const std::vector<NcDbObjectId>& storedOrder() const { return m_order; }

private:
    NcDbSortentsTable(const NcDbSortentsTable&) = default;
    Nc::ErrorStatus move(const NcDbObjectIdArray& ids, bool toBottom);
    std::int64_t m_block = 0;
    std::vector<NcDbObjectId> m_order;
};

// The draw order of a block without opening anything: its sort-entities table's full order, or the
// live entities in append order when it has none (for the view, the picture and the dump).
std::vector<NcDbObjectId> ncdbDrawOrder(NcDbObjectId blockId);
