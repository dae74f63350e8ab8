/*
 * Carries an ElementRecord into a block reference of a drawing and back, and checks each leg:
 * insertion, lookup, reading, updating, replacing, masking and the loading of block definitions. A
 * typical test makes a WorkingDrawing, adds the test definitions, inserts a record and then looks
 * at the reference both through the database objects and through helpers that give attributes and
 * dynamic values as text. A HostTranscript must exist before the call whose printed output is
 * compared. The project context is shared by the tests, so those that point ModuleDir elsewhere
 * save the old value first and put it back.
 */
#include "support/ElementDrawing.h"
#include "support/QtPrinting.h"

#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "support/HostTranscript.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Kind 0 is the one whose block is "dm_def". Fields not given here keep the defaults of the
// record's constructor, so a test sets just what it is about.
ElementRecord dmRecord(const QString& name, const QString& id, double x, double y)
{
    ElementRecord r(0);
    r.setAttribute("name", name);
    r.setAttribute("element_id", id);
    r.x = x;
    r.y = y;
    return r;
}

// Takes the record by reference because insertion adds to it the tags it finds in the block. The
// lookup goes by block name and "element_id", so a test that inserts several records needs a
// different id for each, or it gets an earlier reference back. The failed expectation doesn't stop
// the test; callers that go on to open the result assert that it isn't null.
NcDbObjectId insertAndFind(ElementRecord& r)
{
    EXPECT_TRUE(insertElementBlock(r));
    return findElementBlock(r.blockName, "element_id", r.attributes.value("element_id"));
}

} // namespace

TEST(ElementBlocks, InsertPlacesAReferenceWithAttributesAndProperties)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    ElementRecord r = dmRecord(QStringLiteral("ДМ.1"), "42", 10, 20);
    r.z = 3;
    r.scale = 2;
    // Rotation is in radians, which the cosine and sine in the attribute check below depend on.
    r.blockRotation = 0.5;
    r.colorIndex = 3;
    r.setDynProperty(QStringLiteral("Угол1"), "0.25");
    r.setDynProperty(QStringLiteral("Видимость1"), QStringLiteral("Выноскаа скрыта"));
    r.setDynProperty(QStringLiteral("Отраженное состояние1"), "1");
    // A text for a numeric property: insertion must still succeed and print nothing, and the
    // property ends up as 0.
    r.setDynProperty(QStringLiteral("Длина полки"), "not a number");
    HostTranscript out;
    const NcDbObjectId id = insertAndFind(r);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(out.text(), "");

    // Opened for read and closed again before the text helpers work on the same id.
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(10, 20, 3)));
    EXPECT_NEAR(ref->scaleFactors().sx, 2, 1e-12);
    EXPECT_NEAR(ref->rotation(), 0.5, 1e-12);
    EXPECT_EQ(ref->colorIndex(), 3);
    EXPECT_EQ(ref->layer(), L"KVZ_DM");
    ref->close();

    EXPECT_EQ(attributeText(id, "name"), QStringLiteral("ДМ.1"));
    EXPECT_EQ(attributeText(id, "element_id"), "42");
    // The record never named "extra". The block still gets the attribute, with an empty text, and
    // the record gains the tag, as the two checks on r show.
    EXPECT_EQ(attributeText(id, "extra"), "");
    EXPECT_EQ(attributeText(id, "fixed"), "<no attribute>");  // constant definitions make no attribute
    EXPECT_TRUE(r.attributes.contains("extra"));
    EXPECT_EQ(r.attributes.value("extra"), "");

    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Угол1")), "0.25");
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Видимость1")), QStringLiteral("Выноскаа скрыта"));
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Отраженное состояние1")), "1");
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Длина полки")), "0");
    // The record doesn't set this property, so the value is the one the definition brings, written
    // with six significant digits.
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Положение1 X")), "1.39489");

    // The attributes turned and scaled with the reference about its point.
    NcDbObjectPointer<NcDbBlockReference> again(id, NcDb::kForRead);
    for (const NcDbObjectId& attributeId : again->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
        // The id travels with the block but must not show in the drawing.
        if (attribute->tag() == L"element_id") {
            EXPECT_TRUE(attribute->isInvisible());
        }
        if (attribute->tag() == L"name") {
            // Defined at (0.5, 0) in the block: scaled by 2 and turned by 0.5 about (10, 20).
            const NcGePoint3d expected(10 + std::cos(0.5), 20 + std::sin(0.5), 3);
            // The offset has length 0.5 · 2 = 1, and turning it by 0.5 gives about (0.878, 0.479),
            // so the text belongs near (10.878, 20.479). Its height comes from the reference, z =
            // 3.
            EXPECT_TRUE(attribute->position().isEqualTo(expected, NcGeTol(1e-9, 1e-9)));
            EXPECT_EQ(attribute->fieldLength(), 25);
        }
    }
}

