/*
 * Checks what the host answers about a drawing: entity names, the user coordinate system, system
 * variables, selection sets, the entity dump and picking. The tests put entities or settings into
 * the fixture's database, call the host functions and compare the answers with the ids, points or
 * texts they expect. Selection, dump and picking depend on the order in which entities were
 * appended, so the order of the append and insert calls is part of what is tested. The database
 * reached through those calls is the working one, which the coordinate system test takes away at
 * its end.
 */
#include "DrawingFixture.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

using EditorDrawing = DrawingTest;

TEST_F(EditorDrawing, EntityNamesCarryTheHandle)
{
    const NcDbObjectId id = appendToModelSpace(new NcDbPoint(NcGePoint3d(0, 0, 0)));
    ads_name name;
    ASSERT_EQ(Nc::eOk, ncdbGetAdsName(name, id));
    // The first element of a name is the entity's handle. The selection test below relies on this
    // too when it compares e[0] with the handles of its marks.
    EXPECT_EQ(id.handle(), name[0]);
    NcDbObjectId back;
    ASSERT_EQ(Nc::eOk, ncdbGetObjectId(back, name));
    EXPECT_EQ(id, back);
}

TEST_F(EditorDrawing, UcsConvertsPointsAndFollowsTheDrawing)
{
    NcGeMatrix3d m;
    // A quarter turn about Z with its origin at (100, 0, 0): the UCS X axis runs along world Y.
    // The point (1, 0, 0) therefore becomes (100, 0, 0) + 1 * (0, 1, 0) = (100, 1, 0), and
    // converting that back must give x = 1 again.
    const NcGeVector3d x = NcGeVector3d(0, 1, 0), y = NcGeVector3d(-1, 0, 0);
    m.setCoordSystem(NcGePoint3d(100, 0, 0), x, y, NcGeVector3d::kZAxis);
    ASSERT_EQ(Nc::eOk, ncedSetCurrentUCS(m));
    NcGeMatrix3d got;
    ASSERT_EQ(Nc::eOk, ncedGetCurrentUCS(got));
    EXPECT_TRUE(got.isEqualTo(m));
    ads_point in = {1, 0, 0}, out;
    ASSERT_EQ(RTNORM, ncdbUcs2Wcs(in, out, 0));
    EXPECT_NEAR(100, out[0], 1e-12);
    EXPECT_NEAR(1, out[1], 1e-12);
    ads_point back;
    ncdbWcs2Ucs(out, back, 0);
    EXPECT_NEAR(1, back[0], 1e-12);

    // The coordinate system belongs to the drawing, so with no working database both calls must
    // report failure instead of answering from the matrix set above.
    ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_NE(Nc::eOk, ncedGetCurrentUCS(got));
    EXPECT_EQ(RTERROR, ncdbUcs2Wcs(in, out, 0));
}

TEST_F(EditorDrawing, SystemVariablesAndCurrentViewport)
{
    resbuf rb{};
    ASSERT_EQ(RTNORM, ncedGetVar(L"TILEMODE", &rb));
    EXPECT_EQ(RTSHORT, rb.restype);
    EXPECT_EQ(1, rb.resval.rint);
    EXPECT_TRUE(ncedGetCurViewportObjectId().isNull());

    auto* vp = new NcDbViewport;
    vp->setCenterPoint(NcGePoint3d(100, 100, 0));
    NcDbBlockTableRecord* ps = nullptr;
    // The viewport gets its id only when it is appended to the paper space record. Both objects
    // are open for writing until closed, so they are closed before the database and the variables
    // are asked to use them.
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ps, db->paperSpaceId(), NcDb::kForWrite));
    NcDbObjectId vpId;
    ps->appendNcDbEntity(vpId, vp);
    vp->close();
    ps->close();
    db->setCurrentViewportId(vpId);
    resbuf set{};
    set.restype = RTSHORT;
    set.resval.rint = 0;
    // TILEMODE 0 leaves model space for the sheet, and CVPORT 1 then means the sheet itself. Only
    // after both does the current viewport id, null at the start, have to be the one appended
    // above. The variable is set as "cvport" and read as "CVPORT", so names must match whatever
    // their case.
    ASSERT_EQ(RTNORM, ncedSetVar(L"TILEMODE", &set));
    set.resval.rint = 1;
    ASSERT_EQ(RTNORM, ncedSetVar(L"cvport", &set));
    ncedGetVar(L"CVPORT", &rb);
    EXPECT_EQ(1, rb.resval.rint);
    EXPECT_EQ(vpId, ncedGetCurViewportObjectId());
    EXPECT_EQ(db->paperSpaceId(), db->currentSpaceId());
    EXPECT_EQ(RTERROR, ncedGetVar(L"NO_SUCH_VAR", &rb));
}

