// Reading an element record from its block reference.

#include "elements/ElementRecord.h"

#include "core/RowVersion.h"
#include "elements/ResbufText.h"
#include "nrxdbgate/NrxDbGate.h"

NcGePoint3d ElementRecord::insertionPoint() const { return NcGePoint3d(x, y, z); }

ElementRecord ElementRecord::fromBlockReference(const NcDbObjectId& referenceId)
{
    return readBlockReference(referenceId, nullptr);
}

ElementRecord ElementRecord::fromBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>& stateColors)
{
    return readBlockReference(referenceId, &stateColors);
}

ElementRecord ElementRecord::readBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>* stateColors)
{
    ElementRecord record{NoStateColors{}};
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForRead);
    if (!ref)
        return record;
    const NcDbDynBlockReference dyn(referenceId);
    if (!dyn.isDynamicBlock())
        return record;
    {
        NcDbObjectPointer<NcDbBlockTableRecord> definition(dyn.dynamicBlockTableRecord(), NcDb::kForRead);
        if (!definition)
            return record;
        const int found = kindIndexOfBlockDefName(definition->getName());
        if (found == NoElementKind)
            return record;
        record.kind = found;
    }
    record.blockName = kindBlockDefName(record.kind);
    record.layer = kindLayer(record.kind);
    record.initKindDefaults();
    if (stateColors)
        record.stateColors = *stateColors;
    else
        record.loadStateColors();

    const NcGePoint3d position = ref->position();
    record.x = position.x;
    record.y = position.y;
    record.z = position.z;
    record.scale = ref->scaleFactors().sx;
    record.blockRotation = ref->rotation();
    record.colorIndex = ref->colorIndex();
    record.rowVersion = blockRowVersion(ref.object());

    record.stateId = QStringLiteral("exist");
    for (auto it = record.stateColors.constBegin(); it != record.stateColors.constEnd(); ++it) {
        if (it.value() == record.colorIndex) {
            record.stateId = it.key();
            break;
        }
    }

    for (const NcDbObjectId& attributeId : ref->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
        if (attribute)
            record.setAttribute(QString::fromStdWString(attribute->tag()), QString::fromStdWString(attribute->textString()));
    }

    NcDbDynBlockReferencePropertyArray properties;
    if (dyn.getBlockProperties(properties) == Nc::eOk) {
        for (int i = 0; i < properties.length(); ++i) {
            const NcDbEvalVariant value = properties[i].value();
            record.setDynProperty(QString::fromStdWString(properties[i].propertyName()), resbufValueText(&value));
        }
    }
    return record;
}