// One insertion of a single kind must leave the drawing with every layer that elementLayerNames()
// gives. A layer that was there before keeps its own colour.
TEST(ElementBlocks, LayersAreCreatedOnceWithColourSeven)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    {
        // The block scope and the close calls matter: the layer table is open for write here, and
        // the insertion below needs to get at it as well.
        NcDbLayerTable* table = nullptr;
        drawing.db()->getLayerTable(table, NcDb::kForWrite);
        // Once added, the record belongs to the database, so it is closed and not deleted.
        auto* ts = new NcDbLayerTableRecord;
        ts->setName(L"KVZ_TS");
        ts->setColorIndex(2);
        table->add(ts);
        ts->close();
        table->close();
    }
    ElementRecord r = dmRecord("a", "1", 0, 0);
    insertAndFind(r);
    NcDbLayerTable* table = nullptr;
    drawing.db()->getLayerTable(table, NcDb::kForRead);
    for (const QString& name : elementLayerNames()) {
        NcDbLayerTableRecord* layer = nullptr;
        // An assertion and not an expectation, since the pointer stays null when the layer is
        // missing and the next line would follow it.
        ASSERT_EQ(table->getAt(name.toStdWString().c_str(), layer, NcDb::kForRead), Nc::eOk) << name.toStdString();
        // KVZ_TS was made beforehand with colour 2 and must still have it; a 7 here would mean
        // that insertion overwrote an existing layer.
        EXPECT_EQ(layer->colorIndex(), name == "KVZ_TS" ? 2 : 7) << name.toStdString();
        layer->close();
    }
    table->close();
}

// No definitions are added, so the insertion has nothing to refer to. It must say so, return false
// and leave model space empty, without a half-made reference.
TEST(ElementBlocks, MissingDefinitionInsertsNothing)
{
    WorkingDrawing drawing;
    HostTranscript out;
    ElementRecord r = dmRecord("a", "1", 0, 0);
    EXPECT_FALSE(insertElementBlock(r));
    EXPECT_EQ(out.text(), "\n Block dm_def not found in current AcDbDatabase\n");
    EXPECT_TRUE(modelSpaceReferences(drawing.db()).empty());
}

