#pragma once

// The dynamic-block view of a block reference: its definition's properties with this reference's values.

#include "NcDbEvalVariant.h"
#include "NcDbObjectId.h"

#include <string>

class NcDbDynBlockReferenceProperty {
public:
    NcDbDynBlockReferenceProperty() = default;

    std::wstring propertyName() const { return m_name; }
    short propertyType() const;   // 1 text, 40 real, 70 16-bit integer, 90 32-bit integer
    bool readOnly() const;
    bool show() const { return true; }
    std::wstring description() const;
    NcDbObjectId blockId() const { return m_reference; }
    NcDbEvalVariant value() const;
    NcDbEvalVariant defaultValue() const;
    // The allowed values in the definition's order; empty when any value of the type is allowed.
    Nc::ErrorStatus getAllowedValues(NcDbEvalVariantArray& values) const;
    // Refuses read-only properties (eReadOnly), values of another type (eInvalidInput), values
    // outside the allowed list (eNotAllowedValue) and references on locked layers; the old value stays.
    Nc::ErrorStatus setValue(const NcDbEvalVariant& value);

private:
    friend class NcDbDynBlockReference;
    NcDbDynBlockReferenceProperty(NcDbObjectId reference, NcDbObjectId definition, std::wstring name)
        : m_reference(reference), m_definition(definition), m_name(std::move(name)) {}
    const struct NcDbDynBlockPropertyDefinition* definition() const;
    NcDbObjectId m_reference, m_definition;
    std::wstring m_name;
};

using NcDbDynBlockReferencePropertyArray = NcArray<NcDbDynBlockReferenceProperty>;

class NcDbDynBlockReference {
public:
    explicit NcDbDynBlockReference(NcDbObjectId blockReference) : m_reference(blockReference) {}

    // A reference to a dynamic definition or to an anonymous instance made from one.
    bool isDynamicBlock() const;
    static bool isDynamicBlock(NcDbObjectId blockTableRecord);
    NcDbObjectId blockId() const { return m_reference; }
    // The named dynamic definition (for anonymous instances too); the reference's own block otherwise.
    NcDbObjectId dynamicBlockTableRecord() const;
    NcDbObjectId anonymousBlockTableRecord() const;   // null unless the reference uses an instance
    // Properties in the definition's order.
    Nc::ErrorStatus getBlockProperties(NcDbDynBlockReferencePropertyArray& properties) const;
    Nc::ErrorStatus resetBlock();   // back to the defaults
    // Points the reference at a new anonymous block ("*U…") made from its dynamic definition.
    Nc::ErrorStatus makeAnonymousInstance();

private:
    NcDbObjectId m_reference;
};
