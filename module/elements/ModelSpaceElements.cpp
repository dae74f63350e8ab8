/*
 * Walks the working drawing's model space and hands a record of each block reference to a
 * callback. Both public walks share one loop and differ only in the function that reads the
 * record.
 */
#include "elements/ModelSpaceElements.h"

#include "core/HostOutput.h"
#include "elements/ElementRecord.h"

bool modelSpaceEntities(std::vector<NcDbObjectId>& ids)
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db)
        return false;
    NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
    if (!space)
        return false;
    ids = space->entityIds();
    return true;
}

namespace {

bool forEachModelSpaceBlockRead(const std::function<ElementRecord(const NcDbObjectId& id)>& read,
                                const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit)
{
    std::vector<NcDbObjectId> entities;
    if (!modelSpaceEntities(entities)) {
        hostPrint(QStringLiteral("\nerror opening model_space"));
        return false;
    }
    // The loop runs over a copied list, so entities that visit appends are not visited in this
    // walk.
    for (const NcDbObjectId& id : entities) {
        {
            // The open serves only to filter: an entity that does not open as a block reference is
            // skipped. The inner scope closes it before the record is read and visit runs, so
            // neither meets this open.
            NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
            if (!ref)
                continue;
        }
        ElementRecord record = read(id);
        visit(id, record);
    }
    return true;
}

} // namespace

bool forEachModelSpaceBlock(const QMap<QString, int>& stateColors,
                            const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit)
{
    return forEachModelSpaceBlockRead(
        [&](const NcDbObjectId& id) { return ElementRecord::fromBlockReference(id, stateColors); }, visit);
}

bool forEachModelSpaceBlockIdentity(const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit)
{
    return forEachModelSpaceBlockRead(&ElementRecord::identityFromBlockReference, visit);
}