TEST(ElementBlocks, RecordFromBlockReference)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // Kind 10 goes with the block "rp_st_def" and the layer "KVZ_RP". Reading has to work both out
    // again from the reference, as the record that comes back starts from nothing but the id.
    ElementRecord r(10);
    r.setAttribute("name", "RP.1");
    r.setAttribute("rp_z", "12.50");
    r.setAttribute("element_id", "77");
    r.x = 1;
    r.y = 2;
    r.z = 3;
    r.scale = 1.5;
    r.blockRotation = 0.25;
    r.colorIndex = 5;
    // The block has no place for h, so this 9 is lost on purpose: the record read back has 0.
    r.h = 9;
    r.setDynProperty(QStringLiteral("Положение1 X"), "1.394891");
    // Seven digits, to show what reading does to long numbers: the text keeps six significant
    // digits, so 1234567 comes back as "1.23457e+06" and 1.394891 as "1.39489". Code that compares
    // such texts must not expect the digits it wrote.
    r.setDynProperty(QStringLiteral("Угол1"), "1234567");
    const NcDbObjectId id = insertAndFind(r);
    ASSERT_FALSE(id.isNull());

    // Read without a map of states, in contrast to the updater test below, which passes one.
    const ElementRecord back = ElementRecord::fromBlockReference(id);
    EXPECT_EQ(back.kind, 10);
    EXPECT_EQ(back.blockName, "rp_st_def");
    EXPECT_EQ(back.layer, "KVZ_RP");
    EXPECT_EQ(back.attributes.value("name"), "RP.1");
    EXPECT_EQ(back.attributes.value("rp_z"), "12.50");
    EXPECT_EQ(back.attributes.value("element_id"), "77");
    EXPECT_FALSE(back.attributes.contains("extra"));  // tags the kind lacks are ignored
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.z, 3);
    EXPECT_NEAR(back.scale, 1.5, 1e-12);
    EXPECT_NEAR(back.blockRotation, 0.25, 1e-12);
    EXPECT_EQ(back.colorIndex, 5);
    EXPECT_EQ(back.stateId, "exist");  // no state colours without a database
    EXPECT_DOUBLE_EQ(back.h, 0);
    EXPECT_EQ(back.positionId, -1);
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Положение1 X")), "1.39489");
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Угол1")), "1.23457e+06");
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Отраженное состояние1")), "0");
    // Never set by the record, so this is the state the definition starts with.
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Видимость1")), QStringLiteral("Выноска видна"));

    // Not element blocks.
    addPlainBlockDef(drawing.db(), "dm_def_plain");
    // The name merely begins like an element's block and the definition isn't dynamic. The result
    // has no kind, and its colour, state and attributes are empty, not filled with defaults such
    // as the "exist" above.
    const NcDbObjectId plain = addReference(drawing.db(), "dm_def_plain", NcGePoint3d(0, 0, 0));
    const ElementRecord none = ElementRecord::fromBlockReference(plain);
    EXPECT_EQ(none.kind, NoElementKind);
    EXPECT_EQ(none.colorIndex, 0);
    EXPECT_EQ(none.stateId, "");
    EXPECT_TRUE(none.stateColors.isEmpty());
    EXPECT_TRUE(none.attributes.isEmpty());
    // Built like a true kind 0 block but under a foreign name: being dynamic and having the right
    // tags isn't enough, the name has to match a kind.
    addKindBlockDef(drawing.db(), 0, "other_dynamic");
    EXPECT_EQ(ElementRecord::fromBlockReference(addReference(drawing.db(), "other_dynamic", NcGePoint3d())).kind, NoElementKind);
    EXPECT_EQ(ElementRecord::fromBlockReference(NcDbObjectId()).kind, NoElementKind);
    // A valid id of an object that is no block reference must give the same answer as a null id,
    // not a failure.
    EXPECT_EQ(ElementRecord::fromBlockReference(drawing.db()->layerZero()).kind, NoElementKind);
}

TEST(ElementBlocks, UpdateWritesOnlyMatchingTags)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    ElementRecord r = dmRecord("a", "5", 1, 1);
    const NcDbObjectId id = insertAndFind(r);
    ElementRecord changed(0);
    // Assigning the whole map drops "element_id" from the record. The block must keep its "5",
    // since an update touches just the tags found on both sides, and "unknown" must not create an
    // attribute.
    changed.attributes = {{"name", "b"}, {"unknown", "u"}};
    changed.x = 4;
    changed.y = 5;
    changed.scale = 3;
    changed.blockRotation = 1;
    changed.colorIndex = 1;
    changed.layer = "KVZ_RP";
    // The visibility property takes values from a list. A text outside it leaves the old value in
    // place and doesn't make the update fail or hold back the other properties.
    changed.setDynProperty(QStringLiteral("Видимость1"), "nothing like it");
    changed.setDynProperty(QStringLiteral("Угол1"), "0.5");
    ASSERT_TRUE(updateElementBlock(id, changed));
    EXPECT_EQ(attributeText(id, "name"), "b");
    EXPECT_EQ(attributeText(id, "element_id"), "5");
    EXPECT_EQ(attributeText(id, "unknown"), "<no attribute>");
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Видимость1")), QStringLiteral("Выноска видна"));
    EXPECT_EQ(dynamicValueText(id, QStringLiteral("Угол1")), "0.5");
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(4, 5, 0)));
    EXPECT_NEAR(ref->scaleFactors().sx, 3, 1e-12);
    EXPECT_NEAR(ref->rotation(), 1, 1e-12);
    EXPECT_EQ(ref->colorIndex(), 1);
    EXPECT_EQ(ref->layer(), L"KVZ_RP");
    ref->close();

    // An object of another type and a null id are both refused with false.
    EXPECT_FALSE(updateElementBlock(drawing.db()->layerZero(), changed));
    EXPECT_FALSE(updateElementBlock(NcDbObjectId(), changed));
}

