/*
 * Checks block references against a real database: attributes made from a block's definitions,
 * scaling, turning and moving, colour and layer, erasing, the id list that holds the attributes,
 * and attributes with multi-line text. The database tests define a block, insert it into model
 * space, and open the reference by its id to act on it and then on its attributes. Smart pointers
 * close what they open at the end of their scope, so the inner braces end one opening before the
 * next step begins. The id list test needs no database and checks the container alone.
 */
#include "DrawingFixture.h"
#include "NcDbObjectIdList.h"

#include <cmath>
#include <vector>

using BlockReference = DrawingTest;

namespace {

// Compares each coordinate within 1e-9, because transformed points carry rounding from sines,
// cosines and products. The expected point comes first.
void expectPoint(const NcGePoint3d& expected, const NcGePoint3d& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-9);
    EXPECT_NEAR(expected.y, actual.y, 1e-9);
    EXPECT_NEAR(expected.z, actual.z, 1e-9);
}

} // namespace

TEST_F(BlockReference, AttributesFollowTheDefinitionsAndTheBlockTransform)
{
    const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L" "}, {L"element_id", L" "}});
    // A constant definition gives no attribute.
    {
        // The constant definition must be in the block before the reference is inserted, or the
        // count below would prove nothing: the block then holds three definitions, and the
        // reference has two attributes. The braces close the record again before the insertion.
        NcDbObjectPointer<NcDbBlockTableRecord> btr(block, NcDb::kForWrite);
        auto* constant = new NcDbAttributeDefinition(NcGePoint3d(0, 0, 0), L"C", L"kind", L"", 0.5);
        constant->setConstant(true);
        btr->appendNcDbEntity(constant);
        constant->close();
        EXPECT_TRUE(btr->hasAttributeDefinitions());
    }
    const NcDbObjectId refId = insert(block, NcGePoint3d(10, 20, 0));
    NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForRead);
    ASSERT_EQ(2u, ref->attributeIds().size());
    NcDbObjectPointer<NcDbAttribute> att(ref->attributeIds()[0], NcDb::kForRead);
    EXPECT_EQ(L"name", att->tag());
    EXPECT_EQ(L" ", att->textString());
    EXPECT_EQ(25, att->fieldLength());
    // The first definition sits at (1.5, 1.5) in the block, so a plain insertion at (10, 20) puts
    // its attribute at (11.5, 21.5).
    expectPoint(NcGePoint3d(11.5, 21.5, 0), att->position());
}

TEST_F(BlockReference, TransformByScalesAndTurnsAboutAPointAndMovesAttributes)
{
    const NcDbObjectId block = addBlock(L"ts_def", {{L"name", L"T1"}});
    const NcDbObjectId refId = insert(block, NcGePoint3d(10, 0, 0));
    const NcGePoint3d pivot(10, 0, 0);
    {
        NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, ref.openStatus());
        // transformBy applies a relative change, so the wanted scale and angle are turned into a
        // ratio to the present scale and a difference from the present angle. The normal gives the
        // axis of the turn. The pivot is the insertion point itself, so the position must not
        // move.
        const double s0 = ref->scaleFactors().sx, r0 = ref->rotation();
        ref->transformBy(NcGeMatrix3d::scaling(2.5 / s0, pivot));
        ref->transformBy(NcGeMatrix3d::rotation(0.7 - r0, ref->normal(), pivot));
        EXPECT_NEAR(2.5, ref->scaleFactors().sx, 1e-12);
        EXPECT_NEAR(0.7, ref->rotation(), 1e-12);
        expectPoint(pivot, ref->position());
        // Once more with the same targets: nothing changes.
        ref->transformBy(NcGeMatrix3d::scaling(2.5 / ref->scaleFactors().sx, pivot));
        // The ratio is now about 1 and the difference about 0, so repeating the pair must not add
        // a second turn or scaling.
        ref->transformBy(NcGeMatrix3d::rotation(0.7 - ref->rotation(), ref->normal(), pivot));
        EXPECT_NEAR(0.7, ref->rotation(), 1e-12);
        // The move comes after the turn and is not itself turned or scaled: (10, 0) goes to
        // exactly (11, 2).
        ref->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 2, 0)));
        expectPoint(NcGePoint3d(11, 2, 0), ref->position());
        // A point of the block lands where the block transform says.
        expectPoint(NcGePoint3d(11 + 2.5 * std::cos(0.7), 2 + 2.5 * std::sin(0.7), 0),
                    NcGePoint3d(1, 0, 0).transformBy(ref->blockTransform()));
    }
    NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForRead);
    NcDbObjectPointer<NcDbAttribute> att(ref->attributeIds()[0], NcDb::kForRead);
    // The definition sits at (1.5, 1.5) in the block.
    expectPoint(NcGePoint3d(1.5, 1.5, 0).transformBy(ref->blockTransform()), att->position());
    // The height grows with the reference's scale, from 0.5 to 1.25, and the attribute takes the
    // reference's angle as its own. Attributes are separate objects, so every transform of the
    // reference has to reach them too.
    EXPECT_NEAR(0.5 * 2.5, att->height(), 1e-12);
    EXPECT_NEAR(0.7, att->rotation(), 1e-12);
}

