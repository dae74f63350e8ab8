/*
 * Tests dynamic block properties: reading them from an insertion, setting and refusing values,
 * keeping values apart between insertions, saving and rereading them, and packing them in a
 * compact form. Most tests start from one definition with four properties and one insertion, and
 * reach a property by its name. After a successful set, the value checks look the property up
 * again, so they see what the reference holds and not what the property object used for the set
 * remembers. The last test works on bare variants and needs no drawing.
 */
#include "DrawingFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using DynamicBlock = DrawingTest;

namespace {

// Returns a copy, since the array it searches is local. A missing name records a non-fatal failure
// and yields a default-constructed property, because the ASSERT macros can't be used in a function
// that returns a value; the calling test therefore runs on.
NcDbDynBlockReferenceProperty propertyNamed(NcDbObjectId ref, const std::wstring& name)
{
    NcDbDynBlockReferencePropertyArray props;
    NcDbDynBlockReference(ref).getBlockProperties(props);
    for (const auto& p : props)
        if (p.propertyName() == name)
            return p;
    ADD_FAILURE() << "no property";
    return {};
}

} // namespace

class DynamicDm : public DrawingTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base one has to be called here,
        // before the helpers are used.
        DrawingTest::SetUp();
        block = addBlock(L"dm_def", {{L"name", L" "}, {L"element_id", L" "}});
        // The order of these four calls is under test: the first test finds them at indexes 0 to
        // 3. Append new properties at the end, and adjust the expected count of 4.
        addDynamicProperty(block, realProperty(L"Положение1 X", 1.39489));
        addDynamicProperty(block, realProperty(L"Угол1", 0));
        addDynamicProperty(block, int16Property(L"Отраженное состояние1", 0, {0, 1}));
        addDynamicProperty(block, textProperty(L"Видимость1", L"Выноска видна", {L"Выноска видна", L"Выноскаа скрыта"}));
        ref = insert(block, NcGePoint3d(5, 5, 0));
    }
    NcDbObjectId block, ref;
};

TEST_F(DynamicDm, PropertiesComeInDefinitionOrderWithTypesAndDefaults)
{
    NcDbDynBlockReference view(ref);
    ASSERT_TRUE(view.isDynamicBlock());
    EXPECT_EQ(block, view.dynamicBlockTableRecord());
    NcDbDynBlockReferencePropertyArray props;
    ASSERT_EQ(Nc::eOk, view.getBlockProperties(props));
    // Stops the test on a wrong count, so that the indexing below stays in range.
    ASSERT_EQ(4, props.length());
    EXPECT_EQ(L"Положение1 X", props[0].propertyName());
    EXPECT_EQ(40, props[0].propertyType());
    EXPECT_EQ(40, props[0].value().restype);
    EXPECT_DOUBLE_EQ(1.39489, props[0].value().resval.rreal);
    EXPECT_EQ(70, props[2].propertyType());
    EXPECT_EQ(1, props[3].propertyType());
    EXPECT_EQ(L"Выноска видна", props[3].value().text());
    NcDbEvalVariantArray allowed;
    props[3].getAllowedValues(allowed);
    ASSERT_EQ(2, allowed.length());
    EXPECT_EQ(L"Выноскаа скрыта", allowed[1].text());
    // The array still holds the two texts from the call above. A real property without a list must
    // empty it, not just leave it alone.
    props[0].getAllowedValues(allowed);
    EXPECT_EQ(0, allowed.length());
}