namespace {

// Whether two records read from one block differ in anything a record reads of it: texts,
// properties, place, turn, scale, colour, state and row version (numbers to a trace).
bool readsOtherwise(const ElementRecord& a, const ElementRecord& b)
{
    // Differences up to 1e-9 count as none, so a coordinate that is off by rounding alone doesn't
    // make two readings differ.
    const auto differ = [](double u, double v) { return std::abs(u - v) > 1e-9; };
    // Rotations are compared modulo a full turn: std::remainder brings the difference into -π to
    // π, so 0.25 against 0.25 + 2π gives 0, while 0.25 against 0.75 gives 0.5 in size. Dynamic
    // properties are compared as the texts that reading gives, so values that agree in six digits
    // are equal.
    return a.attributes != b.attributes || a.dynProperties != b.dynProperties || differ(a.x, b.x)
        || differ(a.y, b.y) || differ(a.z, b.z) || differ(std::remainder(a.blockRotation - b.blockRotation, 2 * M_PI), 0)
        || differ(a.scale, b.scale) || a.colorIndex != b.colorIndex || a.layer != b.layer || a.stateId != b.stateId
        || a.rowVersion != b.rowVersion;
}

} // namespace

// The updater's answer, taken from the values it meets while writing, is what reading the block
// again before and after would tell.
TEST(ElementBlocks, UpdaterTellsWhetherTheBlockReadsOtherwise)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // The change is applied to a copy of the record as inserted, so each case differs from its
    // block in just that one respect.
    struct Case {
        const char* what;
        std::function<void(ElementRecord&)> change;
        BlockUpdate expected;
    };
    // The starting point of each case is x = y = 1, rotation 0.25, row version 7 and the angle
    // property at 0.25. The Unchanged cases are the delicate ones: a shift of 1e-12 is under the
    // tolerance, a full turn is the same direction, 0.2500000001 still reads as "0.25", and an
    // unknown tag or list value is not written at all.
    const std::vector<Case> cases = {
        {"the same values", [](ElementRecord&) {}, BlockUpdate::Unchanged},
        {"moved", [](ElementRecord& r) { r.x += 1; }, BlockUpdate::Changed},
        {"moved less than a trace", [](ElementRecord& r) { r.y += 1e-12; }, BlockUpdate::Unchanged},
        {"raised", [](ElementRecord& r) { r.z = 2; }, BlockUpdate::Changed},
        {"turned", [](ElementRecord& r) { r.blockRotation = 0.75; }, BlockUpdate::Changed},
        {"turned by a full turn", [](ElementRecord& r) { r.blockRotation += 2 * M_PI; }, BlockUpdate::Unchanged},
        {"scaled", [](ElementRecord& r) { r.scale = 2; }, BlockUpdate::Changed},
        {"coloured", [](ElementRecord& r) { r.colorIndex = 3; }, BlockUpdate::Changed},
        {"another row version", [](ElementRecord& r) { r.rowVersion = 8; }, BlockUpdate::Changed},
        {"renamed", [](ElementRecord& r) { r.setAttribute("name", QStringLiteral("ДМ.2")); }, BlockUpdate::Changed},
        {"a tag the block lacks", [](ElementRecord& r) { r.setAttribute("unknown", "u"); }, BlockUpdate::Unchanged},
        {"a property to another value", [](ElementRecord& r) { r.setDynProperty(QStringLiteral("Угол1"), "0.5"); },
         BlockUpdate::Changed},
        {"a property to another value of the same text",
         [](ElementRecord& r) { r.setDynProperty(QStringLiteral("Угол1"), "0.2500000001"); }, BlockUpdate::Unchanged},
        {"a value outside a property's list",
         [](ElementRecord& r) { r.setDynProperty(QStringLiteral("Видимость1"), "nothing like it"); },
         BlockUpdate::Unchanged},
        {"another value of a property's list",
         [](ElementRecord& r) { r.setDynProperty(QStringLiteral("Видимость1"), QStringLiteral("Выноскаа скрыта")); },
         BlockUpdate::Changed},
    };
    // One updater for every block, as a run has.
    ElementBlockUpdater updater;
    // Both readings of a block get the same empty map, so a difference between them can't come
    // from the states.
    const QMap<QString, int> noStates;
    int id = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own "element_id", so the lookup finds this case's block
        // among those that earlier cases left in the drawing.
        ElementRecord r = dmRecord(QStringLiteral("ДМ.1"), QString::number(++id), 1, 1);
        r.blockRotation = 0.25;
        // The row version is kept with the block: changing nothing but this number to 8 must count
        // as a change.
        r.rowVersion = 7;
        r.setDynProperty(QStringLiteral("Угол1"), "0.25");
        const NcDbObjectId block = insertAndFind(r);
        ASSERT_FALSE(block.isNull()) << c.what;
        // Has to be read before the update, since the block itself is the only witness of its old
        // values.
        const ElementRecord before = ElementRecord::fromBlockReference(block, noStates);
        // Copied after the insertion, so it also holds the tags the block added to the record.
        ElementRecord changed = r;
        c.change(changed);
        EXPECT_EQ(updater.update(block, changed), c.expected) << c.what;
        const ElementRecord after = ElementRecord::fromBlockReference(block, noStates);
        // Checks the expectation itself against the drawing: the updater's answer must agree with
        // two full readings, which know nothing of how the updater reached it.
        EXPECT_EQ(readsOtherwise(before, after), c.expected == BlockUpdate::Changed) << c.what;
    }
    // A third answer beside Changed and Unchanged: with no block reference to open, the updater
    // can't tell whether anything would differ.
    EXPECT_EQ(updater.update(drawing.db()->layerZero(), ElementRecord(0)), BlockUpdate::NotOpened);
    EXPECT_EQ(updater.update(NcDbObjectId(), ElementRecord(0)), BlockUpdate::NotOpened);
}

