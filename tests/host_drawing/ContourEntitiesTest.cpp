// Hatches, groups, draw orders and tables: their behaviour, their dump lines, and their way through
// DXF files (read back here and opened by LibreCAD).

#include "DrawingFixture.h"
#include "cadhost/DrawingRenderer.h"
#include "support/OutsideProgramWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Builds the drawings these tests share. The helpers addHatch and addTable each append one entity
// and return its id, buildAll joins them with a line, a group and a draw order, and roundTrip
// turns a saved and reread drawing into text for comparison.
class ContourEntities : public DrawingTest {
protected:
    void TearDown() override
    {
        // The clock and the random source are set through static calls and so outlive the test's
        // database. Empty functions take the test's lambdas away; otherwise a later test would get
        // names from the fixed second.
        ncdbGroupNames::setClock({});
        ncdbGroupNames::setRandom({});
        DrawingTest::TearDown();
    }

    // Each inner vector is one loop with straight sides, since every vertex gets a bulge of 0. The
    // first loop is marked external and the later ones default, so the outer boundary must come
    // first in the list.
    NcDbObjectId addHatch(std::vector<std::vector<NcGePoint2d>> loops, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          const wchar_t* layer = L"0")
    {
        auto* h = new NcDbHatch;
        h->setNormal(NcGeVector3d::kZAxis);
        h->setElevation(0);
        h->setAssociative(false);
        h->setPattern(NcDbHatch::kPreDefined, L"SOLID");
        h->setHatchStyle(NcDbHatch::kNormal);
        bool first = true;
        for (const auto& loop : loops) {
            NcGePoint2dArray vertices;
            NcGeDoubleArray bulges;
            for (const auto& p : loop) {
                vertices.append(p);
                bulges.append(0);
            }
            EXPECT_EQ(Nc::eOk, h->appendLoop(first ? NcDbHatch::kExternal : NcDbHatch::kDefault, vertices, bulges));
            first = false;
        }
        // Evaluated once all loops are in, as a hatch without loops is refused here.
        EXPECT_EQ(Nc::eOk, h->evaluateHatch());
        h->setLayer(layer);
        NcCmColor c;
        c.setRGB(r, g, b);
        h->setColor(c);
        return appendToModelSpace(h);
    }

    // A legend-like table: 4 rows by 3 columns, title merged, a filled cell and a degree sign.
    NcDbObjectId addTable(const NcGePoint3d& at)
    {
        // The size is set before anything that names a row or column. The columns are then 15, 20
        // and 15 wide, 50 together, and the rows 10, 10, 10 and 12 high, 42 together; the corner
        // checks in the table test rest on these sums.
        auto* t = new NcDbTable;
        t->setPosition(at);
        t->setSize(4, 3);
        t->setColumnWidth(15);
        t->setColumnWidth(1, 20);
        t->setRowHeight(10);
        t->setRowHeight(3, 12);
        t->setTextHeight(2.0, NcDbTable::kAllRowTypes);
        t->setAlignment(NcDbTable::kMiddleCenter, NcDbTable::kAllRowTypes);
        // Settings for a single cell follow those for all row types, as exceptions to them.
        t->setAlignment(2, 0, NcDbTable::kMiddleLeft);
        t->setTextHeight(3, 2, 1.5);
        // The arguments are first row, last row, first column, last column: row 0 over columns 0
        // to 2.
        EXPECT_EQ(Nc::eOk, t->mergeCells(0, 0, 0, 2));
        t->setTextString(0, 0, L"Температура, %%dС");
        t->setTextString(1, 0, L"Номер");
        t->setTextString(2, 1, L"+0.5");
        NcCmColor c;
        c.setRGB(130, 100, 180);
        t->setBackgroundColor(2, 2, c);
        t->recomputeTableBlock(true);
        return appendToModelSpace(t);
    }

