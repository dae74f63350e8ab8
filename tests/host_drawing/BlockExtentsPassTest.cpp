// The extents of a whole drawing measure each block's entities once for all its references: the
// box found must be the one each reference finds on its own, however the references are placed,
// and a block changed between two measurements is measured again.

#include "DrawingFixture.h"

#include "cadhost/DrawingRenderer.h"

#include <cmath>

namespace {

// The union of the references' own boxes, each measured alone.
NcDbExtents measuredOneByOne(const std::vector<NcDbObjectId>& ids)
{
    NcDbExtents all;
    for (const NcDbObjectId& id : ids) {
        NcDbEntity* e = nullptr;
        EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(e, id, NcDb::kForRead));
        NcDbExtents part;
        if (e->getGeomExtents(part) == Nc::eOk)
            all.addExt(part);
        e->close();
    }
    return all;
}

void expectSameBox(const NcDbExtents& a, const NcDbExtents& b)
{
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(a.minPoint().x, b.minPoint().x);
    EXPECT_EQ(a.minPoint().y, b.minPoint().y);
    EXPECT_EQ(a.maxPoint().x, b.maxPoint().x);
    EXPECT_EQ(a.maxPoint().y, b.maxPoint().y);
}

// A light polyline through the vertices (each with the bulge of the segment after it) added to the block.
void addOutline(NcDbObjectId block, const std::vector<std::pair<NcGePoint2d, double>>& vertices)
{
    NcDbBlockTableRecord* btr = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, block, NcDb::kForWrite));
    auto* outline = new NcDbPolyline;
    for (unsigned i = 0; i < vertices.size(); ++i)
        outline->addVertexAt(i, vertices[i].first, vertices[i].second);
    btr->appendNcDbEntity(outline);
    outline->close();
    btr->close();
}

} // namespace

TEST_F(DrawingTest, DrawingExtentsAreThoseOfEachReferenceMeasuredAlone)
{
    // A mark with a bulged outline and an attribute, and a block that inserts the mark.
    const NcDbObjectId mark = addBlock(L"MARK", {{L"NAME", L"ДМ.1"}});
    addOutline(mark, {{NcGePoint2d(-2, 0), 1.0}, {NcGePoint2d(2, 0), 0.5}, {NcGePoint2d(2, 3), 0}});
    const NcDbObjectId group = addBlock(L"GROUP");
    {
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, group, NcDb::kForWrite));
        auto* inner = new NcDbBlockReference(NcGePoint3d(5, 5, 0), mark);
        inner->setRotation(0.3);
        btr->appendNcDbEntity(inner);
        inner->close();
        btr->close();
    }
    // Placed, turned and scaled differently each: rotations off the axes widen the boxes.
    for (int i = 0; i < 40; ++i) {
        const NcDbObjectId id = insert(i % 4 == 3 ? group : mark, NcGePoint3d(i * 7.5 - 100, std::sin(i) * 50, 0));
        NcDbBlockReference* ref = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ref, id, NcDb::kForWrite));
        ref->setRotation(i * 0.37);
        ref->setScaleFactors(NcGeScale3d(1 + i % 3, i % 5 == 0 ? -1.5 : 1.5, 1));
        ref->close();
    }
    expectSameBox(DrawingRenderer(db).extents(), measuredOneByOne(modelSpaceIds()));

    // The mark grows between two measurements: the second sees it.
    const NcDbExtents before = DrawingRenderer(db).extents();
    {
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, mark, NcDb::kForWrite));
        auto* far = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(0, 400, 0));
        btr->appendNcDbEntity(far);
        far->close();
        btr->close();
    }
    const NcDbExtents after = DrawingRenderer(db).extents();
    expectSameBox(after, measuredOneByOne(modelSpaceIds()));
    EXPECT_GT(after.maxPoint().y - after.minPoint().y, before.maxPoint().y - before.minPoint().y + 300);
}

TEST_F(DrawingTest, ReferencesOnlyMovedHaveTheBoxesOfTheirPartsMovedToTheLastBit)
{
    // A mark of several parts (a circle, a line, a bulged outline) and a label, placed unturned
    // and unscaled where sums round: far from the origin, below it, at fractions.
    const NcDbObjectId mark = addBlock(L"MARK", {{L"NAME", L"ДМ.1"}});
    addOutline(mark, {{NcGePoint2d(-2.1, 0.3), 0.7}, {NcGePoint2d(1.9, -0.2), 0}});
    const NcGePoint3d places[] = {{0, 0, 0}, {0.1, 0.2, 0}, {-0.3, -7.7, 0}, {12345678.9, 7654321.3, 0},
                                  {-98765.4321, 0.000123, 0}, {1e-9, -1e9 / 3, 0}};
    std::vector<NcDbObjectId> refs;
    for (const NcGePoint3d& at : places)
        refs.push_back(insert(mark, at));

    // Each part's box with its corners moved one by one, as a point is moved.
    NcDbExtents expectedAll;
    for (const NcDbObjectId& id : refs) {
        NcDbBlockReference* ref = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ref, id, NcDb::kForRead));
        const NcGeMatrix3d moved = NcGeMatrix3d::translation(ref->position().asVector());
        NcDbExtents expected;
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, mark, NcDb::kForRead));
        for (const NcDbObjectId& partId : btr->entityIds()) {
            NcDbEntity* part = nullptr;
            ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(part, partId, NcDb::kForRead));
            NcDbExtents box;
            if (!NcDbAttributeDefinition::cast(part) && part->getGeomExtents(box) == Nc::eOk)
                for (int i = 0; i < 8; ++i) {
                    const NcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
                    expected.addPoint(moved * NcGePoint3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y,
                                                          i & 4 ? hi.z : lo.z));
                }
            part->close();
        }
        btr->close();
        for (const NcDbObjectId& attId : ref->attributeIds()) {
            NcDbAttribute* att = nullptr;
            ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(att, attId, NcDb::kForRead));
            NcDbExtents box;
            ASSERT_EQ(Nc::eOk, att->getGeomExtents(box));
            expected.addExt(box);
            att->close();
        }
        NcDbExtents found;
        ASSERT_EQ(Nc::eOk, ref->getGeomExtents(found));
        ref->close();
        expectSameBox(found, expected);
        expectSameBox(measuredOneByOne({id}), expected);
        expectedAll.addExt(expected);
    }
    expectSameBox(DrawingRenderer(db).extents(), expectedAll);
}