TEST(ElementBlocks, ReplaceKeepsScaleAndRotation)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // Kind 8 uses "rp_gl_def" and kind 10 uses "rp_st_def", so changing the kind needs another
    // definition and therefore a new reference; updating the old one wouldn't do.
    ElementRecord r(8);
    r.setAttribute("name", "RP.1");
    r.setAttribute("element_id", "9");
    r.scale = 2.5;
    r.blockRotation = 0.75;
    const NcDbObjectId old = insertAndFind(r);
    r.attributes.remove("extra");  // gained from the test block, unknown to the kinds
    ASSERT_TRUE(r.changeKind(10));
    // These values must lose. The replacement takes scale and rotation from the old reference, 2.5
    // and 0.75, and writes them into the record too, so that record and block agree afterwards.
    r.scale = 1;
    r.blockRotation = 0;
    ASSERT_TRUE(replaceElementBlock(old, r));
    EXPECT_NEAR(r.scale, 2.5, 1e-12);
    EXPECT_NEAR(r.blockRotation, 0.75, 1e-12);
    // The old reference is erased, and the new one has the same "element_id" under the other block
    // name. Without the erasure the drawing would show the element twice.
    EXPECT_TRUE(old.isErased());
    EXPECT_TRUE(findElementBlock("rp_gl_def", "element_id", "9").isNull());
    const NcDbObjectId fresh = findElementBlock("rp_st_def", "element_id", "9");
    ASSERT_FALSE(fresh.isNull());
    NcDbObjectPointer<NcDbBlockReference> ref(fresh, NcDb::kForRead);
    EXPECT_NEAR(ref->scaleFactors().sx, 2.5, 1e-12);
    EXPECT_NEAR(ref->rotation(), 0.75, 1e-12);
    ref->close();

    // Not a block reference: a new one at scale 1 and rotation 0, the old object stays.
    ElementRecord other = dmRecord("x", "10", 0, 0);
    // With no old reference to take a scale from, the record's own 4 isn't used either: it is
    // overwritten with 1.
    other.scale = 4;
    ASSERT_TRUE(replaceElementBlock(drawing.db()->layerZero(), other));
    EXPECT_DOUBLE_EQ(other.scale, 1.0);
    EXPECT_DOUBLE_EQ(other.blockRotation, 0);
    EXPECT_FALSE(drawing.db()->layerZero().isErased());
    EXPECT_FALSE(findElementBlock("dm_def", "element_id", "10").isNull());
}