TEST_F(EditorDrawing, SelectAllByLayerInDrawingOrder)
{
    addLayer(L"VELKA_ERROR_SYNC", 1);
    std::vector<NcDbObjectId> marks;
    // The lines are drawn between the circles and are not put on the layer, so the selection has
    // to pass over every second entity and still keep the circles in order.
    for (int i = 0; i < 3; ++i) {
        auto* c = new NcDbCircle(NcGePoint3d(i, 0, 0), NcGeVector3d::kZAxis, 1);
        c->setLayer(L"VELKA_ERROR_SYNC");
        marks.push_back(appendToModelSpace(c));
        appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0)));
    }
    // Group 8 filters by layer name, given here in lower case to show that case is ignored. The
    // string is allocated, not pointed at the literal, because ncutRelRb releases it with the
    // buffer and because it is overwritten further down: "NONE" fits in the room made for 16
    // characters and the terminator.
    resbuf* filter = ncutNewRb(8);
    const wchar_t* layer = L"velka_error_sync";
    filter->resval.rstring = static_cast<wchar_t*>(std::malloc((std::wcslen(layer) + 1) * sizeof(wchar_t)));
    std::wcscpy(filter->resval.rstring, layer);
    ads_name ss;
    ASSERT_EQ(RTNORM, ncedSSGet(L"X", nullptr, nullptr, filter, ss));
    std::int32_t n = 0;
    ncedSSLength(ss, &n);
    ASSERT_EQ(3, n);
    for (std::int32_t i = 0; i < n; ++i) {
        ads_name e;
        ASSERT_EQ(RTNORM, ncedSSName(ss, i, e));
        EXPECT_EQ(marks[i].handle(), e[0]);
    }
    EXPECT_EQ(RTNORM, ncedSSFree(ss));
    // A set can be freed once; its name is no longer valid afterwards and a second call must say
    // so.
    EXPECT_EQ(RTERROR, ncedSSFree(ss));
    // A filter that matches nothing must not return RTNORM, so there is no second set to free
    // here.
    std::wcscpy(filter->resval.rstring, L"NONE");
    EXPECT_NE(RTNORM, ncedSSGet(L"X", nullptr, nullptr, filter, ss));
    ncutRelRb(filter);
}

TEST_F(EditorDrawing, DumpListsEntitiesInDrawingOrder)
{
    addLayer(L"KVZ_DM", 7);
    const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L"ДМ.1"}});
    addDynamicProperty(block, realProperty(L"Угол1", 0.5));
    auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1.0 / 3, 2, 0));
    line->setColorIndex(1);
    appendToModelSpace(line);
    insert(block, NcGePoint3d(5, 5, 0), L"KVZ_DM");
    const std::wstring dump = ncdbDumpEntities(db);
    // Reals are written with six significant digits, so 1/3 gives 0.333333. Colour 256 means by
    // layer. The attribute and the dynamic property are indented beneath their insert, and the
    // attribute's place is in drawing coordinates: (6.5, 6.5) is the insertion point (5, 5) plus
    // 1.5 each way.
    EXPECT_EQ(L"LINE layer=0 color=1 (0,0,0)-(0.333333,2,0)\n"
              L"INSERT layer=KVZ_DM color=256 block=dm_def at=(5,5,0) rot=0 scale=1\n"
              L"  ATTRIB layer=0 color=256 tag=name \"ДМ.1\" at=(6.5,6.5,0) h=0.5 rot=0 hmode=0 vmode=0\n"
              L"  Угол1=0.5\n",
              dump);
}

