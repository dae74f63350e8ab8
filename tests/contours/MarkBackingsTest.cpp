// The element blocks on a map stay readable over any band: whatever the band's colour, the colour
// drawn right beneath a mark is far from the mark's own.

#include "contours/ContourOutput.h"
#include "contours/MarkBackings.h"
#include "core/PointInPolygon.h"
#include "elements/ElementKinds.h"
#include "support/ElementDrawing.h"
#include "support/MapHatches.h"

#include "nrxdbgate/NrxDbGate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

NcGePoint3dArray square(double x0, double y0, double x1, double y1)
{
    NcGePoint3dArray a;
    for (const NcGePoint3d& p : {NcGePoint3d(x0, y0, 0), NcGePoint3d(x1, y0, 0), NcGePoint3d(x1, y1, 0),
                                 NcGePoint3d(x0, y1, 0)})
        a.append(p);
    return a;
}

} // namespace

TEST(MarkBackings, NoMarkIsDrawnInAColourNearTheColourBeneathIt)
{
    WorkingDrawing drawing;
    NcDbDatabase* db = drawing.db();
    const QString blockName = kindBlockDefName(0);
    const NcDbObjectId def = addKindBlockDef(db, 0, blockName);
    {
        // The mark's symbol: a circle of radius 1 round its insertion point.
        NcDbObjectPointer<NcDbBlockTableRecord> record(def, NcDb::kForWrite);
        NcDbObjectId circle;
        auto* c = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), 1);
        record->appendNcDbEntity(circle, c);
        c->close();
    }
    {
        NcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db->getLayerTable(layers, NcDb::kForWrite), Nc::eOk);
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(L"BANDS");
        layers->add(layer);
        layer->close();
        layers->close();
    }
    // Blue and yellow marks on a blue band and on a yellow one, and a blue mark off the map.
    const struct {
        double x, y;
        int colorIndex;
    } marks[] = {{5, 5, 5}, {7, 3, 2}, {15, 5, 5}, {17, 3, 2}, {40, 40, 5}};
    std::vector<NcDbObjectId> refs;
    for (const auto& m : marks) {
        refs.push_back(addReference(db, blockName, NcGePoint3d(m.x, m.y, 0)));
        NcDbObjectPointer<NcDbBlockReference> ref(refs.back(), NcDb::kForWrite);
        ref->setColorIndex(m.colorIndex);
    }

    ContourSet set({}, square(0, 0, 20, 10));
    set.setLevels({0, 1, 2});
    LevelMap palette;
    palette.setEntries({{0, 1, LevelMap::rgb(0, 0, 255)}, {1, 2, LevelMap::rgb(255, 255, 0)}});
    const NcDbObjectIdArray bands = drawBandHatches(set, {{square(0, 0, 10, 10)}, {square(10, 0, 20, 10)}},
                                                    QStringLiteral("BANDS"), palette);
    ASSERT_EQ(bands.length(), 2);

    NcDbObjectIdArray order;
    {
        NcDbObjectPointer<NcDbBlockTableRecord> model(db->modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* sortents = nullptr;
        ASSERT_EQ(model->getSortentsTable(sortents, NcDb::kForRead, true), Nc::eOk);
        sortents->getFullDrawOrder(order);
        sortents->close();
    }
    int backed = 0;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(i);
        NcDbObjectPointer<NcDbBlockReference> ref(refs[i], NcDb::kForRead);
        const std::uint32_t mark = ref->color().rgb();
        // The colour drawn right beneath the mark: the last hatch before it in draw order holding it.
        std::int64_t beneath = -1;
        bool hatchAboveMark = false;
        bool reached = false;
        for (const NcDbObjectId& id : order) {
            if (id == refs[i]) {
                reached = true;
                continue;
            }
            NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
            if (!h || !hatchCovers(id, marks[i].x, marks[i].y))
                continue;
            if (reached)
                hatchAboveMark = true;
            else
                beneath = h->color().rgb();
        }
        EXPECT_FALSE(hatchAboveMark);
        if (beneath < 0) {
            EXPECT_EQ(i, refs.size() - 1) << "only the mark off the map has nothing beneath it";
            continue;
        }
        ++backed;
        EXPECT_GE(std::fabs(colorLuminance(mark) - colorLuminance(std::uint32_t(beneath))), 0.5)
            << std::hex << mark << " over " << beneath;
    }
    EXPECT_EQ(backed, 4);
    EXPECT_EQ(backingColorFor(0x0000FF), 0xFFFFFFu);
    EXPECT_EQ(backingColorFor(0xFFFF00), 0x000000u);
}