    // Saves the drawing, reads it into a separate database and returns that one's dump. On a
    // failed read it returns a word that no expected dump equals, so the caller's comparison
    // fails, and the reader's message is passed out when asked for.
    std::wstring roundTrip(const QTemporaryDir& dir, const char* name, std::wstring* error = nullptr)
    {
        const std::wstring path = QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdWString();
        EXPECT_EQ(Nc::eOk, db->saveAs(path.c_str()));
        NcDbDatabase read(false, true);
        const Nc::ErrorStatus es = read.readDwgFile(path.c_str());
        if (error)
            *error = read.lastFileError();
        return es == Nc::eOk ? ncdbDumpEntities(&read) : std::wstring(L"unreadable");
    }

    // A drawing with a hatch of two loops, a second hatch, a table, a line, a group and a draw order.
    void buildAll()
    {
        addLayer(L"HATCHES", 3);
        line = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(50, 50, 0)));
        hatchA = addHatch({{{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {{5, 5}, {10, 5}, {10, 10}}}, 130, 100, 180, L"HATCHES");
        hatchB = addHatch({{{20, 20}, {60, 20}, {60, 45}}}, 255, 255, 255, L"HATCHES");
        table = addTable(NcGePoint3d(100, 200, 0));
        NcDbObjectIdArray ids;
        ids.append(hatchA);
        ids.append(hatchB);
        // A fixed second makes the group's name predictable, VELKA_HATCH_s44we8, which the dump
        // test looks for.
        ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
        ASSERT_EQ(Nc::eOk, ncdbAddNamedGroup(db, L"VELKA_HATCH_", false, ids, &groupName));
        NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* order = nullptr;
        // The last argument asks for the table to be created when the block has none, and the
        // block is open for writing for that. The table comes back as a plain pointer, so it is
        // closed by hand.
        ASSERT_EQ(Nc::eOk, ms->getSortentsTable(order, NcDb::kForWrite, true));
        ASSERT_EQ(Nc::eOk, order->moveToBottom(ids));
        order->close();
    }

    // Filled in by buildAll; the ids are null and the name empty in tests that do not call it.
    NcDbObjectId line, hatchA, hatchB, table;
    std::wstring groupName;
};

// A predefined pattern is a solid fill when its name, before any comma and without the spaces
// around it, is SOLID in any case.
TEST(HatchPattern, SolidFillByName)
{
    const struct {
        NcDbHatch::HatchPatternType type;
        const wchar_t* name;
        bool solid;
    } cases[] = {
        {NcDbHatch::kPreDefined, L"SOLID", true},
        {NcDbHatch::kPreDefined, L"solid", true},
        {NcDbHatch::kPreDefined, L" \tSoLiD\t ", true},
        {NcDbHatch::kPreDefined, L"SOLID,_O", true},
        {NcDbHatch::kPreDefined, L"\u00a0SOLID", true},
        {NcDbHatch::kPreDefined, L"SOLIDS", false},
        {NcDbHatch::kPreDefined, L"SOL", false},
        {NcDbHatch::kPreDefined, L"ANSI31", false},
        {NcDbHatch::kPreDefined, L",SOLID", false},
        {NcDbHatch::kPreDefined, L"\u0421OLID", false},
        {NcDbHatch::kUserDefined, L"SOLID", false},
        {NcDbHatch::kCustomDefined, L"SOLID", false},
    };
    for (const auto& c : cases) {
        NcDbHatch h;
        ASSERT_EQ(Nc::eOk, h.setPattern(c.type, c.name));
        EXPECT_EQ(c.solid, h.isSolidFill()) << QString::fromWCharArray(c.name).toStdString() << " type " << int(c.type);
    }
}

