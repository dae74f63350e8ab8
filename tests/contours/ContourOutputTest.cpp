// Writing iso-lines, outlines and band hatches into a drawing, checked through the drawing's dump.

#include "contours/ContourOutput.h"

#include "nrxdbgate/NrxDbGate.h"

#include <gtest/gtest.h>

namespace {

// Drives the contour writers against a newly created document and compares what they drew with a
// text dump of its database, so geometry, colour, draw order and groups can be checked as plain
// strings. The fixture supplies two layers, one of them locked, and a fixed clock. Each test
// builds its point arrays with this helper and passes them to the writers, which are not handed a
// database. The dump refers to entities by number, so the order of the drawing calls matters to
// the expected text.
NcGePoint3dArray line(std::initializer_list<NcGePoint3d> list)
{
    NcGePoint3dArray a;
    for (const auto& p : list)
        a.append(p);
    return a;
}

class ContourOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ncDocManagerPtr()->executeInApplicationContext(
            [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
        // Read only after the call above, which has to have made the new document current by then.
        doc = ncDocManagerPtr()->curDocument();
        ASSERT_NE(nullptr, doc);
        db = doc->database();
        // The writers get no database argument, so the dump shows their output only if the working
        // database is this document's.
        ASSERT_EQ(db, ncdbHostApplicationServices()->workingDatabase());
        for (const wchar_t* name : {L"ISO", L"BANDS"}) {
            NcDbLayerTable* layers = nullptr;
            db->getLayerTable(layers, NcDb::kForWrite);
            auto* layer = new NcDbLayerTableRecord;
            layer->setName(name);
            layer->setIsLocked(std::wstring(name) == L"BANDS");
            layers->add(layer);
            layer->close();
            layers->close();
        }
        ncDocManagerPtr()->clearSentStrings();
        // Group names depend on the time; a constant clock makes them predictable and forces two
        // outputs into the same second.
        ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
    }
    void TearDown() override
    {
        // The clock is set through a static call and would otherwise outlast this test.
        ncdbGroupNames::setClock({});
        ncDocManagerPtr()->closeDocument(doc);
    }
    QString dump() const { return QString::fromStdWString(ncdbDumpEntities(db)); }
    bool locked(const wchar_t* name) const
    {
        NcDbLayerTable* layers = nullptr;
        db->getLayerTable(layers, NcDb::kForRead);
        NcDbObjectId id;
        layers->getAt(name, id);
        layers->close();
        NcDbObjectPointer<NcDbLayerTableRecord> layer(id, NcDb::kForRead);
        return layer->isLocked();
    }

    NcApDocument* doc = nullptr;
    NcDbDatabase* db = nullptr;
};

TEST_F(ContourOutput, LinesAreDrawnFromTheirLastPointWithTheirLevelAsElevation)
{
    const NcDbObjectIdArray ids = drawContourPolylines(QStringLiteral("ISO"), {line({{0, 0, 2.5}, {10, 0, 2.5}})});
    EXPECT_EQ(1, ids.length());
    EXPECT_EQ(QStringLiteral("LWPOLYLINE layer=ISO color=256 closed=0 elev=2.5 (10,0) (0,0)\n"), dump());
    // A layer that does not exist gives an empty id list.
    EXPECT_TRUE(drawContourPolylines(QStringLiteral("GONE"), {line({{0, 0, 1}, {1, 0, 1}})}).isEmpty());
}

TEST_F(ContourOutput, BandsBecomeGroupedHatchesBeneathEverythingElse)
{
    // Drawn first, so this line is entity 1 and the hatches become 2 and 3; the expected order 2 3
    // 1 puts them beneath it.
    drawContourPolylines(QStringLiteral("ISO"), {line({{0, 0, 1}, {10, 0, 1}})});
    ContourSet set({}, line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    set.setLevels({-1, 0, 1, 2});
    const NcGePoint3dArray big = line({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {20, 20, 0}, {0, 0, 0}});
    const NcGePoint3dArray small = line({{30, 30, 0}, {31, 30, 0}, {31, 31, 0}, {30, 30, 0}});
    // One group per level, matched by index: the empty ones for -1 and 2 give no hatch. The third
    // has z = 5 but takes the colour for level 1.
    const std::vector<std::vector<NcGePoint3dArray>> groups{{}, {big, small}, {line({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}})}, {}};
    LevelMap palette;
    palette.setEntries({{-1, 0, LevelMap::rgb(1, 1, 1)}, {0, 1, LevelMap::rgb(10, 20, 30)}, {1, 1.5, LevelMap::rgb(7, 7, 7)}});
    ASSERT_TRUE(locked(L"BANDS"));
    const NcDbObjectIdArray ids = drawBandHatches(set, groups, QStringLiteral("BANDS"), palette);
    ASSERT_EQ(2, ids.length());
    EXPECT_FALSE(locked(L"BANDS"));   // unlocked and left so
    const QString d = dump();
    // The band of level 0 takes the colour of [0, 1), the band of level 1 the one of [1, 1.5); the
    // repeated point of the first outline and the closing point of each are left out of its loop (a
    // loop closes by itself).
    EXPECT_TRUE(d.contains(QStringLiteral("HATCH layer=BANDS color=%1 rgb=0a141e pattern=SOLID style=0 elev=0 loops=2\n"
                                          "  loop type=1 (0,0) (20,0) (20,20)\n"
                                          "  loop type=0 (30,30) (31,30) (31,31)\n")
                               .arg(NcCmColor::nearestIndex(0x0a141e))))
        << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("rgb=070707 pattern=SOLID"))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("DRAWORDER 2 3 1\n"))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("GROUP VELKA_HATCH_s44we8: 2 3\n"))) << d.toStdString();
    EXPECT_EQ((std::vector<std::wstring>{L"_regen\n"}), ncDocManagerPtr()->sentStrings());

    // A second output in the same second keeps its own group; a band outside the palette is white.
    LevelMap narrow;
    // Covers level 0 but not level 1, so only the second hatch falls back to white.
    narrow.setEntries({{0, 0.5, LevelMap::rgb(10, 20, 30)}});
    drawBandHatches(set, groups, QStringLiteral("BANDS"), narrow);
    const QString again = dump();
    EXPECT_TRUE(again.contains(QStringLiteral("GROUP VELKA_HATCH_s44we8_2: 4 5\n"))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("rgb=ffffff pattern=SOLID"))) << again.toStdString();
    EXPECT_TRUE(drawBandHatches(set, groups, QStringLiteral("GONE"), palette).isEmpty());
    // One regen for each of the two successful outputs; the call with the missing layer sends
    // none.
    EXPECT_EQ(2u, ncDocManagerPtr()->sentStrings().size());
}

} // namespace