TEST_F(BlockReference, NegativeTurnsGiveRotationsBetweenZeroAndTwoPi)
{
    const NcDbObjectId refId = insert(addBlock(L"b"), NcGePoint3d(0, 0, 0));
    NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForWrite);
    // A turn of -0.5 from zero must read as about 5.783, not as a negative angle.
    ref->transformBy(NcGeMatrix3d::rotation(-0.5, NcGeVector3d::kZAxis, NcGePoint3d(0, 0, 0)));
    EXPECT_NEAR(2 * M_PI - 0.5, ref->rotation(), 1e-12);
    ref->transformBy(NcGeMatrix3d::rotation(0.5, NcGeVector3d::kZAxis, NcGePoint3d(0, 0, 0)));
    // Compared exactly: turning back must give 0.0 itself, neither a rounding remainder nor 2 pi,
    // which is the same direction at the other end of the range.
    EXPECT_EQ(0.0, ref->rotation());
}

TEST_F(BlockReference, ColourAndLayerReachTheAttributes)
{
    addLayer(L"KVZ_DM");
    const NcDbObjectId refId = insert(addBlock(L"dm_def", {{L"name", L"x"}}), NcGePoint3d(0, 0, 0));
    NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForWrite);
    EXPECT_EQ(Nc::eOk, ref->setColorIndex(3, true));
    EXPECT_EQ(Nc::eOk, ref->setLayer(L"KVZ_DM", true, false));
    // An unknown layer name is refused, and the refusal leaves the layer set before in place, as
    // the attribute shows below.
    EXPECT_EQ(Nc::eKeyNotFound, ref->setLayer(L"KVZ_NONE", true, false));
    NcDbObjectPointer<NcDbAttribute> att(ref->attributeIds()[0], NcDb::kForRead);
    EXPECT_EQ(3, att->colorIndex());
    EXPECT_EQ(L"KVZ_DM", att->layer());
}

TEST_F(BlockReference, ErasingAReferenceErasesItsAttributes)
{
    const NcDbObjectId refId = insert(addBlock(L"b", {{L"name", L"x"}}), NcGePoint3d(0, 0, 0));
    NcDbObjectId attId;
    {
        NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForWrite);
        // The attribute's id is taken while the reference is still open and whole; after the
        // erasure it is the way left to ask about the attribute.
        attId = ref->attributeIds()[0];
        EXPECT_EQ(Nc::eOk, ref->erase());
    }
    EXPECT_TRUE(attId.isErased());
    EXPECT_TRUE(modelSpaceIds().empty());
}

TEST_F(BlockReference, AppendingAnAttributeNeedsAWriteOpenReference)
{
    const NcDbObjectId refId = insert(addBlock(L"b"), NcGePoint3d(0, 0, 0));
    NcDbObjectPointer<NcDbBlockReference> ref(refId, NcDb::kForRead);
    auto* att = new NcDbAttribute(NcGePoint3d(0, 0, 0), L"v", L"tag");
    EXPECT_EQ(Nc::eNotOpenForWrite, ref->appendAttribute(att));
    delete att;   // a failed append leaves it with the caller
    // This reference was never added to a database, so the append fails for a different reason
    // than above. In both cases the attribute still belongs to the caller, who deletes it.
    NcDbBlockReference loose;
    auto* att2 = new NcDbAttribute(NcGePoint3d(0, 0, 0), L"v", L"tag");
    EXPECT_EQ(Nc::eNoDatabase, loose.appendAttribute(att2));
    delete att2;
}