TEST_F(DynamicDm, SetValueRefusesValuesOutsideTheListAndOfAnotherType)
{
    auto flip = propertyNamed(ref, L"Отраженное состояние1");
    // Right type, but 2 is not in {0, 1}. The refusal must leave the old value 0 in place.
    EXPECT_EQ(Nc::eNotAllowedValue, flip.setValue(NcDbEvalVariant(short(2))));
    EXPECT_EQ(0, flip.value().resval.rint);
    EXPECT_EQ(Nc::eOk, flip.setValue(NcDbEvalVariant(short(1))));
    EXPECT_EQ(1, propertyNamed(ref, L"Отраженное состояние1").value().resval.rint);

    auto leader = propertyNamed(ref, L"Видимость1");
    // This text is only the beginning of both listed ones, so a match has to be on the whole text.
    EXPECT_EQ(Nc::eNotAllowedValue, leader.setValue(NcDbEvalVariant(L"Выноска")));
    // 1.0 is not in the list either; expecting eInvalidInput fixes that the type is judged before
    // the list.
    EXPECT_EQ(Nc::eInvalidInput, leader.setValue(NcDbEvalVariant(1.0)));
    EXPECT_EQ(Nc::eOk, leader.setValue(NcDbEvalVariant(L"Выноскаа скрыта")));

    auto angle = propertyNamed(ref, L"Угол1");
    // Text is not parsed into a number, even when it reads like one.
    EXPECT_EQ(Nc::eInvalidInput, angle.setValue(NcDbEvalVariant(L"0.5")));
    EXPECT_EQ(Nc::eOk, angle.setValue(NcDbEvalVariant(std::int32_t(2))));   // numbers become reals
    EXPECT_EQ(40, propertyNamed(ref, L"Угол1").value().restype);
    EXPECT_DOUBLE_EQ(2.0, propertyNamed(ref, L"Угол1").value().resval.rreal);
}

TEST_F(DynamicDm, ValuesBelongToEachReference)
{
    const NcDbObjectId other = insert(block, NcGePoint3d(9, 9, 0));
    ASSERT_EQ(Nc::eOk, propertyNamed(ref, L"Положение1 X").setValue(NcDbEvalVariant(3.5)));
    EXPECT_DOUBLE_EQ(3.5, propertyNamed(ref, L"Положение1 X").value().resval.rreal);
    EXPECT_DOUBLE_EQ(1.39489, propertyNamed(other, L"Положение1 X").value().resval.rreal);
    // Goes back to the definition's default, 1.39489, dropping the 3.5 set above.
    NcDbDynBlockReference(ref).resetBlock();
    EXPECT_DOUBLE_EQ(1.39489, propertyNamed(ref, L"Положение1 X").value().resval.rreal);
}

namespace {

// The block references of a drawing that hold dynamic values, and the list each holds them in.
std::vector<std::pair<NcDbObjectId, const void*>> referencesWithValues(const NcDbDatabase& drawing)
{
    std::vector<std::pair<NcDbObjectId, const void*>> refs;
    // The data pointer serves only as the identity of the storage. Empty lists are left out, as
    // their pointer would say nothing about sharing.
    for (std::size_t i = 0; i < drawing.objectCount(); ++i)
        if (auto* r = NcDbBlockReference::cast(drawing.objectAt(i)); r && !r->dynamicValues().empty())
            refs.emplace_back(r->objectId(), r->dynamicValues().data());
    return refs;
}

} // namespace

// References read with the same values hold them in one copy (a drawing of a million marks), and a
// change to one of them is its own. A drawing read next, on the same thread, shares none of them.
TEST_F(DynamicDm, ValuesReadAlikeAreHeldOnceAndChangedApart)
{
    // Both references get the same 0.25, so their whole value lists are alike when saved.
    for (NcDbObjectId r : {ref, insert(block, NcGePoint3d(9, 9, 0))})
        ASSERT_EQ(Nc::eOk, propertyNamed(r, L"Угол1").setValue(NcDbEvalVariant(0.25)));
    // The directory is deleted with this object, so it has to outlive both reads.
    QTemporaryDir dir;
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("two.dxf")).toStdWString();
    ASSERT_EQ(Nc::eOk, db->saveAs(path.c_str()));
    auto read = std::make_unique<NcDbDatabase>(false, true);
    ASSERT_EQ(Nc::eOk, read->readDwgFile(path.c_str()));
    const auto refs = referencesWithValues(*read);
    ASSERT_EQ(2u, refs.size());
    EXPECT_EQ(refs[0].second, refs[1].second);

    // The first drawing stays alive during this read. Were it freed, its addresses could be used
    // again and the inequality check below would mean nothing.
    auto next = std::make_unique<NcDbDatabase>(false, true);
    ASSERT_EQ(Nc::eOk, next->readDwgFile(path.c_str()));
    const auto nextRefs = referencesWithValues(*next);
    ASSERT_EQ(2u, nextRefs.size());
    EXPECT_EQ(nextRefs[0].second, nextRefs[1].second);
    EXPECT_NE(refs[0].second, nextRefs[0].second);

    // Fetches the pointer afresh, because a set may move a reference to other storage and leave
    // the one in refs out of date.
    const auto dataOf = [&](NcDbObjectId id) {
        NcDbObjectPointer<NcDbBlockReference> r(id, NcDb::kForRead);
        return r ? r->dynamicValues().data() : nullptr;
    };
    ASSERT_EQ(Nc::eOk, propertyNamed(refs[0].first, L"Угол1").setValue(NcDbEvalVariant(0.5)));
    EXPECT_NE(dataOf(refs[0].first), dataOf(refs[1].first));
    EXPECT_DOUBLE_EQ(0.5, propertyNamed(refs[0].first, L"Угол1").value().resval.rreal);
    EXPECT_DOUBLE_EQ(0.25, propertyNamed(refs[1].first, L"Угол1").value().resval.rreal);
}

