// Feeds arbitrary bytes to the DXF reader. A read either fails with a message, or gives a
// drawing whose entities can be walked and measured, and which is written out as DXF that
// reads back with the same objects: as many in all, and the same entities in each block.

#include "DxfReader.h"
#include "DxfWriter.h"
#include "NrxDbGate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "dxf_reader_fuzzer: %s\n", what);
    std::abort();
}

// The types of the entities of each block, by block name, in the blocks' order.
std::map<std::wstring, std::vector<std::wstring>> entitiesByBlock(const NcDbDatabase& db)
{
    std::map<std::wstring, std::vector<std::wstring>> blocks;
    NcDbObjectPointer<NcDbBlockTable> table(db.blockTableId(), NcDb::kForRead);
    if (table.openStatus() != Nc::eOk)
        fail("the block table of a read drawing does not open");
    for (const NcDbObjectId& blockId : table->recordIds()) {
        NcDbObjectPointer<NcDbBlockTableRecord> block(blockId, NcDb::kForRead);
        if (block.openStatus() != Nc::eOk)
            fail("a block of a read drawing does not open");
        std::vector<std::wstring>& types = blocks[block->getName()];
        for (const NcDbObjectId& id : block->entityIds()) {
            NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
            types.push_back(entity ? entity->isA()->name() : L"?");
        }
    }
    return blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    NcDbDatabase db(false, true);
    std::wstring error;
    if (!NcDbDxfReader::read(bytes, db, error)) {
        if (error.empty())
            fail("a failed read gave no message");
        return 0;
    }

    {
        NcDbObjectPointer<NcDbBlockTableRecord> modelSpace(db.modelSpaceId(), NcDb::kForRead);
        if (modelSpace.openStatus() != Nc::eOk)
            fail("model space of a read drawing does not open");
        for (const NcDbObjectId& id : modelSpace->entityIds()) {
            NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
            NcDbExtents extents;
            if (entity)
                entity->getGeomExtents(extents);
        }
    }

    const QByteArray written = NcDbDxfWriter::write(db);
    NcDbDatabase again(false, true);
    if (!NcDbDxfReader::read(written, again, error)) {
        std::fprintf(stderr, "%s\n", QString::fromStdWString(error).toLocal8Bit().constData());
        fail("a drawing the reader accepted was written as DXF it refuses");
    }
    if (again.objectCount() != db.objectCount())
        fail("writing and reading again changed the number of objects");
    if (entitiesByBlock(again) != entitiesByBlock(db))
        fail("writing and reading again moved or changed entities of a block");
    return 0;
}