// A pick takes the entity nearest to the point within the aperture, whatever the order the marks
// were drawn in: an aperture wide enough to reach the neighbours (a drawing zoomed out to far
// marks) never gives a neighbour drawn later. Equally near ones give the one drawn on top.
TEST_F(EditorDrawing, PickTakesTheNearestEntityWithinTheAperture)
{
    const NcDbObjectId mark = addBlock(L"MARK", {{L"NAME", L"ДМ.100"}});
    struct Case {
        const char* order;
        bool descending;
        double x, y, tolerance;
        double expectedX;   // the mark picked; NAN for none
    };
    // Marks stand every 10 units from 1000 to 1110. From 1047 the mark at 1050 is 3 away and the
    // one at 1040 is 7 away, so 1050 wins though an aperture of 40 reaches both. From 1200 the
    // insertion point at 1110 is 90 away, within 100.
    const Case cases[] = {
        {"ascending, on a mark", false, 1040, 0, 40, 1040},
        {"descending, on a mark", true, 1040, 0, 40, 1040},
        {"descending, beside a mark", true, 1043, 0.5, 40, 1040},
        {"ascending, nearer the next", false, 1047, 0, 40, 1050},
        {"ascending, within the aperture only", false, 1200, 0, 100, 1110},
        {"descending, outside every aperture", true, 1300, 500, 40, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Marks left from the case before would change both the distances and the draw order, so
        // every case starts from an empty model space.
        for (const NcDbObjectId& id : modelSpaceIds()) {
            NcDbObjectPointer<NcDbEntity> e(id, NcDb::kForWrite);
            e->erase();
        }
        std::vector<double> xs;
        for (double x = 1000; x <= 1110; x += 10)
            xs.push_back(x);
        // Reversing changes only which mark is drawn later; the places stay the same, so the
        // expected mark must not depend on it.
        if (c.descending)
            std::reverse(xs.begin(), xs.end());
        for (double x : xs)
            insert(mark, NcGePoint3d(x, 0, 0));
        // These two stretch the drawing far beyond the row of marks but lie outside the aperture
        // of every case.
        insert(mark, NcGePoint3d(5000, 5000, 0));
        insert(mark, NcGePoint3d(-3000, 0, 0));
        const NcDbObjectId picked = ncedFindEntityAt(NcGePoint3d(c.x, c.y, 0), c.tolerance);
        // NAN compares unequal even to itself, so it needs its own test, and the null id must not
        // go on to be opened below.
        if (std::isnan(c.expectedX)) {
            EXPECT_TRUE(picked.isNull());
            continue;
        }
        NcDbObjectPointer<NcDbBlockReference> ref(picked, NcDb::kForRead);
        ASSERT_TRUE(ref);
        EXPECT_EQ(c.expectedX, ref->position().x);
    }

    // Two marks at one point: the one drawn on top, also after the draw order changed.
    for (const NcDbObjectId& id : modelSpaceIds()) {
        NcDbObjectPointer<NcDbEntity> e(id, NcDb::kForWrite);
        e->erase();
    }
    const NcDbObjectId first = insert(mark, NcGePoint3d(0, 0, 0));
    const NcDbObjectId second = insert(mark, NcGePoint3d(0, 0, 0));
    // Both marks are equally far from the point, so draw order alone decides and the later one
    // wins.
    EXPECT_EQ(second, ncedFindEntityAt(NcGePoint3d(0.2, 0, 0), 1));
    {
        // The last argument creates the draw order table if the space has none yet, which is why
        // the record is open for writing. The braces close the record before the next pick.
        NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* order = nullptr;
        ASSERT_EQ(Nc::eOk, ms->getSortentsTable(order, NcDb::kForWrite, true));
        NcDbObjectIdArray top;
        top.append(first);
        ASSERT_EQ(Nc::eOk, order->moveToTop(top));
        order->close();
    }
    EXPECT_EQ(first, ncedFindEntityAt(NcGePoint3d(0.2, 0, 0), 1));
    // A line drawn under a mark, nearer the point than the mark's circle: the line.
    const NcDbObjectId line = appendToModelSpace(new NcDbLine(NcGePoint3d(-5, 3, 0), NcGePoint3d(5, 3, 0)));
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* order = nullptr;
        ASSERT_EQ(Nc::eOk, ms->getSortentsTable(order, NcDb::kForWrite, true));
        NcDbObjectIdArray bottom;
        bottom.append(line);
        ASSERT_EQ(Nc::eOk, order->moveToBottom(bottom));
        order->close();
    }
    // The line at y = 3 is 0.2 from the point. It wins from beneath both marks because draw order
    // counts only between equal distances.
    EXPECT_EQ(line, ncedFindEntityAt(NcGePoint3d(-3, 2.8, 0), 4));
}