TEST_F(DynamicDm, ReadOnlyPropertiesAndLockedLayersRefuseChanges)
{
    // The property joins the definition after ref was inserted, yet is found through ref. The flag
    // must be set before the call that adds it.
    auto ro = realProperty(L"Длина полки", 12.0461);
    ro.readOnly = true;
    addDynamicProperty(block, ro);
    EXPECT_EQ(Nc::eReadOnly, propertyNamed(ref, L"Длина полки").setValue(NcDbEvalVariant(1.0)));

    addLayer(L"LOCKED", 7, true);
    const NcDbObjectId locked = insert(block, NcGePoint3d(0, 0, 0), L"LOCKED");
    // A real is acceptable for this property, so the layer is the only reason for refusal. Looking
    // the property up on the locked layer still works.
    EXPECT_EQ(Nc::eOnLockedLayer, propertyNamed(locked, L"Угол1").setValue(NcDbEvalVariant(1.0)));
}

TEST_F(DynamicDm, AnonymousInstanceStillReportsItsDefinition)
{
    ASSERT_EQ(Nc::eOk, propertyNamed(ref, L"Угол1").setValue(NcDbEvalVariant(0.25)));
    NcDbDynBlockReference view(ref);
    ASSERT_EQ(Nc::eOk, view.makeAnonymousInstance());
    NcDbObjectId anonymous;
    {
        // The inner scope closes the reference before the later calls go back to it.
        NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForRead);
        anonymous = r->blockTableRecord();
    }
    // The reference now points at a new record, while dynamicBlockTableRecord still leads to the
    // definition it came from.
    EXPECT_NE(block, anonymous);
    EXPECT_EQ(anonymous, view.anonymousBlockTableRecord());
    EXPECT_EQ(block, view.dynamicBlockTableRecord());
    EXPECT_TRUE(view.isDynamicBlock());
    EXPECT_DOUBLE_EQ(0.25, propertyNamed(ref, L"Угол1").value().resval.rreal);
    NcDbObjectPointer<NcDbBlockTableRecord> btr(anonymous, NcDb::kForRead);
    EXPECT_TRUE(btr->isAnonymous());
    EXPECT_FALSE(btr->isLayout());
    EXPECT_EQ(L"*U1", btr->getName());
    EXPECT_EQ(4u, btr->entityIds().size());   // circle, line and both attribute definitions
}