TEST_F(ContourEntities, HatchKeepsItsLoopsSettingsAndTrueColour)
{
    // The point (10, 0) is given twice on purpose: the loop must come back with four vertices, not
    // cleaned to three.
    const NcDbObjectId id = addHatch({{{0, 0}, {10, 0}, {10, 0}, {10, 5}}, {{2, 2}, {3, 2}, {3, 3}}}, 170, 170, 220);
    NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
    ASSERT_TRUE(h);
    EXPECT_EQ(2, h->numLoops());
    EXPECT_TRUE(h->isSolidFill());
    EXPECT_FALSE(h->associative());
    int type = -1;
    NcGePoint2dArray v;
    NcGeDoubleArray b;
    ASSERT_EQ(Nc::eOk, h->getLoopAt(0, type, v, b));
    EXPECT_EQ(NcDbHatch::kExternal, type);
    EXPECT_EQ(4, v.length());   // the hatch keeps what it was given
    ASSERT_EQ(Nc::eOk, h->getLoopAt(1, type, v, b));
    EXPECT_EQ(NcDbHatch::kDefault, type);
    // 170 is AA and 220 is DC in hexadecimal, so the true colour packs to AAAADC with red highest.
    EXPECT_EQ(0xAAAADCu, h->color().rgb());
    EXPECT_EQ(Nc::eInvalidIndex, h->getLoopAt(2, type, v, b));
    NcGePoint2dArray one;
    one.append(NcGePoint2d(0, 0));
    auto* lonely = new NcDbHatch;
    // A single vertex without bulges makes no loop. The refused call leaves the hatch with no
    // loops, so evaluating it is refused as well, and it never entered a database, so it is
    // deleted here.
    EXPECT_EQ(Nc::eInvalidInput, lonely->appendLoop(NcDbHatch::kExternal, one, NcGeDoubleArray()));
    EXPECT_EQ(Nc::eInvalidInput, lonely->evaluateHatch());
    delete lonely;
}

TEST_F(ContourEntities, GroupDictionaryRefusesADuplicateKeyAndKeepsTheOldGroup)
{
    // A new drawing has no group dictionary; opening it for writing below is what brings it into
    // being.
    EXPECT_TRUE(db->groupDictionaryId().isNull());
    const NcDbObjectId a = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 0, 0)));
    const NcDbObjectId b = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 1, 0), NcGePoint3d(1, 1, 0)));
    NcDbDictionary* dict = nullptr;
    ASSERT_EQ(Nc::eOk, db->getGroupDictionary(dict, NcDb::kForWrite));
    auto* first = new NcDbGroup;
    NcDbObjectId firstId;
    // The group is entered in the dictionary first, which gives it its id, and filled afterwards.
    // The lines go in as b then a, against their order of creation, so that the check at the end
    // can tell the group's own order from the drawing's.
    ASSERT_EQ(Nc::eOk, dict->setAt(L"VELKA_HATCH_s3x1c0", first, firstId));
    first->append(b);
    first->append(a);
    // A member already in the group is refused and the list stays as it was, with two ids.
    EXPECT_EQ(Nc::eAlreadyInDb, first->append(a));
    first->close();
    auto* second = new NcDbGroup;
    NcDbObjectId secondId;
    EXPECT_EQ(Nc::eDuplicateKey, dict->setAt(L"VELKA_HATCH_s3x1c0", second, secondId));
    EXPECT_TRUE(second->isNewObject());   // still the caller's
    delete second;
    // Keys are found whatever their case, and the refused second group has left one entry.
    EXPECT_TRUE(dict->has(L"velka_hatch_s3x1c0"));
    EXPECT_EQ(1, dict->numEntries());
    dict->close();

    ASSERT_EQ(Nc::eOk, db->getGroupDictionary(dict, NcDb::kForRead));
    std::unique_ptr<NcDbDictionaryIterator> it(dict->newIterator());
    ASSERT_FALSE(it->done());
    EXPECT_EQ(L"VELKA_HATCH_s3x1c0", it->name());
    EXPECT_EQ(firstId, it->objectId());
    EXPECT_FALSE(it->next());
    dict->close();
    NcDbObjectPointer<NcDbGroup> g(firstId, NcDb::kForRead);
    ASSERT_TRUE(g);
    EXPECT_EQ((std::vector<NcDbObjectId>{b, a}), g->ids());
    EXPECT_EQ(L"VELKA_HATCH_s3x1c0", g->name());
}

