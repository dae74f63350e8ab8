/*
 * Helpers that fill a drawing database with block definitions and references, and read the results
 * back as text for a test to compare. WorkingDrawing owns a database and makes it the host's
 * working one while it lives. Definitions come first, since addReference finds its block by name;
 * the ids it returns are what the reading functions take. Each function closes what it opened
 * before it returns. Failed expectations while building are recorded without stopping, and the
 * attribute and property readers answer a miss with a text in angle brackets.
 */
#include "support/ElementDrawing.h"

#include "elements/ElementKindDefaults.h"
#include "elements/ElementKinds.h"
#include "elements/ResbufText.h"

#include <gtest/gtest.h>

WorkingDrawing::WorkingDrawing() : m_db(std::make_unique<NcDbDatabase>(true, true))
{
    ncdbHostApplicationServices()->setWorkingDatabase(m_db.get());
}

WorkingDrawing::~WorkingDrawing()
{
    // Members are destroyed after this body, so the host lets go of the database before m_db
    // deletes it.
    ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

namespace {

// Returns the new record still open for writing; the caller adds its contents and must close it.
// The id is handed out through the last parameter.
NcDbBlockTableRecord* newBlock(NcDbDatabase* db, const QString& name, NcDbObjectId& id)
{
    NcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, NcDb::kForWrite), Nc::eOk);
    auto* block = new NcDbBlockTableRecord;
    block->setName(name.toStdWString().c_str());
    EXPECT_EQ(table->add(id, block), Nc::eOk);
    table->close();
    return block;
}

void addAttributeDef(NcDbBlockTableRecord* block, const QString& tag, const QString& text, double y, bool invisible,
                     bool constant = false)
{
    auto* def = new NcDbAttributeDefinition(NcGePoint3d(0.5, y, 0), text.toStdWString().c_str(),
                                            tag.toStdWString().c_str(), tag.toStdWString().c_str(), 0.5);
    def->setInvisible(invisible);
    def->setConstant(constant);
    def->setLayer(L"0");
    block->appendNcDbEntity(def);
    def->close();
}

NcDbEvalVariant variantOf(short type, const QString& text)
{
    if (type == 40)
        return NcDbEvalVariant(text.toDouble());
    if (type == 70)
        return NcDbEvalVariant(short(text.toShort()));
    return NcDbEvalVariant(text.toStdWString().c_str());
}

} // namespace

NcDbObjectId addKindBlockDef(NcDbDatabase* db, int kind, const QString& name)
{
    NcDbObjectId id;
    // An empty name means the kind's own definition name.
    NcDbBlockTableRecord* block = newBlock(db, name.isEmpty() ? kindBlockDefName(kind) : name, id);
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 0.5);
    circle->setLayer(L"0");
    block->appendNcDbEntity(circle);
    circle->close();
    const KindDefaults& d = kindDefaults(kind);
    double y = 0;
    for (const KindDefaults::Attribute& a : d.attributes) {
        // Attributes stand one unit apart from y = 0, and only element_id is invisible.
        addAttributeDef(block, a.tag, a.text, y, a.tag == QLatin1String("element_id"));
        y += 1;
    }
    // Two attributes on top of the kind's defaults. After three defaults y is 3, so "extra" is at
    // 4 and "fixed" at 5. "fixed" is constant, so addReference makes no attribute for it.
    addAttributeDef(block, "extra", "x", y + 1, false);
    addAttributeDef(block, "fixed", "c", y + 2, false, true);
    for (const KindDefaults::Property& p : d.properties) {
        NcDbDynBlockPropertyDefinition def;
        def.name = p.name.toStdWString();
        const bool flip = p.allowed == flipValues();
        // The type follows from the allowed values: none means a real number (40), the flip pair a
        // short integer (70), any other list a text (1).
        def.type = p.allowed.isEmpty() ? 40 : flip ? 70 : 1;
        // With a list of allowed values the first one becomes the default, and p.value is not
        // used.
        def.defaultValue = variantOf(def.type, p.allowed.isEmpty() ? p.value : p.allowed.first());
        for (const QString& v : p.allowed)
            def.allowedValues.push_back(variantOf(def.type, v));
        EXPECT_EQ(block->addDynamicProperty(def), Nc::eOk) << p.name.toStdString();
    }
    block->close();
    return id;
}

