/*
 * Reads and sets the properties of dynamic block references, and can give a reference its own copy
 * of the block. The classes work from object ids and look the objects up in the registry at each
 * use, so a reference erased in the meantime reads as missing. Type, limits and default of a
 * property come from the named definition, while a value set for one insert is kept on the
 * reference. getBlockProperties joins the two into property objects, through which value and
 * setValue then work.
 */
#include "NcDbDynBlock.h"
#include "NcDbBlockReference.h"
#include "NcDbDatabase.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

#include <climits>
#include <cmath>

namespace {

NcDbBlockReference* referenceOf(NcDbObjectId id)
{
    auto* ref = NcDbBlockReference::cast(ncdbregistry::find(id.handle()));
    return ref && !ref->isErased() ? ref : nullptr;
}

NcDbBlockTableRecord* recordOf(NcDbObjectId id) { return NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle())); }

// The named dynamic definition behind a block record, or null.
NcDbBlockTableRecord* dynamicDefinitionOf(NcDbBlockTableRecord* btr)
{
    // A named dynamic block answers for itself; an instance made from it leads back through the
    // stored definition id. That target is tested too, so an id that ends at an ordinary block
    // gives null.
    if (!btr)
        return nullptr;
    if (btr->isDynamicBlock())
        return btr;
    NcDbBlockTableRecord* def = recordOf(btr->dynamicBlockDefinitionId());
    return def && def->isDynamicBlock() ? def : nullptr;
}

bool isOnLockedLayer(const NcDbBlockReference* ref)
{
    // A layer that cannot be found counts as unlocked, so it does not stop setValue.
    NcDbObjectId layerId = ref->layerId();
    auto* layer = NcDbLayerTableRecord::cast(ncdbregistry::find(layerId.handle()));
    return layer && layer->isLocked();
}

// The value in the property's own type, or a null variant when it cannot be one.
NcDbEvalVariant coerce(const NcDbEvalVariant& v, short type)
{
    // Integers widen to real, but a real is not cut down to an integer. For a 16-bit property
    // 32767 passes and 40000 gives a null variant, which setValue turns into eInvalidInput.
    switch (type) {
    case NcDb::kDynText:
        return v.isText() ? NcDbEvalVariant(v.text().c_str()) : NcDbEvalVariant();
    case NcDb::kDynReal:
        return (v.isReal() || v.isInt16() || v.isInt32()) ? NcDbEvalVariant(v.realValue()) : NcDbEvalVariant();
    case NcDb::kDynInt16:
        if ((v.isInt16() || v.isInt32()) && v.intValue() >= SHRT_MIN && v.intValue() <= SHRT_MAX)
            return NcDbEvalVariant(short(v.intValue()));
        return NcDbEvalVariant();
    case NcDb::kDynInt32:
        if ((v.isInt16() || v.isInt32()))
            return NcDbEvalVariant(std::int32_t(v.intValue()));
        return NcDbEvalVariant();
    default:
        return NcDbEvalVariant();
    }
}

} // namespace

// ---------------------------------------------------------------- property

const NcDbDynBlockPropertyDefinition* NcDbDynBlockReferenceProperty::definition() const
{
    auto* def = recordOf(m_definition);
    if (!def)
        return nullptr;
    // The name comparison is exact, case included. The pointer leads into the definition's own
    // list, so use it at once and do not keep it.
    for (const auto& p : def->dynamicProperties())
        if (p.name == m_name)
            return &p;
    return nullptr;
}

short NcDbDynBlockReferenceProperty::propertyType() const
{
    const auto* d = definition();
    return d ? d->type : short(0);
}

bool NcDbDynBlockReferenceProperty::readOnly() const
{
    const auto* d = definition();
    // Without a definition there is nothing to check a new value against, so the property counts
    // as read-only.
    return !d || d->readOnly;
}

std::wstring NcDbDynBlockReferenceProperty::description() const
{
    const auto* d = definition();
    return d ? d->description : std::wstring();
}

NcDbEvalVariant NcDbDynBlockReferenceProperty::defaultValue() const
{
    const auto* d = definition();
    return d ? d->defaultValue : NcDbEvalVariant();
}

NcDbEvalVariant NcDbDynBlockReferenceProperty::value() const
{
    // A value stored on the reference wins. With none stored, or with the reference gone, the
    // definition's default is the answer.
    if (auto* ref = referenceOf(m_reference))
        for (const auto& v : ref->dynamicValues())
            if (v.name == m_name)
                return v.value;
    return defaultValue();
}

