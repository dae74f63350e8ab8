/*
 * Builds the contents of the fixture's database and reads them back for checks. Each drawing
 * helper opens what it needs, closes it again before returning and hands out object ids, not
 * pointers, so a test reopens an object through its id. The id from addBlock feeds
 * addDynamicProperty and insert, and the id from insert feeds attributeText. The free functions at
 * the end only fill in property definitions and touch no drawing.
 */
#include "DrawingFixture.h"

NcDbObjectId DrawingTest::addLayer(const wchar_t* name, int color, bool locked)
{
    NcDbLayerTable* layers = nullptr;
    // EXPECT is used in the helpers that return a value, since gtest's ASSERT macros compile only
    // in functions returning void.
    EXPECT_EQ(Nc::eOk, db->getLayerTable(layers, NcDb::kForWrite));
    auto* layer = new NcDbLayerTableRecord;
    EXPECT_EQ(Nc::eOk, layer->setName(name));
    layer->setColorIndex(color);
    layer->setIsLocked(locked);
    NcDbObjectId id;
    // From here the table's database owns the record, so it is closed and not deleted.
    EXPECT_EQ(Nc::eOk, layers->add(id, layer));
    layer->close();
    layers->close();
    return id;
}

NcDbObjectId DrawingTest::addBlock(const wchar_t* name, std::vector<std::pair<std::wstring, std::wstring>> attributes)
{
    NcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(Nc::eOk, db->getBlockTable(blocks, NcDb::kForWrite));
    auto* btr = new NcDbBlockTableRecord;
    btr->setName(name);
    NcDbObjectId id;
    // The still empty record joins the table first and stays open, so the entities below are added
    // to a block already in the drawing.
    EXPECT_EQ(Nc::eOk, blocks->add(id, btr));
    blocks->close();
    auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 1.0);
    circle->setLayer(L"0");
    btr->appendNcDbEntity(circle);
    circle->close();
    auto* line = new NcDbLine(NcGePoint3d(-1, 0, 0), NcGePoint3d(1, 0, 0));
    btr->appendNcDbEntity(line);
    line->close();
    // Definitions are stacked downwards so that they don't coincide: three of them stand at y =
    // 1.5, 0.7 and -0.1.
    double y = 1.5;
    for (const auto& [tag, text] : attributes) {
        // The pair holds tag then text, but the constructor takes the text first.
        auto* def = new NcDbAttributeDefinition(NcGePoint3d(1.5, y, 0), text.c_str(), tag.c_str(), tag.c_str(), 0.5);
        btr->appendNcDbEntity(def);
        def->close();
        y -= 0.8;
    }
    btr->close();
    return id;
}

void DrawingTest::addDynamicProperty(NcDbObjectId block, const NcDbDynBlockPropertyDefinition& def)
{
    NcDbBlockTableRecord* btr = nullptr;
    // A failed open ends only this helper; the calling test carries on.
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, block, NcDb::kForWrite));
    EXPECT_EQ(Nc::eOk, btr->addDynamicProperty(def));
    btr->close();
}

// Places the reference first, then walks the block's entities and gives the reference one
// attribute for each non-constant definition, in the block's order. The circle and line from
// addBlock fail the cast and are passed over.
NcDbObjectId DrawingTest::insert(NcDbObjectId block, const NcGePoint3d& at, const wchar_t* layer)
{
    auto* ref = new NcDbBlockReference;
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    EXPECT_EQ(Nc::eOk, ref->setLayer(layer));
    NcDbBlockTable* blocks = nullptr;
    db->getBlockTable(blocks, NcDb::kForRead);
    NcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Nc::eOk, blocks->getAt(NCDB_MODEL_SPACE, ms, NcDb::kForWrite));
    blocks->close();
    NcDbObjectId refId;
    // The reference enters the database before attributes are appended to it, and stays open for
    // writing until the loop is done.
    EXPECT_EQ(Nc::eOk, ms->appendNcDbEntity(refId, ref));
    ms->close();
    NcDbBlockTableRecord* def = nullptr;
    EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(def, block, NcDb::kForRead));
    NcDbBlockTableRecordIterator* it = nullptr;
    def->newIterator(it);
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e, NcDb::kForRead) != Nc::eOk)
            continue;
        // Constant definitions get no attribute, because their text belongs to the block and is
        // the same in every reference.
        if (auto* ad = NcDbAttributeDefinition::cast(e); ad && !ad->isConstant()) {
            auto* att = new NcDbAttribute;
            att->setPropertiesFrom(ad);
            att->setInvisible(ad->isInvisible());
            // The transform carries the definition from block to drawing coordinates, so the
            // position must be set by now: a definition at (1.5, 1.5) in a reference at (10, 0)
            // gives an attribute at (11.5, 1.5).
            att->setAttributeFromBlock(ad, ref->blockTransform());
            att->setTag(ad->tag().c_str());
            att->setFieldLength(25);
            EXPECT_EQ(Nc::eOk, ref->appendAttribute(att));
            att->close();
        }
        e->close();
    }
    delete it;
    def->close();
    ref->close();
    return refId;
}