TEST(ElementBlocks, FindIsExact)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    ElementRecord a = dmRecord("first", "42", 0, 0);
    ElementRecord b = dmRecord("second", "42", 5, 5);
    // Two references share the id 42, as after a copy within a drawing. The lookup gives the one
    // inserted first, so its answer doesn't change when the second arrives.
    const NcDbObjectId first = insertAndFind(a);
    insertElementBlock(b);
    EXPECT_EQ(findElementBlock("dm_def", "element_id", "42"), first);
    // Block name, tag and value are each compared as exact text: no folding of case, and "042" is
    // not the number 42.
    EXPECT_TRUE(findElementBlock("DM_DEF", "element_id", "42").isNull());
    EXPECT_TRUE(findElementBlock("dm_def", "element_id", "042").isNull());
    EXPECT_TRUE(findElementBlock("dm_def", "ELEMENT_ID", "42").isNull());
    EXPECT_FALSE(findElementBlock("dm_def", "name", "second").isNull());
    // Anonymous instances count under their dynamic definition's name.
    NcDbDynBlockReference(first).makeAnonymousInstance();
    // An anonymous instance refers to a block with a generated name. Looking at that name alone
    // would lose the element, so the lookup has to go through the dynamic definition.
    EXPECT_EQ(findElementBlock("dm_def", "element_id", "42"), first);
}

TEST(ElementBlocks, DefinitionsComeFromTheBlockDrawings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("blocks"));
    // Block drawings: dm.dwg also carries a second definition ("ts_def") and a
    // changed "dm_gl_def"; the others hold their own definition.
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        // Kinds without a block are passed over. Kind 2 is left out on purpose, so no ts.dwg
        // exists and "ts_def" can come from dm.dwg alone.
        if (kindBlockDefName(kind).isEmpty() || kind == 2)
            continue;
        // A database apart from the working one: these definitions reach the test's drawing just
        // through the saved files.
        NcDbDatabase side(true, true);
        addKindBlockDef(&side, kind);
        if (kind == 0) {
            addKindBlockDef(&side, 2);
            // Kind 12's definition under its neighbour's name, so dm.dwg holds a version of
            // "dm_gl_def" that competes with one already in the drawing.
            addKindBlockDef(&side, 12, "dm_gl_def");
            addPlainBlockDef(&side, "side_extra");
        }
        const QString path = folder.path() + "/blocks/" + kindCode(kind) + ".dwg";
        ASSERT_EQ(side.saveAs(path.toStdWString().c_str()), Nc::eOk);
    }
    ProjectContext& ctx = projectContext();
    const QString savedDir = ctx.ModuleDir;
    // The trailing slash is part of the value: the expected path below has a single slash before
    // "blocks".
    ctx.ModuleDir = folder.path() + "/";
    EXPECT_EQ(blockDrawingPath("dm_gl"), folder.path() + "/blocks/dm_gl.dwg");

    {
        WorkingDrawing drawing;
        // Put in as a plain block, so that its replacement can be seen.
        addPlainBlockDef(drawing.db(), "dm_gl_def");  // replaced by dm.dwg's definition
        HostTranscript out;
        EXPECT_TRUE(ensureElementBlockDefs());
        for (const QString& name : elementBlockDefNames())
            EXPECT_TRUE(hasBlockDef(drawing.db(), name)) << name.toStdString();
        EXPECT_TRUE(hasBlockDef(drawing.db(), "side_extra"));
        NcDbObjectId gl;
        {
            NcDbBlockTable* table = nullptr;
            drawing.db()->getBlockTable(table, NcDb::kForRead);
            table->getAt(L"dm_gl_def", gl);
            table->close();
        }
        // The definition was plain before the load. That it is dynamic now proves the one from a
        // file took its place, which the name alone couldn't show.
        EXPECT_TRUE(NcDbDynBlockReference::isDynamicBlock(gl));
        // dm.dwg brought ts_def along, so ts.dwg (which does not exist) is never
        // read: its failure would be said. A library that loads says nothing.
        EXPECT_EQ(out.text(), "");

        // Everything there: no file is read and nothing is printed.
        out.clear();
        // The second call must find the names present and leave it at that.
        EXPECT_TRUE(ensureElementBlockDefs());
        EXPECT_EQ(out.text(), "");
    }
    {
        // A missing block drawing and a damaged one.
        WorkingDrawing drawing;
        addAllKindBlockDefs(drawing.db());
        NcDbBlockTable* table = nullptr;
        drawing.db()->getBlockTable(table, NcDb::kForRead);
        NcDbBlockTableRecord* ts = nullptr;
        // Erasing two definitions from a complete drawing limits the load to two files: ts.dwg,
        // which was never written, and tt.dwg, which is damaged below.
        table->getAt(L"ts_def", ts, NcDb::kForWrite);
        ts->erase();
        ts->close();
        NcDbBlockTableRecord* tt = nullptr;
        table->getAt(L"tt_def", tt, NcDb::kForWrite);
        tt->erase();
        tt->close();
        table->close();
        QFile damaged(folder.path() + "/blocks/tt.dwg");
        // Opening for writing alone empties the good tt.dwg saved above before the new text goes
        // in.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a drawing");
        damaged.close();
        HostTranscript out;
        // True although both loads fail. The return value covers the drawing as a whole; trouble
        // with a single file is told by the printed lines, and a caller that needs a certain
        // definition has to look for it.
        EXPECT_TRUE(ensureElementBlockDefs());
        const QString tsPath = blockDrawingPath("ts"), ttPath = blockDrawingPath("tt");
        // Each failed file gives two lines, and the failure of ts.dwg doesn't keep tt.dwg from
        // being tried.
        EXPECT_EQ(out.text(), "Неизвестные формат файла " + tsPath + "\nОшибка загрузки " + tsPath + " \n" +
                                  "Неизвестные формат файла " + ttPath + "\nОшибка загрузки " + ttPath + " \n");
        EXPECT_FALSE(hasBlockDef(drawing.db(), "ts_def"));
    }
    {
        // Without a working database there is nowhere to put definitions, and this is the case
        // that returns false.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        HostTranscript out;
        EXPECT_FALSE(ensureElementBlockDefs());
        EXPECT_EQ(out.text(), "Ошибка получения текущего AcDbDatabase");
    }
    ctx.ModuleDir = savedDir;
}

