/*
 * Feeds the drawing reader truncated, edited, randomly mutated and hand-written files, and checks
 * that it either refuses them with a usable message or loads something that can be measured, drawn
 * and saved again. The fixture saves a small drawing once per test and keeps its bytes in `valid`.
 * Tests change a copy of those bytes or build DXF text of their own, and readBytes passes the
 * result through a temporary file into a side database. The files carry the .dwg extension, but
 * their content is DXF text: lines of group codes and values, which the tests search for and
 * replace literally. One further test covers the writing side, where a full disk must not cost the
 * user the earlier file.
 */
#include "support/RequiredTools.h"
#include "DrawingFixture.h"

#include "cadhost/DrawingRenderer.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// A valid drawing of a few element blocks, as bytes.
class DamagedFiles : public DrawingTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the helpers below and `db` belong to it.
        DrawingTest::SetUp();
        addLayer(L"KVZ_DM");
        // KnownDamageGivesItsMessage searches the saved text for the name "dm_def", so renaming
        // the block here breaks that test.
        const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L"ДМ.1"}, {L"element_id", L"7"}});
        addDynamicProperty(block, realProperty(L"Угол1", 0));
        addDynamicProperty(block, textProperty(L"Видимость1", L"a", {L"a", L"b"}));
        // The inserts must go in before the polyline, because another test opens the first model
        // space entity as a block reference and takes its first attribute. The insert at i = 0
        // also supplies the "dm_def" followed by x = 0.0 that a damage case looks for.
        for (int i = 0; i < 3; ++i)
            insert(block, NcGePoint3d(i, i, 0), L"KVZ_DM");
        // Exactly two vertices and an open outline: the damage case for polylines matches the
        // vertex count 2 and the flag 0 as text. The 0.3 on the first vertex is a bulge, so the
        // drawing holds a curved segment too.
        auto* pl = new NcDbPolyline;
        pl->addVertexAt(0, NcGePoint2d(0, 0), 0.3);
        pl->addVertexAt(1, NcGePoint2d(5, 5));
        appendToModelSpace(pl);
        db->summaryInfo().addCustomSummaryInfo(L"project", L"P");
        path = QDir(dir.path()).filePath(QStringLiteral("valid.dwg"));
        EXPECT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Kept in memory so that a test can damage as many copies as it likes while the original
        // stays intact.
        valid = f.readAll();
    }

    // Reads bytes through a file, as the host does; the database is empty after any failure.
    Nc::ErrorStatus readBytes(const QByteArray& bytes, NcDbDatabase& side)
    {
        const QString damaged = QDir(dir.path()).filePath(QStringLiteral("damaged.dwg"));
        QFile f(damaged);
        // The same file is reused by each call within a test, so truncating matters: without it
        // the tail of a longer earlier input would remain after a shorter one.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        // Closing flushes the buffered bytes to disk; the reader opens the file by name and would
        // otherwise see a short or empty file.
        f.close();
        return side.readDwgFile(damaged.toStdWString().c_str());
    }

    // A refused file must leave nothing half loaded, so the count is exactly zero, not merely
    // smaller than that of the intact drawing.
    static void expectEmpty(const NcDbDatabase& side) { EXPECT_EQ(0u, side.objectCount()); }

    // Removed together with the fixture, which googletest builds anew for each test, so no file of
    // one test can reach another.
    QTemporaryDir dir;
    QString path;
    QByteArray valid;
};

} // namespace

TEST_F(DamagedFiles, TruncatedFilesFailWithAMessageAndLeaveAnEmptyDrawing)
{
    // The cuts run from an empty file to one that lacks only its end. The closing record "
    // 0\nEOF\n" is 8 bytes long, so dropping 5 leaves its group code without a value, while
    // dropping 20 also cuts into what precedes it.
    for (int cut : {0, 10, valid.size() / 3, valid.size() / 2, valid.size() - 20, valid.size() - 5}) {
        NcDbDatabase side(false, true);
        const Nc::ErrorStatus es = readBytes(valid.left(cut), side);
        EXPECT_EQ(Nc::eBadDwgFile, es) << cut;
        EXPECT_FALSE(side.lastFileError().empty());
        expectEmpty(side);
    }
}

