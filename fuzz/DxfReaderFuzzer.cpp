// Feeds arbitrary bytes to the DXF reader. A read either fails with a message, or gives a
// drawing whose entities can be walked and measured, and which is written out as DXF that
// reads back with the same number of objects.

#include "DxfReader.h"
#include "DxfWriter.h"
#include "NrxDbGate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "dxf_reader_fuzzer: %s\n", what);
    std::abort();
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
    if (!NcDbDxfReader::read(written, again, error))
        fail("a drawing the reader accepted was written as DXF it refuses");
    if (again.objectCount() != db.objectCount())
        fail("writing and reading again changed the number of objects");
    return 0;
}