TEST(ElementBlocks, MaskAttributesShiftsTopAndBottomTexts)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    ElementRecord r = dmRecord("a", "1", 0, 0);
    r.scale = 2;
    const NcDbObjectId id = insertAndFind(r);
    // Attachments: "name" bottom left, "extra" top centre, the invisible "element_id" untouched.
    NcGePoint3d before[3];
    const wchar_t* tags[] = {L"name", L"extra", L"element_id"};
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    // The ids are copied out so that the reference can be closed before its attributes are opened
    // for write and masked.
    const std::vector<NcDbObjectId> attributeIds = ref->attributeIds().toVector();
    ref->close();
    // Finds the attribute by its tag, because the order of the ids isn't relied on. A tag the
    // block lacks gives a null id.
    auto attributeOf = [&](const wchar_t* tag) {
        for (const NcDbObjectId& a : attributeIds) {
            NcDbObjectPointer<NcDbAttribute> attribute(a, NcDb::kForRead);
            if (attribute->tag() == tag)
                return a;
        }
        return NcDbObjectId();
    };
    {
        // The direction of the shift depends on the vertical mode, so one text is set to top and
        // the other to bottom. The scope closes both before they are opened again.
        NcDbObjectPointer<NcDbAttribute> extra(attributeOf(L"extra"), NcDb::kForWrite);
        extra->setVerticalMode(NcDb::kTextTop);
        extra->setHorizontalMode(NcDb::kTextCenter);
        NcDbObjectPointer<NcDbAttribute> name(attributeOf(L"name"), NcDb::kForWrite);
        name->setVerticalMode(NcDb::kTextBottom);
        name->setHorizontalMode(NcDb::kTextLeft);
    }
    for (int i = 0; i < 3; ++i) {
        NcDbObjectPointer<NcDbAttribute> a(attributeOf(tags[i]), NcDb::kForRead);
        // Taken after the modes are set, since the shift is measured from the point the text hangs
        // on with those modes.
        before[i] = a->anchorPoint();
    }
    // A UCS turned by 90 degrees: its Y axis is the world's -X.
    drawing.db()->setUcs(NcGePoint3d(), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
    maskAttributes();
    maskAttributes();  // a second run shifts again
    // For an attribute that should stay unmasked just the flag is checked; the shift passed in
    // plays no part.
    auto check = [&](int i, const NcGeVector3d& shift, bool masked) {
        NcDbObjectPointer<NcDbAttribute> a(attributeOf(tags[i]), NcDb::kForRead);
        EXPECT_EQ(a->isMTextAttribute(), masked) << i;
        if (masked) {
            // The unique_ptr takes over the text object that the call hands out.
            std::unique_ptr<NcDbMText> text(a->getMTextAttribute());
            EXPECT_TRUE(text->backgroundFillOn());
            EXPECT_DOUBLE_EQ(text->backgroundScaleFactor(), 1.1);
            EXPECT_TRUE(text->useBackgroundColorOn());
            EXPECT_TRUE(text->location().isEqualTo(before[i] + shift, NcGeTol(1e-9, 1e-9)))
                << i << ": " << text->location().x << "," << text->location().y;
        }
    };
    // 0.4 · scale 2 along the UCS Y axis (-X), twice, for the bottom text; against it for the top one.
    check(0, NcGeVector3d(-1.6, 0, 0), true);
    // Per run the shift is 0.4 · 2 = 0.8, so two runs give 1.6. The UCS makes it fall on the
    // world's X axis; a shift taken along the world's Y axis would fail both checks.
    check(1, NcGeVector3d(1.6, 0, 0), true);
    // An invisible attribute hides nothing behind it, so it gets no mask.
    check(2, NcGeVector3d(), false);
}