TEST_F(DamagedFiles, KnownDamageGivesItsMessage)
{
    struct Case {
        QByteArray from, to;
        const char* message;
    };
    // The three cases break different layers: a reference to a block that does not exist, a value
    // of the wrong type for its group code, and a missing end marker. The last one replaces its
    // text with nothing.
    const Case cases[] = {
        {"  2\ndm_def\n 10\n0.0", "  2\nno_such_block\n 10\n0.0", "вставка отсутствующего блока"},
        {"AcDbPolyline\n 90\n2\n 70\n0\n", "AcDbPolyline\n 90\n2\n 70\nclosed\n", "ожидалось целое число для кода группы 70, прочитано «closed»"},
        {"  0\nEOF\n", "", "неожиданный конец файла"},
    };
    for (const Case& c : cases) {
        // Each case damages text the valid drawing holds.
        ASSERT_TRUE(valid.contains(c.from)) << c.message;
        // Only the first match is replaced, so the file has a single fault and the message can be
        // tied to it. The replacement may differ in length, since the text format stores no
        // offsets.
        QByteArray bytes = valid;
        bytes.replace(bytes.indexOf(c.from), c.from.size(), c.to);
        NcDbDatabase side(false, true);
        EXPECT_EQ(Nc::eBadDwgFile, readBytes(bytes, side)) << c.message;
        // A substring search, because the reader's message may carry more than this, such as the
        // line number.
        EXPECT_NE(std::wstring::npos, side.lastFileError().find(QString::fromUtf8(c.message).toStdWString()))
            << QString::fromStdWString(side.lastFileError()).toStdString();
        expectEmpty(side);
    }
    // This database takes two refused files and then a good one further down, so it also shows
    // that a failed read does not spoil the object for the next read.
    NcDbDatabase side(false, true);
    EXPECT_EQ(Nc::eBadDwgFile, readBytes("garbage\nmore garbage\n", side));
    EXPECT_NE(std::wstring::npos, side.lastFileError().find(L"ожидался код группы (целое число), прочитано «garbage»"));
    // A binary DXF file (its sentinel, then binary groups) is refused as such.
    EXPECT_EQ(Nc::eBadDwgFile, readBytes(QByteArray("AutoCAD Binary DXF\r\n\x1a\x00\x00\x00SECTION\x00\x02\x00HEADER\x00", 41), side));
    EXPECT_NE(std::wstring::npos, side.lastFileError().find(L"строка 1: двоичный DXF не поддерживается"))
        << QString::fromStdWString(side.lastFileError()).toStdString();
    // A drawing of the CAD programs' own format named .dxf, and this drawing as UTF-16 text (with its
    // byte-order mark, little- and big-endian, and without one): refused saying what the file is and
    // what to do.
    const auto utf16 = [&](bool bigEndian, bool mark) {
        // The explicit length of 2 gives the byte-order mark alone, without the literal's
        // terminator.
        QByteArray bytes = mark ? QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2) : QByteArray();
        for (const char c : valid.left(200))
            bytes += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
        return bytes;
    };
    struct NotText {
        QByteArray bytes;
        const char* message;
    };
    for (const NotText& c : {NotText{QByteArray("AC1032\0\0\0\0\0\x1d\0\x03\x01", 17), "строка 1: это файл DWG (версия AC1032)"},
                             NotText{QByteArray("AC1015\0\0\0\0\0\x1d\0\n\x01", 17), "строка 1: это файл DWG (версия AC1015)"},
                             NotText{utf16(false, true), "строка 1: файл в кодировке UTF-16"},
                             NotText{utf16(true, true), "строка 1: файл в кодировке UTF-16"},
                             NotText{utf16(false, false), "строка 1: файл в кодировке UTF-16"}}) {
        SCOPED_TRACE(c.message);
        NcDbDatabase refused(false, true);
        EXPECT_EQ(Nc::eBadDwgFile, readBytes(c.bytes, refused));
        const QString error = QString::fromStdWString(refused.lastFileError());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        // The advice to save the drawing in another form is checked apart from the diagnosis, so
        // rewording one cannot silently drop the other.
        EXPECT_TRUE(error.contains(QString::fromUtf8("сохраните"))) << "what to do: " << error.toStdString();
        expectEmpty(refused);
    }
    // A file with a BOM and CR LF line ends reads, and so does one whose lines end in CR CR LF: the
    // values keep no carriage return (a section's "ENDSEC" still ends it), so the same objects come back.
    QByteArray crlf = valid;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(Nc::eOk, readBytes("\xEF\xBB\xBF" + crlf, side));
    QByteArray crcrlf = valid;
    crcrlf.replace("\n", "\r\r\n");
    // A second database, because `side` still holds the CR LF result that the object counts are
    // compared with.
    NcDbDatabase doubled(false, true);
    EXPECT_EQ(Nc::eOk, readBytes(crcrlf, doubled));
    EXPECT_EQ(side.objectCount(), doubled.objectCount());
}

