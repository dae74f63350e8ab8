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

bool forEachModelSpaceBlock(const std::function<void(const NcDbObjectId& id, ElementRecord& record)>& visit)
{
    std::vector<NcDbObjectId> entities;
    if (!modelSpaceEntities(entities)) {
        hostPrint(QStringLiteral("\nerror opening model_space"));
        return false;
    }
    const QMap<QString, int> stateColors = ElementRecord().stateColors;
    for (const NcDbObjectId& id : entities) {
        {
            NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
            if (!ref)
                continue;
        }
        ElementRecord record = ElementRecord::fromBlockReference(id, stateColors);
        visit(id, record);
    }
    return true;
}
