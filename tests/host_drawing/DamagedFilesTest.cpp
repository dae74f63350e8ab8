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
        DrawingTest::SetUp();
        addLayer(L"KVZ_DM");
        const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L"ДМ.1"}, {L"element_id", L"7"}});
        addDynamicProperty(block, realProperty(L"Угол1", 0));
        addDynamicProperty(block, textProperty(L"Видимость1", L"a", {L"a", L"b"}));
        for (int i = 0; i < 3; ++i)
            insert(block, NcGePoint3d(i, i, 0), L"KVZ_DM");
        auto* pl = new NcDbPolyline;
        pl->addVertexAt(0, NcGePoint2d(0, 0), 0.3);
        pl->addVertexAt(1, NcGePoint2d(5, 5));
        appendToModelSpace(pl);
        db->summaryInfo().addCustomSummaryInfo(L"project", L"P");
        path = QDir(dir.path()).filePath(QStringLiteral("valid.dwg"));
        EXPECT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        valid = f.readAll();
    }

    // Reads bytes through a file, as the host does; the database is empty after any failure.
    Nc::ErrorStatus readBytes(const QByteArray& bytes, NcDbDatabase& side)
    {
        const QString damaged = QDir(dir.path()).filePath(QStringLiteral("damaged.dwg"));
        QFile f(damaged);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        return side.readDwgFile(damaged.toStdWString().c_str());
    }

    static void expectEmpty(const NcDbDatabase& side) { EXPECT_EQ(0u, side.objectCount()); }

    QTemporaryDir dir;
    QString path;
    QByteArray valid;
};

} // namespace

TEST_F(DamagedFiles, TruncatedFilesFailWithAMessageAndLeaveAnEmptyDrawing)
{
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
    const Case cases[] = {
        {"  2\ndm_def\n 10\n0.0", "  2\nno_such_block\n 10\n0.0", "вставка отсутствующего блока"},
        {"AcDbPolyline\n 90\n2\n 70\n0\n", "AcDbPolyline\n 90\n2\n 70\nclosed\n", "ожидалось целое число для кода группы 70, прочитано «closed»"},
        {"  0\nEOF\n", "", "неожиданный конец файла"},
    };
    for (const Case& c : cases) {
        // Each case damages text the valid drawing holds.
        ASSERT_TRUE(valid.contains(c.from)) << c.message;
        QByteArray bytes = valid;
        bytes.replace(bytes.indexOf(c.from), c.from.size(), c.to);
        NcDbDatabase side(false, true);
        EXPECT_EQ(Nc::eBadDwgFile, readBytes(bytes, side)) << c.message;
        EXPECT_NE(std::wstring::npos, side.lastFileError().find(QString::fromUtf8(c.message).toStdWString()))
            << QString::fromStdWString(side.lastFileError()).toStdString();
        expectEmpty(side);
    }
    NcDbDatabase side(false, true);
    EXPECT_EQ(Nc::eBadDwgFile, readBytes("garbage\nmore garbage\n", side));
    EXPECT_NE(std::wstring::npos, side.lastFileError().find(L"ожидался код группы (целое число), прочитано «garbage»"));
    // A binary DXF file (its sentinel, then binary groups) is refused as such.
    EXPECT_EQ(Nc::eBadDwgFile, readBytes(QByteArray("AutoCAD Binary DXF\r\n\x1a\x00\x00\x00SECTION\x00\x02\x00HEADER\x00", 41), side));
    EXPECT_NE(std::wstring::npos, side.lastFileError().find(L"строка 1: двоичный DXF не поддерживается"))
        << QString::fromStdWString(side.lastFileError()).toStdString();
    // A file with a BOM and CR LF line ends reads, and so does one whose lines end in CR CR LF: the
    // values keep no carriage return (a section's "ENDSEC" still ends it), so the same objects come back.
    QByteArray crlf = valid;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(Nc::eOk, readBytes("\xEF\xBB\xBF" + crlf, side));
    QByteArray crcrlf = valid;
    crcrlf.replace("\n", "\r\r\n");
    NcDbDatabase doubled(false, true);
    EXPECT_EQ(Nc::eOk, readBytes(crcrlf, doubled));
    EXPECT_EQ(side.objectCount(), doubled.objectCount());
}