TEST_F(DynamicBlock, PlainBlocksAreNotDynamicAndDefinitionsAreChecked)
{
    const NcDbObjectId block = addBlock(L"plain");
    const NcDbObjectId ref = insert(block, NcGePoint3d(0, 0, 0));
    NcDbDynBlockReference view(ref);
    EXPECT_FALSE(view.isDynamicBlock());
    EXPECT_EQ(block, view.dynamicBlockTableRecord());
    NcDbDynBlockReferencePropertyArray props;
    // The call must fail for a plain block and also leave the array empty.
    EXPECT_NE(Nc::eOk, view.getBlockProperties(props));
    EXPECT_EQ(0, props.length());

    NcDbObjectPointer<NcDbBlockTableRecord> btr(block, NcDb::kForWrite);
    // The default itself must be in the allowed list; 5 is not in {0, 1}.
    EXPECT_EQ(Nc::eNotAllowedValue, btr->addDynamicProperty(int16Property(L"f", 5, {0, 1})));
    auto wrongType = realProperty(L"r", 1);
    wrongType.defaultValue = NcDbEvalVariant(L"x");
    EXPECT_EQ(Nc::eInvalidInput, btr->addDynamicProperty(wrongType));
    // The same name was refused just above for its default's type. Success here shows that a
    // refused property leaves nothing behind to collide with.
    EXPECT_EQ(Nc::eOk, btr->addDynamicProperty(realProperty(L"r", 1)));
    // Names alone decide a duplicate; the different default, 2 instead of 1, doesn't matter.
    EXPECT_EQ(Nc::eDuplicateKey, btr->addDynamicProperty(realProperty(L"r", 2)));
}

// Every type a property holds comes back from its compact form with its type and value; copies and
// shared texts stay independent values.
TEST(CompactVariant, KeepsTypeAndValueAndCopiesStayIndependent)
{
    // Edge cases: empty text, the highest Unicode code point, negative zero, a real near the upper
    // limit, both integer widths at their minimum, 70000 which needs more than 16 bits, and an
    // empty variant. The 32-bit minimum is written as a subtraction because 2147483648 doesn't fit
    // an int literal.
    const NcDbEvalVariant values[] = {
        NcDbEvalVariant(L"Выноска видна"), NcDbEvalVariant(L""), NcDbEvalVariant(L"\U0010FFFF x"),
        NcDbEvalVariant(1.39489), NcDbEvalVariant(-0.0), NcDbEvalVariant(1e308),
        NcDbEvalVariant(short(-32768)), NcDbEvalVariant(short(1)),
        NcDbEvalVariant(std::int32_t(70000)), NcDbEvalVariant(std::int32_t(-2147483647 - 1)), NcDbEvalVariant(),
    };
    for (const NcDbEvalVariant& v : values) {
        const NcDbCompactVariant packed(v);
        const NcDbEvalVariant back = packed;
        EXPECT_EQ(v.restype, back.restype);
        EXPECT_EQ(v.isText(), back.isText());
        EXPECT_EQ(v.text(), back.text());
        EXPECT_EQ(v.intValue(), back.intValue());
        // -0.0 compares equal to 0.0, so the value check below would miss a lost sign.
        EXPECT_EQ(std::signbit(v.realValue()), std::signbit(back.realValue()));
        EXPECT_EQ(v.realValue(), back.realValue());
        EXPECT_TRUE(v.isSameValue(back));
    }
    NcDbCompactVariant a(NcDbEvalVariant(L"Выноска видна")), b(NcDbEvalVariant(L"Выноска видна"));
    // The two equal texts were built separately; from here b may use a's copy.
    b.shareTextWith(a);
    NcDbCompactVariant c = b, d;
    d = a;
    // c was copied by construction and d by assignment, both before this change. Giving a new text
    // must replace only its own, not write into the shared one.
    a = NcDbEvalVariant(L"Выноскаа скрыта");
    EXPECT_EQ(L"Выноскаа скрыта", NcDbEvalVariant(a).text());
    for (const NcDbCompactVariant* kept : {&b, &c, &d})
        EXPECT_EQ(L"Выноска видна", NcDbEvalVariant(*kept).text());
    NcDbCompactVariant e(NcDbEvalVariant(L"другой"));
    e.shareTextWith(b);   // different texts: nothing shared
    EXPECT_EQ(L"другой", NcDbEvalVariant(e).text());
    // c is not read again after this move, nor is moved after the next one.
    NcDbCompactVariant moved(std::move(c));
    EXPECT_EQ(L"Выноска видна", NcDbEvalVariant(moved).text());
    d = std::move(moved);
    EXPECT_EQ(L"Выноска видна", NcDbEvalVariant(d).text());
}