Nc::ErrorStatus NcDbDynBlockReferenceProperty::getAllowedValues(NcDbEvalVariantArray& values) const
{
    values.removeAll();
    const auto* d = definition();
    if (!d)
        return Nc::eKeyNotFound;
    for (const NcDbEvalVariant& v : d->allowedValues)
        values.append(v);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDynBlockReferenceProperty::setValue(const NcDbEvalVariant& value)
{
    const auto* d = definition();
    auto* ref = referenceOf(m_reference);
    if (!d || !ref)
        return Nc::eKeyNotFound;
    if (d->readOnly)
        return Nc::eReadOnly;
    if (isOnLockedLayer(ref))
        return Nc::eOnLockedLayer;
    // Converting comes before the check against the allowed list, so an integer 3 given to a real
    // property is compared, and later stored, as the real 3.0.
    const NcDbEvalVariant v = coerce(value, d->type);
    if (v.isNull())
        return Nc::eInvalidInput;
    // An empty list means no restriction, not that nothing is allowed.
    if (!d->allowedValues.empty()) {
        bool allowed = false;
        for (const NcDbEvalVariant& a : d->allowedValues)
            allowed = allowed || a.isSameValue(v);
        if (!allowed)
            return Nc::eNotAllowedValue;
    }
    // A reference usually gets a value for each property: room for all of them at once.
    const auto* def = ref->dynamicValues().empty() ? recordOf(m_definition) : nullptr;
    ref->setDynamicValue(m_name, v, def ? def->dynamicProperties().size() : 0);
    return Nc::eOk;
}

// ---------------------------------------------------------------- reference view

bool NcDbDynBlockReference::isDynamicBlock(NcDbObjectId blockTableRecord)
{
    return dynamicDefinitionOf(recordOf(blockTableRecord)) != nullptr;
}

bool NcDbDynBlockReference::isDynamicBlock() const
{
    auto* ref = referenceOf(m_reference);
    return ref && isDynamicBlock(ref->blockTableRecord());
}

NcDbObjectId NcDbDynBlockReference::dynamicBlockTableRecord() const
{
    auto* ref = referenceOf(m_reference);
    if (!ref)
        return NcDbObjectId();
    NcDbBlockTableRecord* def = dynamicDefinitionOf(recordOf(ref->blockTableRecord()));
    // An ordinary block has no dynamic definition, so the reference's own record is returned; null
    // is left for a missing reference.
    return def ? def->objectId() : ref->blockTableRecord();
}

NcDbObjectId NcDbDynBlockReference::anonymousBlockTableRecord() const
{
    auto* ref = referenceOf(m_reference);
    NcDbBlockTableRecord* btr = ref ? recordOf(ref->blockTableRecord()) : nullptr;
    // Being anonymous is not enough: the record must also carry a definition id, which
    // makeAnonymousInstance sets.
    return btr && btr->isAnonymous() && !btr->dynamicBlockDefinitionId().isNull() ? btr->objectId() : NcDbObjectId();
}

Nc::ErrorStatus NcDbDynBlockReference::getBlockProperties(NcDbDynBlockReferencePropertyArray& properties) const
{
    properties.removeAll();
    auto* ref = referenceOf(m_reference);
    if (!ref)
        return Nc::eInvalidInput;
    NcDbBlockTableRecord* def = dynamicDefinitionOf(recordOf(ref->blockTableRecord()));
    if (!def)
        return Nc::eNotApplicable;
    // Each property gets the id of the named definition, even when the reference points to an
    // anonymous instance, because the property list is read from there.
    for (const auto& p : def->dynamicProperties())
        properties.append(NcDbDynBlockReferenceProperty(m_reference, def->objectId(), p.name));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDynBlockReference::resetBlock()
{
    auto* ref = referenceOf(m_reference);
    if (!ref)
        return Nc::eInvalidInput;
    // With the stored values gone, value() falls back to the defaults. The reference is not
    // pointed to another block record here.
    ref->clearDynamicValues();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDynBlockReference::makeAnonymousInstance()
{
    auto* ref = referenceOf(m_reference);
    if (!ref || !ref->database())
        return Nc::eInvalidInput;
    // For a reference that already has an anonymous instance this still finds the named
    // definition, so the new copy is taken from there and not from the earlier instance.
    NcDbBlockTableRecord* def = dynamicDefinitionOf(recordOf(ref->blockTableRecord()));
    if (!def)
        return Nc::eNotApplicable;
    NcDbDatabase* db = ref->database();
    auto* table = NcDbBlockTable::cast(ncdbregistry::find(db->blockTableId().handle()));
    auto* instance = new NcDbBlockTableRecord;
    instance->setName(db->nextAnonymousBlockName().c_str());
    instance->setOrigin(def->origin());
    instance->setDynamicBlockDefinitionId(def->objectId());
    NcDbObject::Internal::setWriteOpen(table, true);
    NcDbObjectId instanceId;
    const Nc::ErrorStatus es = table->add(instanceId, instance);
    // Runs before the result is tested, so the table does not stay write-open when add fails.
    NcDbObject::Internal::resetOpens(table);
    if (es != Nc::eOk) {
        // A record the table refused still belongs to this method; after a successful add it must
        // not be deleted here.
        delete instance;
        return es;
    }
    for (const NcDbObjectId& id : def->entityIds()) {
        auto* entity = NcDbEntity::cast(ncdbregistry::find(id.handle()));
        if (!entity || entity->isErased())
            continue;
        auto* copy = static_cast<NcDbEntity*>(entity->clone());
        // The clone is added to the database with the instance as owner, and its new id is listed
        // in the instance. The definition keeps its own entities.
        instance->mutableEntityIds().push_back(db->addObject(copy, instanceId));
    }
    NcDbObject::Internal::resetOpens(instance);
    // Done last, so the reference moves over only once the instance holds its copies; the early
    // returns above leave it on its old block.
    ref->setBlockTableRecord(instanceId);
    return Nc::eOk;
}