TEST_F(DamagedFiles, APlainMultiLineTextItemInAnAttributesDataIsRefused)
{
    // An attribute's extended data may describe its own multi-line text only: a plain
    // multi-line text item after it has no text to apply to.
    {
        NcDbObjectPointer<NcDbBlockReference> reference(modelSpaceIds().front(), NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, reference.openStatus());
        NcDbObjectPointer<NcDbAttribute> attribute(reference->attributeIds().front(), NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, attribute->convertIntoMTextAttribute());
    }
    ASSERT_EQ(Nc::eOk, db->saveAs(path.toStdWString().c_str()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    NcDbDatabase intact(false, true);
    ASSERT_EQ(Nc::eOk, readBytes(bytes, intact));

    const int own = bytes.indexOf("1000\nMTEXTATTRIBUTE\n");
    ASSERT_GE(own, 0);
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
    const QByteArray tokens[] = {"0", "-1", "1e308", "nan", "  0\nSECTION\n", "  0\nENDSEC\n", " 66\n1\n",
                                 "  2\n*U1\n", "1001\nCADHOST_DYN\n", "1000\nVALUES\n", "1071\n999999\n", "\n", "{"};
    int failures = 0, successes = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = valid;
        const int edits = 1 + int(random() % 4);
        for (int k = 0; k < edits && !bytes.isEmpty(); ++k) {
            const int at = int(random() % unsigned(bytes.size()));
            switch (random() % 5) {
            case 0: bytes[at] = char(random() % 256); break;
            case 1: bytes.remove(at, 1 + int(random() % 40)); break;
            case 2: bytes.insert(at, bytes.mid(int(random() % unsigned(bytes.size())), int(random() % 200))); break;
            case 3: bytes.insert(at, tokens[random() % (sizeof tokens / sizeof tokens[0])]); break;
            case 4: bytes.truncate(at); break;
            }
        }
        NcDbDatabase side(false, true);
        std::wstring error;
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
    ASSERT_EQ(1u, ms->entityIds().size());
    NcDbObjectPointer<NcDbBlockReference> ref(ms->entityIds()[0], NcDb::kForRead);
    NcDbExtents ext;
    EXPECT_EQ(Nc::eOk, ref->getGeomExtents(ext));
    EXPECT_TRUE(ext.isValid());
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
    ASSERT_TRUE(renderDrawingToPng(&side, picture, QSize(200, 200)));
    const QImage image(picture);
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
}

TEST_F(DamagedFiles, ArcsWithHugeAnglesDoNotHang)
{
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
    ASSERT_TRUE(disk.place(QStringLiteral("d.dwg"), "an earlier drawing"));
    ASSERT_TRUE(disk.place(QStringLiteral("d.png"), "an earlier picture"));
    ASSERT_TRUE(disk.fill());
    const QString drawing = disk.filePath(QStringLiteral("d.dwg"));
    EXPECT_EQ(Nc::eFileWriteError, db->saveAs(drawing.toStdWString().c_str()));
    EXPECT_TRUE(QString::fromStdWString(db->lastFileError()).endsWith(QStringLiteral("\nНедостаточно места на диске")))
        << QString::fromStdWString(db->lastFileError()).toStdString();
    EXPECT_FALSE(renderDrawingToPng(db, disk.filePath(QStringLiteral("d.png")), QSize(200, 200)));
    QFile kept(drawing), picture(disk.filePath(QStringLiteral("d.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier drawing");
    EXPECT_EQ(picture.readAll(), "an earlier picture");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("d.dwg"), QStringLiteral("d.png")}));
}