void addAllKindBlockDefs(NcDbDatabase* db)
{
    // Kinds without a definition name have no block and are skipped.
    for (int kind = 0; kind < ElementKindCount; ++kind)
        if (!kindBlockDefName(kind).isEmpty())
            addKindBlockDef(db, kind);
}

// Makes a block with nothing but an invisible element_id: no shapes and no dynamic properties.
NcDbObjectId addPlainBlockDef(NcDbDatabase* db, const QString& name)
{
    NcDbObjectId id;
    NcDbBlockTableRecord* block = newBlock(db, name, id);
    addAttributeDef(block, "element_id", " ", 0, true);
    block->close();
    return id;
}

NcDbObjectId addReference(NcDbDatabase* db, const QString& blockName, const NcGePoint3d& at, bool withAttributes)
{
    NcDbBlockTable* table = nullptr;
    db->getBlockTable(table, NcDb::kForRead);
    NcDbObjectId blockId;
    table->getAt(blockName.toStdWString().c_str(), blockId);
    table->close();
    auto* ref = new NcDbBlockReference(at, blockId);
    NcDbObjectId id;
    {
        // The inner scope closes model space as soon as the reference is in, while the reference
        // itself stays open to receive its attributes.
        NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForWrite);
        EXPECT_EQ(space->appendNcDbEntity(id, ref), Nc::eOk);
    }
    if (withAttributes) {
        NcDbObjectPointer<NcDbBlockTableRecord> block(blockId, NcDb::kForRead);
        for (const NcDbObjectId& entityId : block->entityIds()) {
            NcDbObjectPointer<NcDbAttributeDefinition> def(entityId, NcDb::kForRead);
            // The pointer is empty for entities of another class, such as the circle. Constant
            // attributes live in the definition and get no copy on the reference.
            if (!def || def->isConstant())
                continue;
            auto* attribute = new NcDbAttribute;
            // The block transform carries the attribute from the definition's coordinates to where
            // the reference stands.
            attribute->setAttributeFromBlock(def.object(), ref->blockTransform());
            attribute->setTag(def->tag().c_str());
            attribute->setTextString(def->textString().c_str());
            attribute->setInvisible(def->isInvisible());
            ref->appendAttribute(attribute);
            attribute->close();
        }
    }
    ref->close();
    return id;
}

std::vector<NcDbObjectId> modelSpaceReferences(NcDbDatabase* db)
{
    std::vector<NcDbObjectId> ids;
    NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        // Opening as a block reference fails for other entities, which filters them out.
        if (ref)
            ids.push_back(id);
    }
    return ids;
}

QString attributeText(const NcDbObjectId& referenceId, const QString& tag)
{
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForRead);
    if (!ref)
        return QStringLiteral("<no reference>");
    for (const NcDbObjectId& id : ref->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(id, NcDb::kForRead);
        // Tags are compared exactly, including case, and the first match wins.
        if (attribute && attribute->tag() == tag.toStdWString())
            return QString::fromStdWString(attribute->textString());
    }
    return QStringLiteral("<no attribute>");
}

QString dynamicValueText(const NcDbObjectId& referenceId, const QString& name)
{
    NcDbDynBlockReferencePropertyArray properties;
    NcDbDynBlockReference(referenceId).getBlockProperties(properties);
    for (int i = 0; i < properties.length(); ++i) {
        if (properties[i].propertyName() == name.toStdWString()) {
            // The value is copied to a local because resbufValueText takes its address.
            const NcDbEvalVariant v = properties[i].value();
            return resbufValueText(&v);
        }
    }
    return QStringLiteral("<no property>");
}

QString layerOf(const NcDbObjectId& entityId)
{
    NcDbObjectPointer<NcDbEntity> entity(entityId, NcDb::kForRead);
    // An entity that cannot be opened gives an empty string.
    return entity ? QString::fromStdWString(entity->layer()) : QString();
}

bool hasBlockDef(NcDbDatabase* db, const QString& name)
{
    NcDbBlockTable* table = nullptr;
    db->getBlockTable(table, NcDb::kForRead);
    const bool has = table->has(name.toStdWString().c_str());
    table->close();
    return has;
}
