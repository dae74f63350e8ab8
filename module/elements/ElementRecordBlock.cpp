// Reading an element record from its block reference.

#include "elements/ElementRecord.h"

#include "core/ProjectContext.h"
#include "core/RowVersion.h"
#include "elements/ElementKindDefaults.h"
#include "elements/ResbufText.h"
#include "nrxdbgate/NrxDbGate.h"

NcGePoint3d ElementRecord::insertionPoint() const { return NcGePoint3d(x, y, z); }

ElementRecord ElementRecord::fromBlockReference(const NcDbObjectId& referenceId)
{
    // Without a connection an empty colour map is used, and a refused read passes null. Both leave
    // no colours to compare, so the state becomes "exist". The pointer to the local map need only
    // last for the call, because readBlockReference copies the map.
    const RowsRead<QMap<QString, int>> colours =
        projectContext().checkConnection() ? readStateColors() : RowsRead<QMap<QString, int>>(QMap<QString, int>());
    return readBlockReference(referenceId, colours ? &*colours : nullptr);
}

ElementRecord ElementRecord::fromBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>& stateColors)
{
    return readBlockReference(referenceId, &stateColors);
}

void ElementRecord::readAttributes(const NcDbBlockReference* reference)
{
    for (const NcDbObjectId& attributeId : reference->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
        if (attribute)
            setAttribute(QString::fromStdWString(attribute->tag()), QString::fromStdWString(attribute->textString()));
    }
}

ElementRecord ElementRecord::identityFromBlockReference(const NcDbObjectId& referenceId)
{
    return readBlockReference(referenceId, nullptr, true);
}

// The kind is set only once the reference, its dynamic block and a known definition name are
// resolved, so an early return gives a record of kind 9999 and callers can test the kind alone.
ElementRecord ElementRecord::readBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>* stateColors,
                                                bool identityOnly)
{
    ElementRecord record{NoStateColors{}};
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForRead);
    if (!ref)
        return record;
    // A dynamic block with changed parameters refers to an anonymous definition;
    // dynamicBlockTableRecord leads back to the named one, which the kind lookup needs.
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
    const NcGePoint3d position = ref->position();
    record.x = position.x;
    record.y = position.y;
    record.z = position.z;
    if (identityOnly) {
        // setAttribute changes existing keys only, so the kind's tags go in first; a block tag the
        // kind lacks is then dropped.
        for (const KindDefaults::Attribute& a : kindDefaults(record.kind).attributes)
            record.attributes.insert(a.tag, a.text);
        record.readAttributes(ref.object());
        return record;
    }
    // The defaults create the keys that the attribute and dynamic property reads below may fill;
    // run later, those reads would find nothing to set.
    record.initKindDefaults();
    if (stateColors)
        record.stateColors = *stateColors;
    record.scale = ref->scaleFactors().sx;
    record.blockRotation = ref->rotation();
    record.colorIndex = ref->colorIndex();
    record.rowVersion = blockRowVersion(ref.object());

    // The map runs in ascending state id: of two states sharing a colour the first is taken, and a
    // colour of no state leaves "exist".
    record.stateId = QStringLiteral("exist");
    for (auto it = record.stateColors.constBegin(); it != record.stateColors.constEnd(); ++it) {
        if (it.value() == record.colorIndex) {
            record.stateId = it.key();
            break;
        }
    }

    record.readAttributes(ref.object());

    NcDbDynBlockReferencePropertyArray properties;
    if (dyn.getBlockProperties(properties) == Nc::eOk) {
        for (int i = 0; i < properties.length(); ++i) {
            const NcDbEvalVariant value = properties[i].value();
            record.setDynProperty(QString::fromStdWString(properties[i].propertyName()), resbufValueText(&value));
        }
    }
    return record;
}