// A map of many bands' loops backs exactly the marks that lie on a band (inside an odd number of one
// band's loops, or within the stored precision of a loop): a plate with a hundred holes, an island in
// each, and marks in the islands, in the holes, on the holes' edges, on the plate, at its far corner
// and just beyond it.
TEST(MarkBackings, OnManyLoopsEveryMarkOnABandIsBackedAndNoOther)
{
    WorkingDrawing drawing;
    NcDbDatabase* db = drawing.db();
    const QString blockName = kindBlockDefName(0);
    const NcDbObjectId def = addKindBlockDef(db, 0, blockName);
    {
        NcDbObjectPointer<NcDbBlockTableRecord> record(def, NcDb::kForWrite);
        NcDbObjectId circle;
        auto* c = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), 0.2);
        record->appendNcDbEntity(circle, c);
        c->close();
    }
    {
        NcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db->getLayerTable(layers, NcDb::kForWrite), Nc::eOk);
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(L"BANDS");
        layers->add(layer);
        layer->close();
        layers->close();
    }
    std::vector<std::vector<NcGePoint3dArray>> bands(2);
    bands[0].push_back(square(0, 0, 100, 100));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            bands[0].push_back(square(10 * i + 2, 10 * j + 2, 10 * i + 8, 10 * j + 8));
            bands[1].push_back(square(10 * i + 4, 10 * j + 4, 10 * i + 6, 10 * j + 6));
        }
    const auto onBand = [&](const NcGePoint3d& p) {
        for (const auto& band : bands) {
            int inside = 0;
            for (const NcGePoint3dArray& loop : band)
                inside += isPointInPolygon(p, loop) ? 1 : 0;
            if (inside % 2 == 1)
                return true;
        }
        return false;
    };
    std::vector<NcGePoint3d> marks;
    for (int i = 0; i < 10; i += 3)
        for (int j = 0; j < 10; j += 3)
            for (const NcGePoint3d& p : {NcGePoint3d(10 * i + 5, 10 * j + 5, 0), NcGePoint3d(10 * i + 3, 10 * j + 3, 0),
                                         NcGePoint3d(10 * i + 2, 10 * j + 5, 0), NcGePoint3d(10 * i + 4, 10 * j + 5, 0),
                                         NcGePoint3d(10 * i + 9, 10 * j + 9, 0)})
                marks.push_back(p);
    for (const NcGePoint3d& p : {NcGePoint3d(100, 100, 0), NcGePoint3d(0, 0, 0), NcGePoint3d(100 + 1e-4, 50, 0),
                                 NcGePoint3d(50, -1e-4, 0), NcGePoint3d(100.01, 50, 0), NcGePoint3d(150, 150, 0),
                                 NcGePoint3d(-3, 50, 0)})
        marks.push_back(p);
    std::vector<NcGePoint3d> expected;
    for (const NcGePoint3d& p : marks) {
        addReference(db, blockName, p, false);
        if (onBand(p))
            expected.push_back(p);
    }
    ASSERT_GT(expected.size(), 20u);
    ASSERT_LT(expected.size(), marks.size() - 20);

    const NcDbObjectIdArray backings = drawMarkBackings(bands, QStringLiteral("BANDS"));
    // The backings follow the marks' order: the k-th lies under the k-th mark on a band.
    ASSERT_EQ(backings.length(), int(expected.size()));
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(hatchCovers(backings[int(k)], expected[k].x, expected[k].y)) << expected[k].x << ' ' << expected[k].y;
}