TEST_F(DamagedFiles, APlainMultiLineTextItemInAnAttributesDataIsRefused)
{
    // An attribute's extended data may describe its own multi-line text only: a plain
    // multi-line text item after it has no text to apply to.
    {
        // The enclosing braces matter: both smart pointers close their objects at the end of the
        // block, so nothing is still open for writing when the drawing is saved.
        NcDbObjectPointer<NcDbBlockReference> reference(modelSpaceIds().front(), NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, reference.openStatus());
        NcDbObjectPointer<NcDbAttribute> attribute(reference->attributeIds().front(), NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, attribute->convertIntoMTextAttribute());
    }
    ASSERT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // Reading the unmodified bytes first proves that the refusal below comes from the inserted
    // item and not from the converted attribute itself.
    NcDbDatabase intact(false, true);
    ASSERT_EQ(Nc::eOk, readBytes(bytes, intact));

    const int own = bytes.indexOf("1000\nMTEXTATTRIBUTE\n");
    ASSERT_GE(own, 0);
    // The next "  0\n" after the attribute's own marker starts the following record, so inserting
    // just before it makes the new groups the last of this attribute's extended data. Codes 1000,
    // 1070 and 1040 hold a string, a 16-bit integer and a real.
    bytes.insert(bytes.indexOf("  0\n", own), "1000\nMTEXT\n1070\n1\n1070\n0\n1040\n1.5\n1070\n0\n");
    NcDbDatabase side(false, true);
    EXPECT_EQ(Nc::eBadDwgFile, readBytes(bytes, side));
    EXPECT_NE(std::wstring::npos, side.lastFileError().find(L"неверные данные многострочного текста"))
        << QString::fromStdWString(side.lastFileError()).toStdString();
    expectEmpty(side);
}

TEST_F(DamagedFiles, MutatedFilesNeverCrashTheReader)
{
    // A bounded, deterministic mutation run: flips, deletions, duplications and number swaps.
    std::mt19937 random(20261212);
    // Fragments that random bytes would hardly ever form: numbers at or past the limits, section
    // starts and ends in the wrong place, an anonymous block name, and pieces of extended data.
    const QByteArray tokens[] = {"0", "-1", "1e308", "nan", "  0\nSECTION\n", "  0\nENDSEC\n", " 66\n1\n",
                                 "  2\n*U1\n", "1001\nCADHOST_DYN\n", "1000\nVALUES\n", "1071\n999999\n", "\n", "{"};
    int failures = 0, successes = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = valid;
        const int edits = 1 + int(random() % 4);
        // A truncation at position 0 or a large deletion can leave nothing, and the modulo by the
        // size below would then divide by zero, so the edits stop on empty data.
        for (int k = 0; k < edits && !bytes.isEmpty(); ++k) {
            const int at = int(random() % unsigned(bytes.size()));
            switch (random() % 5) {
            case 0: bytes[at] = char(random() % 256); break;
            case 1: bytes.remove(at, 1 + int(random() % 40)); break;
            // Copies up to 199 bytes from a random place to another, which yields repeated records
            // and handles. mid() clamps at the end of the data, so no range check is needed.
            case 2: bytes.insert(at, bytes.mid(int(random() % unsigned(bytes.size())), int(random() % 200))); break;
            case 3: bytes.insert(at, tokens[random() % (sizeof tokens / sizeof tokens[0])]); break;
            case 4: bytes.truncate(at); break;
            }
        }
        NcDbDatabase side(false, true);
        std::wstring error;
        // Both outcomes are acceptable for a mutated file; what is checked is that each one is
        // complete. A success must survive walking and saving, and a failure must have a message
        // and an empty database.
        if (readBytes(bytes, side) == Nc::eOk) {
            ++successes;
            // Whatever was read can be walked and written again.
            NcDbObjectPointer<NcDbBlockTableRecord> ms(side.modelSpaceId(), NcDb::kForRead);
            ASSERT_EQ(Nc::eOk, ms.openStatus());
            for (const auto& id : ms->entityIds()) {
                NcDbObjectPointer<NcDbEntity> e(id, NcDb::kForRead);
                NcDbExtents ext;
                if (e)
                    e->getGeomExtents(ext);
            }
            const QString again = QDir(dir.path()).filePath(QStringLiteral("again.dwg"));
            EXPECT_EQ(Nc::eOk, side.saveAs(again.toStdWString().c_str()));
        } else {
            ++failures;
            EXPECT_FALSE(side.lastFileError().empty());
            EXPECT_EQ(0u, side.objectCount());
        }
    }
    // Guards the run itself: if all the mutants were refused, or all accepted, one of the two
    // branches above would have tested nothing.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}