// A reference's attribute ids, held in the list itself up to two and in a block of their own
// beyond: as many ids as appended come back in their order (a null id among them too), through
// copies and assignments either way between the two forms, and with room reserved beforehand.
TEST(ObjectIdList, HoldsTheIdsAppendedInTheirOrderInPlaceOrApart)
{
    // The lengths lie around the limit of two ids held in place: none, one, two, the first length
    // beyond it, and nine. The null id appears alone, last and first, so it cannot serve as an end
    // mark, and the handle 1 << 39 does not fit in 32 bits.
    const std::vector<std::vector<std::int64_t>> cases = {
        {}, {7}, {7, 8}, {7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0}, {7, 0}, {0, 7, 8}, {std::int64_t(1) << 39, 1}};
    for (const std::vector<std::int64_t>& handles : cases) {
        // Two fits in place, three is the first reservation beyond it, and the last equals the
        // final length. A reservation must change neither the size nor the contents, even when it
        // exceeds what is appended.
        for (const std::size_t reserved : {std::size_t(0), std::size_t(2), std::size_t(3), handles.size()}) {
            SCOPED_TRACE(testing::Message() << handles.size() << " ids, " << reserved << " reserved");
            std::vector<NcDbObjectId> expected;
            NcDbObjectIdList list;
            list.reserve(reserved);
            for (const std::int64_t h : handles) {
                expected.push_back(NcDbObjectId(h));
                list.push_back(NcDbObjectId(h));
                // Checked after every append, so a loss on the step from two ids to three shows at
                // that step.
                EXPECT_EQ(expected, list.toVector());
            }
            EXPECT_EQ(expected.size(), list.size());
            EXPECT_EQ(expected.empty(), list.empty());
            if (!expected.empty()) {
                EXPECT_EQ(expected.front(), list.front());
                EXPECT_EQ(expected.back(), list.back());
            }
            const NcDbObjectIdList copy(list);
            EXPECT_EQ(expected, copy.toVector());
            // One target holds its single id in place and the other its five apart, so each source
            // list is assigned over both forms, and their old ids must vanish.
            NcDbObjectIdList small, large;
            small.push_back(NcDbObjectId(3));
            for (int k = 1; k <= 5; ++k)
                large.push_back(NcDbObjectId(k));
            small = list;
            large = list;
            EXPECT_EQ(expected, small.toVector());
            EXPECT_EQ(expected, large.toVector());
            // Assigning the list to itself under another name must keep the ids; freeing the old
            // storage before copying from it would lose them.
            const NcDbObjectIdList& same = large;
            large = same;
            EXPECT_EQ(expected, large.toVector());
            // Emptying the source must leave the earlier copy as it was, which fails if the two
            // share storage.
            list = NcDbObjectIdList();
            EXPECT_TRUE(list.empty());
            EXPECT_EQ(expected, copy.toVector());
        }
    }
}

TEST_F(BlockReference, MultiLineAttributeKeepsAttachmentAndBackground)
{
    struct Case {
        NcDb::TextHorzMode h;
        NcDb::TextVertMode v;
        int attachment;
    };
    // The plain pairs of left, centre or right with bottom, middle or top give the numbers up to
    // nine, such as 7 for bottom left and 5 for the centre. Baseline, aligned, fitted and mid
    // texts get numbers above nine of their own, so converting does not fold them into a
    // neighbouring plain pair.
    const Case cases[] = {{NcDb::kTextLeft, NcDb::kTextBottom, 7},  {NcDb::kTextCenter, NcDb::kTextBottom, 8},
                          {NcDb::kTextRight, NcDb::kTextTop, 3},    {NcDb::kTextAlign, NcDb::kTextBottom, 14},
                          {NcDb::kTextFit, NcDb::kTextTop, 20},     {NcDb::kTextMid, NcDb::kTextBottom, 22},
                          {NcDb::kTextMid, NcDb::kTextTop, 24},     {NcDb::kTextLeft, NcDb::kTextBase, 10},
                          {NcDb::kTextCenter, NcDb::kTextVertMid, 5}};
    for (const Case& c : cases) {
        NcDbAttribute att(NcGePoint3d(1, 2, 0), L"ДМ.101", L"name");
        att.setHorizontalMode(c.h);
        att.setVerticalMode(c.v);
        ASSERT_EQ(Nc::eOk, att.convertIntoMTextAttribute());
        std::unique_ptr<NcDbMText> m(att.getMTextAttribute());
        EXPECT_EQ(c.attachment, m->attachment());
        EXPECT_EQ(L"ДМ.101", m->contents());
        m->setBackgroundFill(true);
        EXPECT_EQ(Nc::eOk, m->setBackgroundScaleFactor(1.1));
        m->setUseBackgroundColor(true);
        // The attribute must not keep this pointer: the caller still owns the text and frees it at
        // the end of the round. The fill settings are read back after a move to show that the
        // transform keeps them, with y going from 2 to 2.4.
        att.setMTextAttribute(m.get());
        att.transformBy(NcGeMatrix3d::translation(NcGeVector3d(0, 0.4, 0)));
        std::unique_ptr<NcDbMText> back(att.getMTextAttribute());
        EXPECT_TRUE(back->backgroundFillOn());
        EXPECT_DOUBLE_EQ(1.1, back->backgroundScaleFactor());
        EXPECT_NEAR(2.4, back->location().y, 1e-12);
    }
}

