// Feeds arbitrary bytes to the DXF reader. A read either fails with a message, or gives a
// drawing whose entities can be walked and measured, and which is written out as DXF where
// every record has a handle of its own and that reads back with the same objects: as many in
// all, and the same entities in each block.

#include "DxfReader.h"
#include "DxfWriter.h"
#include "NrxDbGate.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "dxf_reader_fuzzer: %s\n", what);
    std::abort();
}

// The types of the entities of each block, by block name, in the blocks' order. R12 has no light
// polylines: a drawing saved as R12 holds heavy ones in their place, which count as light ones.
std::map<std::wstring, std::vector<std::wstring>> entitiesByBlock(const NcDbDatabase& db, bool r12 = false)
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
            const std::wstring type = entity ? entity->isA()->name() : L"?";
            types.push_back(r12 && type == NcDb2dPolyline::desc()->name() ? NcDbPolyline::desc()->name() : type);
        }
    }
    return blocks;
}

// A handle two records of the written text give as their own (group 5, a dimension style's 105 in
// the tables), else an empty text. The sections of records only: the header names handles as
// values, and the sections the host does not know are written as read.
std::string repeatedOwnHandle(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    std::set<QByteArray> own;
    QByteArray section, type;
    bool ownSeen = true, named = true;   // a section's name is the pair after its start
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray& value = lines[i + 1];
        const bool name = !named;
        named = true;
        if (code == 0) {
            type = value;
            ownSeen = false;
            named = type != "SECTION";
        } else if (name) {
            section = code == 2 ? value : QByteArray();
        } else if (code == (type == "DIMSTYLE" && section == "TABLES" ? 105 : 5) && !ownSeen) {
            ownSeen = true;
            const bool records = section == "TABLES" || section == "BLOCKS" || section == "ENTITIES" || section == "OBJECTS";
            if (records && type != "SECTION" && !own.insert(value).second)
                return value.toStdString();
        }
    }
    return {};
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
    const std::string repeated = repeatedOwnHandle(written);
    if (!repeated.empty()) {
        std::fprintf(stderr, "handle %s\n", repeated.c_str());
        fail("two records were written with one handle");
    }
    if (again.objectCount() != db.objectCount())
        fail("writing and reading again changed the number of objects");
    // Group codes right-aligned, or flush left as the file read wrote them.
    const bool r12 = written.contains("\n$ACADVER\n  1\nAC1009\n") || written.contains("\n$ACADVER\n1\nAC1009\n");
    if (entitiesByBlock(again, r12) != entitiesByBlock(db, r12))
        fail("writing and reading again moved or changed entities of a block");
    return 0;
}