TEST_F(ContourEntities, GroupNamesUseBase36TimeAndAvoidAClashWithinOneSecond)
{
    // 35 is the last value with one digit, z, and 36 the first with two. The last pair is the
    // fixed clock value used for the names below.
    const std::pair<std::uint64_t, const wchar_t*> digits[] = {{0, L"0"}, {35, L"z"}, {36, L"10"}, {1700000000, L"s44we8"}};
    for (const auto& [value, text] : digits)
        EXPECT_EQ(text, ncdbGroupNames::base36(value)) << value;
    ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
    ncdbGroupNames::setRandom([] { return std::uint32_t(2147483647); });
    std::wstring names[3];
    // With the clock standing still all three names would be the same, so the second and third get
    // _2 and _3. The groups are empty, which does not stop them from being added.
    for (auto& name : names)
        ASSERT_EQ(Nc::eOk, ncdbAddNamedGroup(db, L"VELKA_HATCH_", false, NcDbObjectIdArray(), &name));
    EXPECT_EQ(L"VELKA_HATCH_s44we8", names[0]);
    EXPECT_EQ(L"VELKA_HATCH_s44we8_2", names[1]);
    EXPECT_EQ(L"VELKA_HATCH_s44we8_3", names[2]);
    std::wstring def;
    ASSERT_EQ(Nc::eOk, ncdbAddNamedGroup(db, L"VELKA_DEF_", true, NcDbObjectIdArray(), &def));
    // With the third argument true the random number follows the time directly, also in base 36:
    // s44we8 for the second and zik0zj for 2147483647.
    EXPECT_EQ(L"VELKA_DEF_s44we8zik0zj", def);
    NcDbDictionary* dict = nullptr;
    ASSERT_EQ(Nc::eOk, db->getGroupDictionary(dict, NcDb::kForRead));
    EXPECT_EQ(4, dict->numEntries());
    dict->close();
}

TEST_F(ContourEntities, DrawOrderPutsEntitiesAtTheBottomWithoutChangingIteration)
{
    const NcDbObjectId a = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 0, 0)));
    const NcDbObjectId b = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 1, 0), NcGePoint3d(1, 1, 0)));
    const NcDbObjectId c = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 2, 0), NcGePoint3d(1, 2, 0)));
    // Without a draw order table the entities are drawn in the order they were appended.
    EXPECT_EQ((std::vector<NcDbObjectId>{a, b, c}), ncdbDrawOrder(db->modelSpaceId()));
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForRead);
        NcDbSortentsTable* order = nullptr;
        // With the last argument false a missing table is reported and not created.
        EXPECT_EQ(Nc::eKeyNotFound, ms->getSortentsTable(order, NcDb::kForWrite, false));
    }
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(db->modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* order = nullptr;
        ASSERT_EQ(Nc::eOk, ms->getSortentsTable(order, NcDb::kForWrite, true));
        NcDbObjectIdArray bottom;
        // Given as c then b, against their drawing order, to show that the list's own order is
        // what reaches the bottom.
        bottom.append(c);
        bottom.append(b);
        ASSERT_EQ(Nc::eOk, order->moveToBottom(bottom));
        // A layer is no entity of this block, so the call is refused, and the order set just
        // before must survive it.
        NcDbObjectIdArray stranger;
        stranger.append(db->layerZero());
        EXPECT_EQ(Nc::eInvalidInput, order->moveToBottom(stranger));
        order->close();
    }
    // Appended after the table was made, d is not moved by it and is drawn last, on top. The
    // result is c, b, a, d, while iterating model space still gives a, b, c, d.
    const NcDbObjectId d = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 3, 0), NcGePoint3d(1, 3, 0)));
    EXPECT_EQ((std::vector<NcDbObjectId>{c, b, a, d}), ncdbDrawOrder(db->modelSpaceId()));
    EXPECT_EQ((std::vector<NcDbObjectId>{a, b, c, d}), modelSpaceIds());
}