namespace {

// "loop" holds a line and three references to itself; model space references it.
const QByteArray kSelfInsertingBlock = "  0\nSECTION\n  2\nBLOCKS\n"
                             "  0\nBLOCK\n  2\nloop\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                             "  0\nLINE\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
                             "  0\nINSERT\n  2\nloop\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"
                             "  0\nINSERT\n  2\nloop\n 10\n2.0\n 20\n1.0\n 30\n0.0\n"
                             "  0\nINSERT\n  2\nloop\n 10\n3.0\n 20\n1.0\n 30\n0.0\n"
                             "  0\nENDBLK\n  0\nENDSEC\n"
                             "  0\nSECTION\n  2\nENTITIES\n"
                             "  0\nINSERT\n  2\nloop\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                             "  0\nENDSEC\n  0\nEOF\n";

} // namespace

TEST_F(DamagedFiles, BlocksThatInsertThemselvesDoNotExhaustTheStack)
{
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, readBytes(kSelfInsertingBlock, side));
    NcDbObjectPointer<NcDbBlockTableRecord> ms(side.modelSpaceId(), NcDb::kForRead);
    // The three inner references belong to the block, so model space must hold the outer one
    // alone.
    ASSERT_EQ(1u, ms->entityIds().size());
    NcDbObjectPointer<NcDbBlockReference> ref(ms->entityIds()[0], NcDb::kForRead);
    NcDbExtents ext;
    EXPECT_EQ(Nc::eOk, ref->getGeomExtents(ext));
    EXPECT_TRUE(ext.isValid());
    // The block's line starts at (0, 0), while its inner references are shifted by 1 to 3 to the
    // right. A minimum x of 0 or less therefore shows that the line itself was counted, and not
    // skipped along with the recursion.
    EXPECT_LE(ext.minPoint().x, 0.0);
    const QString again = QDir(dir.path()).filePath(QStringLiteral("again.dwg"));
    EXPECT_EQ(Nc::eOk, side.saveAs(again.toStdWString().c_str()));
}

TEST_F(DamagedFiles, BlocksThatInsertThemselvesAreDrawnOnce)
{
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, readBytes(kSelfInsertingBlock, side));
    // Each nesting level would triple the work: drawing a block inside itself again never ends in time.
    const QString picture = QDir(dir.path()).filePath(QStringLiteral("loop.png"));
    // With three references per level, depth 20 alone would mean 3^20, about 3.5 billion, copies
    // of the line, so a depth limit is not enough to make this finish.
    ASSERT_TRUE(renderDrawingToPng(&side, picture, QSize(200, 200)));
    const QImage image(picture);
    bool drawn = false;
    // The search stops at the first pixel that is not white. A picture that failed to load has
    // height 0, so the loop does not run and the test fails as it should.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
}

TEST_F(DamagedFiles, ArcsWithHugeAnglesDoNotHang)
{
    // The start angle of 1e300 degrees is finite and so accepted, but neighbouring doubles there
    // lie far more than 360 apart. Subtracting full turns in a loop would leave the value
    // unchanged and never end.
    const QByteArray bytes = "  0\nSECTION\n  2\nENTITIES\n"
                             "  0\nARC\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n 50\n1e300\n 51\n0.0\n"
                             "  0\nENDSEC\n  0\nEOF\n";
    NcDbDatabase side(false, true);
    ASSERT_EQ(Nc::eOk, readBytes(bytes, side));
    NcDbObjectPointer<NcDbBlockTableRecord> ms(side.modelSpaceId(), NcDb::kForRead);
    ASSERT_EQ(1u, ms->entityIds().size());
    NcDbObjectPointer<NcDbArc> arc(ms->entityIds()[0], NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, arc.openStatus());
    NcDbExtents ext;
    EXPECT_EQ(Nc::eOk, arc->getGeomExtents(ext));
    NcGePoint3d closest;
    EXPECT_EQ(Nc::eOk, arc->getClosestPointTo(NcGePoint3d(5, 0, 0), closest));
    // The arc has radius 1 about the origin, so the nearest point must lie at distance 1 whichever
    // part of the circle the huge angle selects.
    EXPECT_NEAR(1.0, closest.distanceTo(NcGePoint3d::kOrigin), 1e-9);
    const QString again = QDir(dir.path()).filePath(QStringLiteral("again.dwg"));
    EXPECT_EQ(Nc::eOk, side.saveAs(again.toStdWString().c_str()));
}