// The block drawings that ship beside the module: every kind's block takes its
// record and gives it back.
TEST(ElementBlocks, ShippedBlockDrawingsRoundTrip)
{
    const QString moduleDir = QStringLiteral(VELKA_MODULE_DIR) + QLatin1Char('/');
    // dm.dwg stands for the whole set: when it is missing, the test skips or fails by what the
    // macro decides.
    if (!QFile::exists(moduleDir + "blocks/dm.dwg"))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    ProjectContext& ctx = projectContext();
    const QString savedDir = ctx.ModuleDir;
    ctx.ModuleDir = moduleDir;
    WorkingDrawing drawing;
    EXPECT_TRUE(ensureElementBlockDefs());
    // The folder is needed for the load alone, so it is put back before the first assertion that
    // could leave the test.
    ctx.ModuleDir = savedDir;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        if (kindBlockDefName(kind).isEmpty())
            continue;
        SCOPED_TRACE(kind);
        ElementRecord r(kind);
        const QString id = QString::number(500 + kind);
        r.attributes.insert("element_id", id);
        r.setAttribute("name", QStringLiteral("Э-%1").arg(kind));
        // Place and rotation grow with the kind, so the references don't all lie on one point.
        r.x = kind;
        r.blockRotation = 0.1 * kind;
        // Insertion also fills the record with the block's remaining tags, which the comparison of
        // attributes further down relies on.
        ASSERT_TRUE(insertElementBlock(r));
        // The SV and PK blocks carry no "element_id": take the reference just made.
        const NcDbObjectId ref = modelSpaceReferences(drawing.db()).back();
        if (r.blockName != "sv_def" && r.blockName != "pk_def") {
            EXPECT_EQ(findElementBlock(r.blockName, "element_id", id), ref);
        }
        const ElementRecord back = ElementRecord::fromBlockReference(ref);
        // Blocks without dynamic properties (SV, PK) are never read back as elements.
        if (!NcDbDynBlockReference(ref).isDynamicBlock()) {
            EXPECT_EQ(back.kind, NoElementKind);
            continue;
        }
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.layer, kindLayer(kind));
        // Walks over what was read and not over the record, so a tag or property that the record
        // has and this block lacks is no failure.
        for (auto it = back.attributes.constBegin(); it != back.attributes.constEnd(); ++it)
            EXPECT_EQ(it.value(), r.attributes.value(it.key())) << it.key().toStdString();
        for (auto it = back.dynProperties.constBegin(); it != back.dynProperties.constEnd(); ++it) {
            bool numeric = false;
            // Numbers are compared with a tolerance because reading shortens them to six
            // significant digits; other texts must match exactly.
            const double expected = r.dynProperties.value(it.key()).toDouble(&numeric);
            if (numeric)
                EXPECT_NEAR(it.value().toDouble(), expected, 1e-5) << it.key().toStdString();
            else
                EXPECT_EQ(it.value(), r.dynProperties.value(it.key())) << it.key().toStdString();
        }
        if (kind == 0) {
            // For kind 0 the properties must also agree as one combined text.
            EXPECT_EQ(back.dynPropsText(), r.dynPropsText());
        }
    }
}