TEST_F(ContourEntities, TableCellsMergesAndARotationAboutTheInsertionPoint)
{
    const NcDbObjectId id = addTable(NcGePoint3d(100, 200, 0));
    NcDbObjectPointer<NcDbTable> t(id, NcDb::kForWrite);
    ASSERT_TRUE(t);
    EXPECT_EQ(4, t->numRows());
    EXPECT_EQ(3, t->numColumns());
    EXPECT_DOUBLE_EQ(15, t->columnWidth(0));
    EXPECT_DOUBLE_EQ(20, t->columnWidth(1));
    EXPECT_DOUBLE_EQ(12, t->rowHeight(3));
    EXPECT_DOUBLE_EQ(1.5, t->textHeight(3, 2));
    EXPECT_EQ(NcDbTable::kMiddleLeft, t->alignment(2, 0));
    EXPECT_EQ(L"Температура, %%dС", t->textString(0, 0));
    EXPECT_EQ(L"Температура, °С", NcDbTable::displayText(t->textString(0, 0)));
    int r0, r1, c0, c1;
    // Asking about a cell inside the merge, not its first one, must still give the whole range.
    ASSERT_TRUE(t->isMergedCell(0, 1, &r0, &r1, &c0, &c1));
    EXPECT_EQ(0, r0);
    EXPECT_EQ(2, c1);
    EXPECT_EQ(Nc::eInvalidInput, t->mergeCells(0, 1, 1, 1));   // overlaps the title
    EXPECT_TRUE(t->isBackgroundColorNone(1, 1));
    EXPECT_EQ(0x8264B4u, t->backgroundColor(2, 2).rgb());
    NcGePoint3d k[4];
    // The table grows right and down from its insertion point (100, 200). The last cell's corner 2
    // is the bottom right one: x is 100 + 15 + 20 + 15 = 150, and y is 200 less the row heights of
    // 42, so 158.
    t->cellCorners(3, 2, k);
    EXPECT_NEAR(150, k[2].x, 1e-9);
    EXPECT_NEAR(200 - 42, k[2].y, 1e-9);

    // Turning about the table's own position leaves that point fixed and shows in the direction
    // alone.
    ASSERT_EQ(Nc::eOk, t->transformBy(NcGeMatrix3d::rotation(M_PI / 6, NcGeVector3d::kZAxis, t->position())));
    EXPECT_NEAR(100, t->position().x, 1e-9);
    EXPECT_NEAR(200, t->position().y, 1e-9);
    EXPECT_NEAR(std::cos(M_PI / 6), t->direction().x, 1e-12);
    EXPECT_NEAR(std::sin(M_PI / 6), t->direction().y, 1e-12);
    // Corner 1 is the top right one. The title's top edge starts at the insertion point and runs
    // 50 along the turned direction, ending near (143.3, 225). An unmerged first cell would end
    // after 15.
    t->cellCorners(0, 0, k);
    EXPECT_NEAR(100 + 50 * std::cos(M_PI / 6), k[1].x, 1e-9);   // the merged title spans 50 units
    EXPECT_NEAR(200 + 50 * std::sin(M_PI / 6), k[1].y, 1e-9);
}

