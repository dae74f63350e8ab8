/*
 * Adds named layers and block definitions to a given database, closing the tables and records it
 * opens so that later steps can open them again.
 */
#pragma once

// Layers and block definitions of the drawings the background tests restyle.
#include "nrxdbgate/NrxDbGate.h"

#include <gtest/gtest.h>
#include <vector>

inline void addLayer(NcDbDatabase* db, const wchar_t* name, NcDbObjectId linetype = NcDbObjectId(), bool locked = false)
{
    NcDbLayerTable* table = nullptr;
    ASSERT_EQ(db->getLayerTable(table, NcDb::kForWrite), Nc::eOk);
    auto* record = new NcDbLayerTableRecord;
    record->setName(name);
    if (!linetype.isNull())
        record->setLinetypeObjectId(linetype);
    record->setIsLocked(locked);
    table->add(record);
    record->close();
    table->close();
}

// The entities join the block and are closed here, so callers must not use or delete their
// pointers afterwards. A failed open is reported with EXPECT because ASSERT cannot be used in a
// function that returns a value.
inline NcDbObjectId addBlock(NcDbDatabase* db, const wchar_t* name, const std::vector<NcDbEntity*>& entities)
{
    NcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, NcDb::kForWrite), Nc::eOk);
    NcDbObjectId id;
    auto* block = new NcDbBlockTableRecord;
    block->setName(name);
    table->add(id, block);
    table->close();
    for (NcDbEntity* e : entities) {
        block->appendNcDbEntity(e);
        e->close();
    }
    block->close();
    return id;
}