// A drawing or picture saved on a full disk leaves the file that was there and
// says why; the short file is never renamed into place.
TEST_F(DamagedFiles, SavingOnAFullDiskKeepsTheEarlierFile)
{
    velkatest::FullDisk disk(QDir(dir.path()).filePath(QStringLiteral("full")));
    if (!disk.mounted())
        VELKA_SKIP_OR_FAIL("no right to mount a file system here");
    // The earlier files have to be placed before the disk is filled, as there is no room for them
    // afterwards.
    ASSERT_TRUE(disk.place(QStringLiteral("d.dwg"), "an earlier drawing"));
    ASSERT_TRUE(disk.place(QStringLiteral("d.png"), "an earlier picture"));
    ASSERT_TRUE(disk.fill());
    const QString drawing = disk.filePath(QStringLiteral("d.dwg"));
    EXPECT_EQ(Nc::eFileWriteError, db->saveAs(drawing.toStdWString().c_str()));
    // The message must end with the system's reason on a line of its own, here that the disk has
    // no space left.
    EXPECT_TRUE(QString::fromStdWString(db->lastFileError()).endsWith(QStringLiteral("\nНедостаточно места на диске")))
        << QString::fromStdWString(db->lastFileError()).toStdString();
    EXPECT_FALSE(renderDrawingToPng(db, disk.filePath(QStringLiteral("d.png")), QSize(200, 200)));
    QFile kept(drawing), picture(disk.filePath(QStringLiteral("d.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier drawing");
    EXPECT_EQ(picture.readAll(), "an earlier picture");
    // Comparing the whole listing, hidden files included, shows that a failed save leaves no
    // temporary file behind; ".filler" is what occupies the disk.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("d.dwg"), QStringLiteral("d.png")}));
}

namespace {

// Wraps records in a section. A non-empty `body` must end with a line break, or its last value
// would run into the "  0" that opens ENDSEC.
QByteArray dxfSection(const char* name, const QByteArray& body)
{
    return QByteArray("  0\nSECTION\n  2\n") + name + "\n" + body + "  0\nENDSEC\n";
}

// `more` is placed between the layer and the coordinates and must consist of whole lines, such as
// "330\nFFFFFFFFFFFFFFFF\n" for an owner handle.
QByteArray dxfLine(const QByteArray& handle, const QByteArray& more = {})
{
    return "  0\nLINE\n  5\n" + handle + "\n  8\n0\n" + more + " 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n";
}

// "строка N: " for the line of the text where `at` starts.
QString lineOf(const QByteArray& text, const QByteArray& at)
{
    const int index = text.indexOf(at);
    EXPECT_GE(index, 0) << at.toStdString();
    return QStringLiteral("строка %1: ").arg(text.left(index).count('\n') + 1);
}

} // namespace

// Files made to break the reader or to cost it far more than their size (counts claiming a million
// of what few groups follow, handles that leave new objects none, names of control characters or of
// a hundred thousand letters) are refused with a message that names the line and shows the start of
// a value, never the whole of it.
TEST_F(DamagedFiles, HostileFilesAreRefusedNamingTheirLine)
{
    // Claims 1000 by 1000 cells, a million, in a short record. Its groups are handle, layer, two
    // coordinates and two counts, which is 6, plus the 2000 sizes added by the loop: the 2006 that
    // the expected message names.
    QByteArray table = "  0\nACAD_TABLE\n  5\n30\n  8\n0\n 10\n0.0\n 20\n0.0\n 91\n1000\n 92\n1000\n";
    for (int k = 0; k < 1000; ++k)
        table += "141\n1.0\n142\n1.0\n";
    // Dictionary C leads to D, D names group E as "G", and E lists handle 30 twice. The case that
    // uses it adds a line with handle 30, so the repetition is the only fault.
    const QByteArray groups = "  0\nDICTIONARY\n  5\nC\n  3\nACAD_GROUP\n350\nD\n  0\nDICTIONARY\n  5\nD\n330\nC\n  3\nG\n350\nE\n"
                              "  0\nGROUP\n  5\nE\n330\nD\n340\n30\n340\n30\n";
    const QByteArray otherBlock = dxfSection("TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  0\nBLOCK_RECORD\n  5\n1F\n  2\nB\n  0\nENDTAB\n")
                                  + dxfSection("BLOCKS", "  0\nBLOCK\n  2\nB\n 10\n0.0\n 20\n0.0\n" + dxfLine("31") + "  0\nENDBLK\n");
    struct Case {
        QByteArray text;
        QByteArray at;   // the start of the line named
        QString message;
    };
    // The counts of 4294967296 are 2^32: cut to 32 bits they become 0, and their product 2^64
    // wraps to 0 in 64 bits, so the size has to be checked before any narrowing or multiplying.
    // 1e309 is past the largest double, and the long name must be shown as 40 letters and an
    // ellipsis.
    const Case cases[] = {
        {dxfSection("ENTITIES", dxfLine("7FFFFFFFFFFFFFFF")), "  5\n7FFF",
         QStringLiteral("дескриптор «7FFFFFFFFFFFFFFF» (код группы 5) слишком велик: новым объектам чертежа не осталось бы дескрипторов")},
        {dxfSection("HEADER", "  9\n$HANDSEED\n  5\n7FFFFFFFFFFFFF00\n"), "  5\n7FFF",
         QStringLiteral("дескриптор «7FFFFFFFFFFFFF00» (код группы 5) слишком велик")},
        {dxfSection("ENTITIES", "  0\nSPLINE\n  5\n30\n330\n7FFFFFFFFFFFFFF0\n  8\n0\n"), "330\n7FFF",
         QStringLiteral("дескриптор «7FFFFFFFFFFFFFF0» (код группы 330) слишком велик")},
        {dxfSection("ENTITIES", "  0\nACAD_TABLE\n  8\n0\n 10\n0.0\n 20\n0.0\n 91\n4294967296\n 92\n4294967296\n"), "  0\nACAD",
         QStringLiteral("таблица из 4294967296 строк и 4294967296 столбцов")},
        {dxfSection("ENTITIES", table), "  0\nACAD", QStringLiteral("таблица из 1000 строк и 1000 столбцов, а групп в её записи: 2006")},
        {dxfSection("ENTITIES", "  0\nLINE\n  8\nA" + QByteArray(1, '\0') + "B\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n"), "  0\nLINE",
         QStringLiteral("недопустимое имя «A\uFFFDB»")},
        {dxfSection("BLOCKS", "  0\nBLOCK\n  2\n" + QByteArray(100000, 'X') + "\n 10\n0.0\n 20\n0.0\n  0\nENDBLK\n"), "  0\nBLOCK",
         QStringLiteral("недопустимое имя «%1\u2026»").arg(QString(40, QLatin1Char('X')))},
        {dxfSection("ENTITIES", "  0\nLINE\n  8\n0\n 10\nnan\n 20\n0.0\n 11\n1.0\n 21\n1.0\n"), " 10\nnan",
         QStringLiteral("ожидалось число для кода группы 10, прочитано «nan»")},
        {dxfSection("ENTITIES", "  0\nLINE\n  8\n0\n 10\n1e309\n 20\n0.0\n 11\n1.0\n 21\n1.0\n"), " 10\n1e309",
         QStringLiteral("ожидалось число для кода группы 10, прочитано «1e309»")},
        {dxfSection("ENTITIES", dxfLine("30")) + dxfSection("OBJECTS", groups), "  0\nGROUP",
         QStringLiteral("группа «G» содержит объект дважды")},
        {otherBlock + dxfSection("ENTITIES", dxfLine("30"))
             + dxfSection("OBJECTS", "  0\nSORTENTSTABLE\n  5\n40\n100\nAcDbSortentsTable\n330\n1F\n331\n30\n"),
         "  0\nSORTENTS", QStringLiteral("порядок прорисовки объекта другого блока")},
        // The save would put the record in the table of its type, where it was not read.
        {dxfSection("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nDIMSTYLE\n  2\nS\n  0\nENDTAB\n"), "  0\nDIMSTYLE",
         QStringLiteral("в таблице «LAYER» запись другого типа «DIMSTYLE»")},
        {dxfSection("TABLES", "  0\nTABLE\n 70\n1\n  0\nLAYER\n  2\nL\n  0\nENDTAB\n"), "  0\nTABLE",
         QStringLiteral("у таблицы нет имени (код группы 2)")},
    };
    for (const Case& c : cases) {
        const QByteArray text = c.text + "  0\nEOF\n";
        NcDbDatabase side(false, true);
        EXPECT_EQ(Nc::eBadDwgFile, readBytes(text, side)) << c.message.toStdString();
        const QString error = QString::fromStdWString(side.lastFileError());
        // The prefix and the message are joined before the search, so the reader must give this
        // very line directly ahead of this text.
        EXPECT_TRUE(error.contains(lineOf(text, c.at) + c.message)) << error.toStdString();
        // Bounds the message even for the name of 100000 letters, which must not be copied into
        // it.
        EXPECT_LT(error.size(), 300) << c.message.toStdString();
        expectEmpty(side);
    }
}

// What other readers open opens here too, and is saved as a drawing that reads back: handles of all
// 64 bits, numbers at the edge of a double in points, scales and angles, a section given twice,
// blocks inserting each other, the highest anonymous number, a multi-line text of escapes.
TEST_F(DamagedFiles, HostileButReadableFilesOpenAndSave)
{
    // The largest finite double: adding to it or scaling it can overflow to infinity, which must
    // not end up in the saved file as an unreadable number.
    const QByteArray huge = "1.7976931348623157e308";
    // A inserts B and B inserts A, so a check that only compares a block with itself would miss
    // the loop.
    const QByteArray cycle = dxfSection("BLOCKS", "  0\nBLOCK\n  2\nA\n 10\n0.0\n 20\n0.0\n" + dxfLine("40")
                                                      + "  0\nINSERT\n  8\n0\n  2\nB\n 10\n1.0\n 20\n0.0\n  0\nENDBLK\n"
                                                      + "  0\nBLOCK\n  2\nB\n 10\n0.0\n 20\n0.0\n"
                                                      + "  0\nINSERT\n  8\n0\n  2\nA\n 10\n2.0\n 20\n0.0\n  0\nENDBLK\n");
    // The chunks join to "\U+0410\U+0411 \U+zzzz \U+0412\U+0", where two escapes are split across
    // chunk borders. Decoding has to follow the joining, or the second and the last whole escape
    // would be lost.
    const QByteArray chunks = "  3\n\\U+0410\\U+04\n  3\n11 \\U+zzzz \\U+0\n  1\n412\\U+0\n";
    // Handles with the top bit set are accepted here, although 7FFFFFFFFFFFFFFF is refused in the
    // test above. The second text puts ENTITIES ahead of BLOCKS, so its insert names block A
    // before A has been read.
    const QByteArray texts[] = {
        dxfSection("ENTITIES", dxfLine("FFFFFFFFFFFFFFFF") + dxfLine("8000000000000000", "330\nFFFFFFFFFFFFFFFF\n")),
        dxfSection("ENTITIES", "  0\nCIRCLE\n  8\n0\n 10\n" + huge + "\n 20\n" + huge + "\n 30\n" + huge + "\n 40\n" + huge
                                   + "\n210\n0.6\n220\n0.0\n230\n0.8\n"
                                   "  0\nARC\n  8\n0\n 10\n0.0\n 20\n0.0\n 40\n1.0\n 50\n" + huge + "\n 51\n-" + huge + "\n"
                                   "  0\nINSERT\n  8\n0\n  2\nA\n 10\n" + huge + "\n 20\n1.0\n 41\n" + huge + "\n 50\n" + huge + "\n")
            + cycle,
        dxfSection("ENTITIES", dxfLine("30")) + dxfSection("ENTITIES", dxfLine("31")),
        cycle + dxfSection("ENTITIES", "  0\nINSERT\n  8\n0\n  2\nA\n 10\n0.0\n 20\n0.0\n"),
        dxfSection("BLOCKS", "  0\nBLOCK\n  2\n*U2147483647\n 70\n1\n 10\n0.0\n 20\n0.0\n  0\nENDBLK\n"),
        dxfSection("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
            + dxfSection("ENTITIES", "  0\nMTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 40\n1.0\n" + chunks),
        dxfSection("HEADER", "  9\n$ACADVER\n  1\nAC1009\n") + dxfSection("ENTITIES", "  0\nM\xA7\xA7\n  8\n0\n")
            + dxfSection("\xE6\xE6", "  0\nX\n"),
        // Saved as R12: the table's head has no handle of its own there, the space's block R12's name.
        dxfSection("HEADER", "  9\n$ACADVER\n  1\nAC1007\n")
            + dxfSection("TABLES", "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n 70\n1\n  5\nv27\n  0\nENDTAB\n"),
        dxfSection("HEADER", "  9\n$ACADVER\n  1\nAC1010\n")
            + dxfSection("BLOCKS", "  0\nBLOCK\n  2\n$Paper_Space\n 10\n0.0\n 20\n0.0\n  0\nENDBLK\n"),
    };
    for (const QByteArray& body : texts) {
        const QByteArray text = body + "  0\nEOF\n";
        NcDbDatabase side(false, true);
        ASSERT_EQ(Nc::eOk, readBytes(text, side)) << QString::fromStdWString(side.lastFileError()).toStdString();
        NcDbObjectPointer<NcDbBlockTableRecord> ms(side.modelSpaceId(), NcDb::kForRead);
        ASSERT_EQ(Nc::eOk, ms.openStatus());
        for (const NcDbObjectId& id : ms->entityIds()) {
            NcDbObjectPointer<NcDbEntity> e(id, NcDb::kForRead);
            NcDbExtents extents;
            e->getGeomExtents(extents);   // one kept as read may have none
        }
        const QString saved = QDir(dir.path()).filePath(QStringLiteral("saved.dwg"));
        ASSERT_EQ(Nc::eOk, side.saveAs(saved.toStdWString().c_str())) << QString::fromStdWString(side.lastFileError()).toStdString();
        NcDbDatabase again(false, true);
        ASSERT_EQ(Nc::eOk, again.readDwgFile(saved.toStdWString().c_str())) << QString::fromStdWString(again.lastFileError()).toStdString();
        // Equal counts show that the save neither dropped an object nor added one that the next
        // read would keep.
        EXPECT_EQ(again.objectCount(), side.objectCount());
        QFile written(saved);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();

        // The checks from here on apply to single inputs, picked out by a marker in their text;
        // changing a text above can silently switch its check off.
        if (body.contains("FFFFFFFFFFFFFFFF")) {
            EXPECT_TRUE(bytes.contains("\nLINE\n  5\nFFFFFFFFFFFFFFFF\n"));
            EXPECT_TRUE(bytes.contains("\nLINE\n  5\n8000000000000000\n"));
        }
        if (body.contains("*U2147483647")) {   // the next anonymous block takes a name no block has
            // 2147483647 is the largest 32-bit signed integer, so simply adding one would wrap to
            // a negative number. The search for '-' below catches that.
            const std::wstring next = side.nextAnonymousBlockName();
            NcDbObjectPointer<NcDbBlockTable> blocks(side.blockTableId(), NcDb::kForRead);
            EXPECT_FALSE(blocks->has(next.c_str()));
            EXPECT_EQ(next.rfind(L"*U", 0), 0u);
            EXPECT_EQ(std::wstring::npos, next.find(L'-'));
        }
        if (body.contains("MTEXT")) {   // escapes replaced where whole, the rest as written; written back as read
            NcDbObjectPointer<NcDbMText> text(ms->entityIds().front(), NcDb::kForRead);
            ASSERT_EQ(Nc::eOk, text.openStatus());
            EXPECT_EQ(text->contents(), L"АБ \\U+zzzz В\\U+0");
            // The chunks must come back byte for byte, split at the same places and with the
            // escapes still undecoded.
            EXPECT_TRUE(bytes.contains(chunks)) << bytes.toStdString();
        }
        if (body.contains("\xA7")) {   // a record's type and a section's name that are no UTF-8 come back as read
            EXPECT_TRUE(bytes.contains("\n  0\nM\xA7\xA7\n")) << bytes.toStdString();
            EXPECT_TRUE(bytes.contains("\n  2\n\xE6\xE6\n")) << bytes.toStdString();
        }
        if (body.contains("\nENTITIES\n  0\nLINE\n  5\n30")) {
            EXPECT_EQ(2u, ms->entityIds().size());
        }
    }
}