TEST_F(ContourEntities, EverythingSurvivesADxfRoundTripAndShowsInTheDump)
{
    buildAll();
    const std::wstring before = ncdbDumpEntities(db);
    const QString dump = QString::fromStdWString(before);
    EXPECT_TRUE(dump.contains(QStringLiteral("HATCH layer=HATCHES color=")));
    // The colour is 130, 100, 180 in hexadecimal, and the loop types show the first loop as
    // external and the second as default.
    EXPECT_TRUE(dump.contains(QStringLiteral("rgb=8264b4 pattern=SOLID style=0 elev=0 loops=2\n  loop type=1 (0,0) (40,0) (40,30) (0,30)\n  loop type=0 (5,5) (10,5) (10,10)")));
    EXPECT_TRUE(dump.contains(QStringLiteral("TABLE layer=0 color=256 at=(100,200,0) dir=(1,0,0) rows=4 cols=3")));
    EXPECT_TRUE(dump.contains(QStringLiteral("  [0,0] \"Температура, %%dС\" h=2 align=5")));
    EXPECT_TRUE(dump.contains(QStringLiteral("  merged 0-0,0-2")));
    EXPECT_TRUE(dump.contains(QStringLiteral("  [2,2] \"\" h=2 align=5 fill=8264b4")));
    // Both hatches come before the line and the table, though the line was appended first; the
    // numbers are places in the order of appending.
    EXPECT_TRUE(dump.contains(QStringLiteral("DRAWORDER 2 3 1 4\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("GROUP VELKA_HATCH_s44we8: 2 3\n")));
    QTemporaryDir dir;
    std::wstring error;
    // Comparing the whole dumps catches a change in anything the dump writes, not just in the
    // pieces searched for above.
    EXPECT_EQ(before, roundTrip(dir, "positionID7.dwg", &error)) << QString::fromStdWString(error).toStdString();
    // When the variable is set, the saved drawing is also copied to the path it holds. QFile::copy
    // does not overwrite, so an existing file there stays as it is.
    if (qEnvironmentVariableIsSet("VELKA_WRITE_CONTOUR_SEED"))
        QFile::copy(QDir(dir.path()).filePath(QStringLiteral("positionID7.dwg")), qEnvironmentVariable("VELKA_WRITE_CONTOUR_SEED"));
}

TEST_F(ContourEntities, TheViewDrawsHatchesBeneathAndTablesWithTheirFills)
{
    buildAll();
    QTemporaryDir dir;
    const QString png = QDir(dir.path()).filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(renderDrawingToPng(db, png, QSize(800, 600)));
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    int hatchPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Adds 1 for a pixel of exactly this colour; pixels blended at the edges do not count.
            hatchPixels += p == qRgb(130, 100, 180);
        }
    // The first hatch and the filled table cell share the colour; both leave a good many pixels.
    EXPECT_GT(hatchPixels, 500);
}

TEST_F(ContourEntities, DamagedHatchGroupDrawOrderAndTableDataIsRefused)
{
    buildAll();
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("good.dxf"));
    ASSERT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // Makes a damaged copy of the good file by replacing the first match found after the given
    // marker. The good bytes are left alone, so each case carries one fault. The EXPECT reports a
    // pattern that the writer no longer produces, which would otherwise leave a case testing
    // nothing.
    auto first = [&](const QByteArray& from, const QByteArray& to, const char* after = "SECTION") {
        QByteArray bytes = good;
        const int at = bytes.indexOf(from, bytes.indexOf(after));
        EXPECT_GE(at, 0) << from.toStdString();
        return bytes.replace(at, from.size(), to);
    };
    // The counts are made to disagree with the data or go out of range, such as 9 vertices where 4
    // follow, and handles of FFFFF are slipped in before real ones. The group member is searched
    // for from AcDbGroup, as code 340 may occur earlier. The group name case gives its length, 18,
    // because the bytes contain a NUL at which a plain string would end.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"hatch vertex count", first("\n 93\n4\n", "\n 93\n9\n")},
        {"hatch loop count", first("\n 91\n2\n", "\n 91\n-1\n")},
        {"group member", first("\n340\n", "\n340\nFFFFF\n340\n", "AcDbGroup")},
        // A name ends at its first NUL: this one is empty.
        {"group name", first("\n  3\nVELKA_HATCH_", QByteArray("\n  3\n\0VELKA_HATCH_", 18))},
        {"table rows", first("\n 91\n4\n", "\n 91\n0\n")},
        {"table cells", first("\n171\n1\n", "\n171\n1\n171\n1\n")},
        {"draw order entity", first("\n331\n", "\n331\nFFFFF\n331\n")},
    };
    for (const auto& [what, bytes] : damaged) {
        const QString bad = QDir(dir.path()).filePath(QStringLiteral("bad.dxf"));
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closed before reading, so that the bytes are in the file. The same path is emptied and
        // reused for each case, while the database is new each time.
        out.close();
        NcDbDatabase read(false, true);
        EXPECT_EQ(Nc::eBadDwgFile, read.readDwgFile(bad.toStdWString().c_str())) << what;
        EXPECT_FALSE(read.lastFileError().empty()) << what;
    }
}