// Takes over a newly created entity and closes it, so the caller must not delete it or go on using
// the pointer; the returned id is the way back to it.
NcDbObjectId DrawingTest::appendToModelSpace(NcDbEntity* entity)
{
    NcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForWrite));
    NcDbObjectId id;
    EXPECT_EQ(Nc::eOk, ms->appendNcDbEntity(id, entity));
    entity->close();
    ms->close();
    return id;
}

// Returns a copy of the ids in iteration order, with model space closed again, so the caller may
// open or change entities while looping over them. An empty space gives an empty vector.
std::vector<NcDbObjectId> DrawingTest::modelSpaceIds()
{
    std::vector<NcDbObjectId> ids;
    NcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForRead));
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        NcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    ms->close();
    return ids;
}

// Failures come back as bracketed texts, so a comparison in a test shows which step went wrong,
// and an attribute with empty text stays distinct from a missing one. Tags must match exactly,
// including case; if several match, the last one wins.
std::wstring DrawingTest::attributeText(NcDbObjectId reference, const wchar_t* tag)
{
    NcDbBlockReference* ref = nullptr;
    if (ncdbOpenNcDbObject(ref, reference, NcDb::kForRead) != Nc::eOk)
        return L"<no reference>";
    std::wstring text = L"<no attribute>";
    NcDbObjectIterator* it = ref->attributeIterator();
    for (; !it->done(); it->step()) {
        NcDbAttribute* att = nullptr;
        if (ncdbOpenNcDbObject(att, it->objectId(), NcDb::kForRead) == Nc::eOk) {
            if (att->tag() == tag)
                text = att->textString();
            att->close();
        }
    }
    delete it;
    ref->close();
    return text;
}

NcDbDynBlockPropertyDefinition realProperty(const wchar_t* name, double value, std::vector<double> allowed)
{
    NcDbDynBlockPropertyDefinition d;
    d.name = name;
    d.type = NcDb::kDynReal;
    d.defaultValue = NcDbEvalVariant(value);
    // With no allowed values given, the list simply stays empty.
    for (double a : allowed)
        d.allowedValues.emplace_back(a);
    return d;
}

NcDbDynBlockPropertyDefinition textProperty(const wchar_t* name, const wchar_t* value, std::vector<std::wstring> allowed)
{
    NcDbDynBlockPropertyDefinition d;
    d.name = name;
    d.type = NcDb::kDynText;
    d.defaultValue = NcDbEvalVariant(value);
    for (const auto& a : allowed)
        d.allowedValues.emplace_back(a.c_str());
    return d;
}

// The parameters are short, not int, so that the default and the allowed values enter their
// variants with the type named in the definition.
NcDbDynBlockPropertyDefinition int16Property(const wchar_t* name, short value, std::vector<short> allowed)
{
    NcDbDynBlockPropertyDefinition d;
    d.name = name;
    d.type = NcDb::kDynInt16;
    d.defaultValue = NcDbEvalVariant(value);
    for (short a : allowed)
        d.allowedValues.emplace_back(a);
    return d;
}