// An attribute's multi-line text is its own: a copy has one of its own, which outlives the
// attribute copied and is changed apart from it; turned back into a single line, the attribute
// keeps the text.
TEST_F(BlockReference, AMultiLineAttributesTextIsItsOwn)
{
    auto att = std::make_unique<NcDbAttribute>(NcGePoint3d(1, 2, 0), L"ДМ.101", L"name");
    EXPECT_FALSE(att->isMTextAttribute());
    ASSERT_EQ(Nc::eOk, att->convertIntoMTextAttribute());
    EXPECT_TRUE(att->isMTextAttribute());
    const std::unique_ptr<NcDbAttribute> copy(static_cast<NcDbAttribute*>(att->clone()));
    EXPECT_TRUE(copy->isMTextAttribute());
    // The original is changed after cloning, so a text shared by the two would show the new value
    // in the copy as well.
    ASSERT_EQ(Nc::eOk, att->setTextString(L"ДМ.102"));
    EXPECT_EQ(L"ДМ.102", att->textString());
    EXPECT_EQ(L"ДМ.101", copy->textString());
    // The original is destroyed before the copy's text is read, so the copy cannot be leaning on
    // it.
    att.reset();
    std::unique_ptr<NcDbMText> held(copy->getMTextAttribute());
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(L"ДМ.101", held->contents());
    // With false the call converts the other way. Afterwards there is no multi-line text to hand
    // out, and the pointer got is null.
    ASSERT_EQ(Nc::eOk, copy->convertIntoMTextAttribute(false));
    EXPECT_FALSE(copy->isMTextAttribute());
    EXPECT_EQ(nullptr, std::unique_ptr<NcDbMText>(copy->getMTextAttribute()));
    EXPECT_EQ(L"ДМ.101", copy->textString());
}

// A reference moved or turned keeps which of its scale factors carry the signs, as its file wrote
// them: mirrored in x, mirrored in y, or both negative (not the same placement written otherwise).
TEST_F(BlockReference, MovedOrTurnedKeepsItsScaleFactorsSigns)
{
    const NcDbObjectId block = addBlock(L"b");
    // About 5.434 radians. Adding 0.25 later gives about 5.684, still below 2 pi, so the expected
    // angle needs no wrapping.
    const double turn = 311.34 * M_PI / 180;
    for (const NcGeScale3d& scale : {NcGeScale3d(3256.5, -1843.5, 1), NcGeScale3d(-3256.5, 1843.5, 1),
                                     NcGeScale3d(-2, -3, 1), NcGeScale3d(2, 3, 1)}) {
        SCOPED_TRACE(std::to_string(scale.sx) + " " + std::to_string(scale.sy));
        NcDbObjectPointer<NcDbBlockReference> ref(insert(block, NcGePoint3d(5, 5, 0)), NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, ref->setScaleFactors(scale));
        ASSERT_EQ(Nc::eOk, ref->setRotation(turn));
        ref->transformBy(NcGeMatrix3d::translation(NcGeVector3d(10, -4, 0)));
        // Scales of (-2, -3) place the block just as (2, 3) turned by half a circle would. Working
        // the factors out of the final matrix alone could return either form, so the signs and the
        // angle are both checked after each transform.
        EXPECT_NEAR(scale.sx, ref->scaleFactors().sx, 1e-9);
        EXPECT_NEAR(scale.sy, ref->scaleFactors().sy, 1e-9);
        EXPECT_NEAR(turn, ref->rotation(), 1e-12);
        expectPoint(NcGePoint3d(15, 1, 0), ref->position());
        ref->transformBy(NcGeMatrix3d::rotation(0.25, NcGeVector3d::kZAxis, NcGePoint3d(0, 0, 0)));
        EXPECT_NEAR(scale.sx, ref->scaleFactors().sx, 1e-9);
        EXPECT_NEAR(scale.sy, ref->scaleFactors().sy, 1e-9);
        EXPECT_NEAR(turn + 0.25, ref->rotation(), 1e-12);
    }
}