TEST_F(ContourEntities, LibreCadConvertsADrawingWithAllOfThem)
{
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    // A missing LibreCAD fails the test; it is not skipped.
    ASSERT_FALSE(librecad.isEmpty()) << "LibreCAD is not installed";
    buildAll();
    QTemporaryDir dir;
    // Converts one drawing in the temporary directory and returns the size of the PDF, or -1 when
    // the program does not finish. A PDF that was never written has size 0, so the caller's check
    // for more than 0 covers that too.
    auto convert = [&](const QString& name) -> qint64 {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets LibreCAD run without a display, with its runtime files kept in the temporary
        // directory.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        p.setProcessEnvironment(env);
        p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), name + QStringLiteral(".pdf"), name + QStringLiteral(".dxf")});
        if (!p.waitForFinished(kOutsideProgramMs)) {
            ADD_FAILURE() << "LibreCAD did not finish with " << name.toStdString();
            p.kill();
            // Waits for the killed process to end before its QProcess object is destroyed.
            p.waitForFinished();
            return -1;
        }
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
        return QFileInfo(QDir(dir.path()).filePath(name + QStringLiteral(".pdf"))).size();
    };
    ASSERT_EQ(Nc::eOk, db->saveAs(QDir(dir.path()).filePath(QStringLiteral("maps.dxf")).toStdWString().c_str()));
    ASSERT_GT(convert(QStringLiteral("maps")), 0);
    // The picture LibreCAD prints shows the first hatch in its true colour.
    QProcess raster;
    raster.setWorkingDirectory(dir.path());
    // Draws the page at 40 dots per inch; -singlefile leaves the page number out of the name,
    // giving maps.png.
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), QStringLiteral("maps.pdf"), QStringLiteral("maps")});
    ASSERT_TRUE(raster.waitForFinished(kOutsideProgramMs));
    QImage page(QDir(dir.path()).filePath(QStringLiteral("maps.png")));
    ASSERT_FALSE(page.isNull());
    int purple = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Each channel may differ by up to 7, which leaves room for small colour shifts on the
            // way through PDF and raster.
            purple += std::abs(c.red() - 130) < 8 && std::abs(c.green() - 100) < 8 && std::abs(c.blue() - 180) < 8;
        }
    EXPECT_GT(purple, 200);
}

} // namespace

TEST_F(ContourEntities, ASecondGroupDictionaryIsRefusedInsteadOfLostOnTheNextSave)
{
    // A file repeating its OBJECTS section would otherwise give two group dictionaries, of
    // which a save keeps one: what was read would not be what is written.
    NcDbObjectIdArray ids;
    ids.append(appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0))));
    std::wstring name;
    ASSERT_EQ(Nc::eOk, ncdbAddNamedGroup(db, L"VELKA_HATCH_", false, ids, &name));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("groups.dxf"));
    ASSERT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int start = bytes.indexOf("  0\nSECTION\n  2\nOBJECTS\n");
    // The 7 is the length of the ENDSEC line with its line break, so the range covers the whole
    // section. Its copy goes in right behind it, still before the end of the file.
    const int end = bytes.indexOf("ENDSEC\n", start) + 7;
    ASSERT_GT(start, 0);
    bytes.insert(end, bytes.mid(start, end - start));
    f.resize(0);
    f.write(bytes);
    f.close();
    NcDbDatabase read(false, true);
    EXPECT_EQ(Nc::eBadDwgFile, read.readDwgFile(path.toStdWString().c_str()));
    // The message, which speaks of a second group dictionary, is checked as well as the status:
    // the repeated section doubles other things too, and the status alone would not tell why the
    // file was refused.
    EXPECT_NE(std::wstring::npos, read.lastFileError().find(L"второй словарь групп"))
        << QString::fromStdWString(read.lastFileError()).toStdString();
}
