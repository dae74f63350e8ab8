// Details of other programs' drawings drawn as CAD programs draw them: a sheet's viewport whose
// view is twisted, texts fitted between their two points, mirrored texts, a hatch's island style,
// a leader's own arrowhead and its size, the arrowheads a dimension's block inserts, the view's
// extents about texts.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/InkOfColour.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the drawing of the entities given (with the header variables, tables and blocks given);
// false where it does not open.
bool readInto(NcDbDatabase& db, const QByteArray& header, const QByteArray& entities, const QByteArray& tables,
              const QByteArray& blocks, const QByteArray& objects = {})
{
    QByteArray text = "  0\nSECTION\n  2\nHEADER\n" + header + "  0\nENDSEC\n";
    if (!tables.isEmpty())
        text += "  0\nSECTION\n  2\nTABLES\n" + tables + "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n";
    text += "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n";
    if (!objects.isEmpty())
        text += "  0\nSECTION\n  2\nOBJECTS\n" + objects + "  0\nENDSEC\n";
    text += "  0\nEOF\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
        ADD_FAILURE() << QString::fromStdWString(db.lastFileError()).toStdString();
        return false;
    }
    return true;
}

// The drawing of the entities given (with the header variables given) at 5 pixels a unit, (0, 0)
// near the lower left corner; a null image where it does not open.
QImage drawn(const QByteArray& header, const QByteArray& entities, const QByteArray& tables = {}, const QByteArray& blocks = {},
             const QByteArray& objects = {})
{
    NcDbDatabase db(false, true);
    if (!readInto(db, header, entities, tables, blocks, objects))
        return {};
    QImage image(QSize(600, 600), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawingRenderer renderer(&db);
    renderer.setBackground(Qt::white);
    QPainter painter(&image);
    renderer.render(painter, QTransform(5, 0, 0, -5, 20, 580));
    return image;
}

// Whether the box of the drawing holds ink of the colour (any ink, for an invalid colour).
bool anyInk(const QImage& image, const QRectF& world, const QColor& color = QColor())
{
    const QRect box = QTransform(5, 0, 0, -5, 20, 580).mapRect(world).toAlignedRect() & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (!color.isValid() ? image.pixelColor(x, y) != QColor(Qt::white) : inkOfColour(image.pixelColor(x, y), color))
                return true;
    return false;
}

QRectF around(double x, double y)
{
    return QRectF(x - 0.3, y - 0.3, 0.6, 0.6);
}

const QColor kRed(255, 0, 0);

// The standard arrowheads' names as CAD programs name their blocks, each with a handle of its own
// from A0 on (A0 the first).
const char* const kArrowNames[] = {"_DOTSMALL", "_DOTBLANK", "_SMALL", "_ORIGIN", "_ORIGIN2", "_OPEN", "_OPEN30", "_OPEN90",
                                   "_CLOSED", "_CLOSEDBLANK", "_BOXFILLED", "_BOXBLANK", "_DATUMFILLED", "_DATUMBLANK",
                                   "_INTEGRAL", "_ARCHTICK", "_NONE"};

QByteArray arrowHandle(int k)
{
    return QByteArray::number(0xA0 + k, 16).toUpper();
}

// The tables and blocks of a drawing whose arrowheads' blocks are named as CAD programs name them
// (_DOT of handle 40, _OBLIQUE of 41, the others of kArrowNames, all empty, as files give them),
// with a block TAG (42) of a circle in the colour of its reference about (0, 0) and an attribute
// (43) "WWWWWW" 5 high from (0, 0), and a user's own arrowhead MYARROW (9F) of a line by block from
// (0, 0) to (-1, 1).
std::pair<QByteArray, QByteArray> arrowBlocks()
{
    QByteArray tables = "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n5\n";
    QByteArray blocks;
    std::vector<std::pair<QByteArray, QByteArray>> named = {{"1F", "*Model_Space"}, {"1B", "*Paper_Space"}, {"40", "_DOT"},
                                                            {"41", "_OBLIQUE"}, {"42", "TAG"}, {"9F", "MYARROW"}};
    for (int k = 0; k < int(std::size(kArrowNames)); ++k)
        named.emplace_back(arrowHandle(k), kArrowNames[k]);
    for (const auto& [handle, name] : named) {
        tables += QByteArray("  0\nBLOCK_RECORD\n  5\n") + handle + "\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n" + name + "\n";
        blocks += QByteArray("  0\nBLOCK\n  8\n0\n  2\n") + name + "\n 70\n" + (name == QByteArray("TAG") ? "2" : "0")
                + "\n 10\n0.0\n 20\n0.0\n  3\n" + name + "\n";
        if (name == QByteArray("TAG"))
            blocks += "  0\nCIRCLE\n  8\n0\n 62\n0\n 10\n0.0\n 20\n0.0\n 40\n3.0\n"
                      "  0\nATTDEF\n  5\n43\n  8\n0\n 10\n0.0\n 20\n0.0\n 40\n5.0\n  1\nWWWWWW\n  3\nNumber\n  2\nNUM\n 70\n0\n";
        if (name == QByteArray("MYARROW"))
            blocks += "  0\nLINE\n  8\n0\n 62\n0\n 10\n0.0\n 20\n0.0\n 11\n-1.0\n 21\n1.0\n";
        blocks += "  0\nENDBLK\n  8\n0\n";
    }
    tables += "  0\nENDTAB\n  0\nTABLE\n  2\nAPPID\n  5\n2\n 70\n1\n  0\nAPPID\n  5\n12\n100\nAcDbSymbolTableRecord\n"
              "100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n  0\nENDTAB\n";
    return {tables, blocks};
}

// Where each standard arrowhead by its block's name (the blocks empty, as files give them) and a
// user's own block must leave ink and where none, its tip at (50, 50), 12 long, pointing to -x (the
// line it ends along y = 50 on the right).
struct ArrowCase {
    const char* name;
    std::vector<QPointF> inked, bare;
};

std::vector<ArrowCase> arrowCases()
{
    return {
        {"_DOTSMALL", {{50, 51}}, {{50, 52.5}, {58, 51}}},
        {"_DOTBLANK", {{50, 56}, {44, 50}}, {{50, 53}, {58, 51}}},
        {"_SMALL", {{50, 53}}, {{50, 56}, {50, 51.5}}},
        {"_ORIGIN", {{50, 56}, {44, 50}}, {{47, 53}, {58, 51}}},
        {"_ORIGIN2", {{50, 56}, {50, 53}}, {{50, 54.5}, {58, 51}}},
        {"_OPEN", {{56, 51}, {56, 49}}, {{62, 51}, {59, 50.6}}},
        {"_OPEN30", {{56, 51.55}, {56, 48.45}}, {{62, 51}, {59, 50.6}}},
        {"_OPEN90", {{56, 54.24}, {56, 45.76}}, {{56, 51}, {62, 51}}},
        {"_CLOSED", {{56, 51}, {62, 51}}, {{59, 50.6}}},
        {"_CLOSEDBLANK", {{56, 51}, {62, 51}}, {{59, 50.6}}},
        {"_BOXFILLED", {{47, 53}, {53, 47}}, {{50, 57}, {58, 51.5}}},
        {"_BOXBLANK", {{44, 53}, {56, 47}}, {{47, 53}, {58, 51.5}}},
        {"_DATUMFILLED", {{53, 51.5}, {50, 55}}, {{48, 50}, {58, 54}}},
        {"_DATUMBLANK", {{50, 55}, {50, 45}}, {{53, 51.5}, {48, 50}}},
        {"_INTEGRAL", {{51.24, 53}, {48.76, 47}}, {{58, 51}, {53, 53}}},
        {"_ARCHTICK", {{54, 54}, {46, 46}, {54.57, 53.43}}, {{58, 51}}},
        {"_NONE", {}, {{58, 51}, {50, 52}, {48, 50}}},
        {"MYARROW", {{56, 44}, {61, 39}}, {{58, 51}, {56, 56}}},
    };
}

// A colour as a multileader writes it: kind 0xC2 red, green and blue, 0xC3 an index, 0xC1 by
// block, 0xC0 by layer.
QByteArray rawColor(std::uint32_t kind, std::uint32_t value)
{
    return QByteArray::number(std::int32_t(kind << 24 | value));
}

} // namespace

TEST(DetailsDrawn, ATwistedViewportTurnsTheModelAboutItsViewCentre)
{
    // A red line of 20 from (200, 200) along x; the viewport (80 by 60 about (50, 50), 1:1) turned
    // 30 degrees, its view centre the line's start in the turned coordinates.
    const double turn = 30 * M_PI / 180;
    const QPointF centre(200 * std::cos(turn) - 200 * std::sin(turn), 200 * std::sin(turn) + 200 * std::cos(turn));
    const QImage image = drawn("  9\n$TILEMODE\n 70\n0\n",
                               "  0\nLINE\n  8\n0\n 62\n1\n 10\n200.0\n 20\n200.0\n 11\n220.0\n 21\n200.0\n"
                               "  0\nVIEWPORT\n 67\n1\n  8\n0\n 62\n3\n 10\n50.0\n 20\n50.0\n 40\n80.0\n 41\n60.0\n 68\n1\n 69\n2\n"
                               " 12\n" + QByteArray::number(centre.x(), 'f', 6) + "\n 22\n" + QByteArray::number(centre.y(), 'f', 6)
                                   + "\n 45\n60.0\n 51\n30.0\n");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(50, 50), kRed)) << "the line's start at the frame's centre";
    EXPECT_TRUE(anyInk(image, around(50 + 10 * std::cos(turn), 50 + 10 * std::sin(turn)), kRed)) << "its middle, along 30 degrees";
    EXPECT_TRUE(anyInk(image, around(50 + 18 * std::cos(turn), 50 + 18 * std::sin(turn)), kRed)) << "near its end";
    EXPECT_FALSE(anyInk(image, around(60, 50))) << "where the line would lie untwisted";
    EXPECT_FALSE(anyInk(image, around(50 + 10 * std::cos(turn), 50 - 10 * std::sin(turn)))) << "where it would lie twisted the other way";
}

TEST(DetailsDrawn, FittedAndAlignedTextsSpanTheirTwoPoints)
{
    // From (10, 10) to (90, 10): a fitted text keeps its height of 5, an aligned one grows to keep
    // its proportions.
    const QByteArray fitted = "  0\nTEXT\n  8\n0\n 62\n1\n 10\n10.0\n 20\n10.0\n 40\n5.0\n  1\nHHHH\n 72\n5\n 11\n90.0\n 21\n10.0\n";
    QImage image = drawn({}, fitted);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, QRectF(10, 10, 4, 5), kRed)) << "its first letter at its position";
    EXPECT_TRUE(anyInk(image, QRectF(84, 10, 6, 5), kRed)) << "its last letter reaching its alignment point";
    EXPECT_FALSE(anyInk(image, QRectF(92, 5, 20, 20))) << "past its alignment point";
    EXPECT_FALSE(anyInk(image, QRectF(10, 17, 80, 10))) << "above its height";

    QByteArray aligned = fitted;
    aligned.replace(" 72\n5\n", " 72\n3\n").replace("HHHH", "HH");
    image = drawn({}, aligned);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, QRectF(10, 25, 6, 15), kRed)) << "its first letter, grown";
    EXPECT_TRUE(anyInk(image, QRectF(84, 25, 6, 15), kRed)) << "its last letter, grown, at its alignment point";
    EXPECT_FALSE(anyInk(image, QRectF(92, 5, 20, 40))) << "past its alignment point";
}

TEST(DetailsDrawn, MirroredTextsAreDrawnMirroredAboutTheirInsertionPoint)
{
    const QByteArray text = "  0\nTEXT\n  8\n0\n 62\n1\n 10\n50.0\n 20\n50.0\n 40\n5.0\n  1\nHHHH\n";
    QImage image = drawn({}, text + " 71\n2\n");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, QRectF(38, 50, 10, 5), kRed)) << "backward: before its insertion point";
    EXPECT_FALSE(anyInk(image, QRectF(52, 45, 20, 15))) << "backward: nothing after it";

    image = drawn({}, text + " 71\n4\n");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, QRectF(50, 45, 10, 4.5), kRed)) << "upside down: below its baseline";
    EXPECT_FALSE(anyInk(image, QRectF(45, 51, 25, 10))) << "upside down: nothing above it";
}

TEST(DetailsDrawn, AHatchFillsItsIslandsAsItsIslandStyleSays)
{
    // A solid fill of a square of 60 about a square island of 20, itself about one of 6.
    const auto square = [](int flags, double from, double to) {
        const QByteArray a = QByteArray::number(from, 'f', 1), b = QByteArray::number(to, 'f', 1);
        return " 92\n" + QByteArray::number(flags) + "\n 72\n0\n 73\n1\n 93\n4\n 10\n" + a + "\n 20\n" + a + "\n 10\n" + b
             + "\n 20\n" + a + "\n 10\n" + b + "\n 20\n" + b + "\n 10\n" + a + "\n 20\n" + b + "\n 97\n0\n";
    };
    const auto hatch = [&](int style) {
        return "  0\nHATCH\n100\nAcDbEntity\n  8\n0\n 62\n5\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n"
               "230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n3\n"
             + square(3, 0, 60) + square(2, 20, 40) + square(2, 27, 33) + " 75\n" + QByteArray::number(style) + "\n 76\n1\n 98\n0\n";
    };
    const QColor blue(0, 0, 255);
    struct Expected {
        int style;
        bool island, innermost;
    };
    for (const Expected& x : {Expected{0, false, true}, Expected{1, false, false}, Expected{2, true, true}}) {
        SCOPED_TRACE(x.style);
        const QImage image = drawn({}, hatch(x.style));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(anyInk(image, around(10, 10), blue)) << "the outer area";
        EXPECT_EQ(anyInk(image, around(23, 23), blue), x.island) << "the island";
        EXPECT_EQ(anyInk(image, around(30, 30), blue), x.innermost) << "the island in the island";
    }
}

TEST(DetailsDrawn, TheViewsExtentsHoldTextsReachingPastTheGeometry)
{
    // A line from (50, 0) to (100, 0); a text of height 5 ending at its start (right-aligned),
    // one centred on its end, one whose top is at its start.
    const QByteArray entities = "  0\nLINE\n  8\n0\n 10\n50.0\n 20\n0.0\n 11\n100.0\n 21\n0.0\n"
                                "  0\nTEXT\n  8\n0\n 10\n50.0\n 20\n0.0\n 40\n5.0\n  1\nHHHH\n 72\n2\n 11\n50.0\n 21\n0.0\n"
                                "  0\nTEXT\n  8\n0\n 10\n100.0\n 20\n0.0\n 40\n5.0\n  1\nHHHH\n 72\n1\n 11\n100.0\n 21\n0.0\n"
                                "  0\nTEXT\n  8\n0\n 10\n60.0\n 20\n0.0\n 40\n5.0\n  1\nHHHH\n 72\n0\n 11\n60.0\n 21\n0.0\n"
                                "100\nAcDbText\n 73\n3\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.dxf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n");
    file.close();
    NcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(path.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
    const NcDbExtents extents = DrawingRenderer(&db).extents();
    ASSERT_TRUE(extents.isValid());
    EXPECT_LT(extents.minPoint().x, 40) << "the right-aligned text before the line";
    EXPECT_GT(extents.maxPoint().x, 105) << "the centred text past its end";
    EXPECT_LT(extents.minPoint().y, -4) << "the text hanging from its top";
}

TEST(DetailsDrawn, TheViewsExtentsHoldTextsMirroredAttachedAndTurned)
{
    // "HHHH" 5 high at (50, 0): about 20 long. The extents must reach where the letters are (a
    // bound given beyond each side, NaN for none) and not as far as they would stand otherwise
    // (unmirrored, attached at the top left, not turned).
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QByteArray entity;
        double belowX, aboveX, belowY, aboveY;   // the extents reach below, above these
        double fromX, toX, fromY, toY;           // and stay within these
    };
    const QByteArray text = "  0\nTEXT\n  8\n0\n 10\n50.0\n 20\n0.0\n 40\n5.0\n  1\nHHHH\n";
    const QByteArray mtext = "  0\nMTEXT\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n50.0\n 20\n0.0\n 40\n5.0\n  1\nHHHH\n";
    for (const Case& c : {Case{"a text mirrored backward: before its point", text + " 71\n2\n", 40, none, none, none, none, 55, none, none},
                          Case{"a text upside down: below its point", text + " 71\n4\n", none, 60, -4, none, 45, none, none, none},
                          Case{"a middle-centre text: about its point", mtext + " 71\n5\n", 45, 55, -2, 2, none, none, none, none},
                          Case{"a bottom-right text: before and above its point", mtext + " 71\n9\n", 40, none, none, 4, none, 55, none, none},
                          Case{"a top-left text turned 90 degrees: above its point, its lines to its right",
                               mtext + " 71\n1\n 50\n90.0\n", none, 54, none, 10, 45, 61, none, none}}) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        ASSERT_TRUE(readInto(db, {}, c.entity, {}, {}));
        const NcDbExtents extents = DrawingRenderer(&db).extents();
        ASSERT_TRUE(extents.isValid());
        const NcGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
        const auto below = [](double value, double bound) { return std::isnan(bound) || value < bound; };
        EXPECT_TRUE(below(lo.x, c.belowX)) << lo.x;
        EXPECT_TRUE(below(-hi.x, -c.aboveX)) << hi.x;
        EXPECT_TRUE(below(lo.y, c.belowY)) << lo.y;
        EXPECT_TRUE(below(-hi.y, -c.aboveY)) << hi.y;
        EXPECT_TRUE(below(-lo.x, -c.fromX)) << lo.x;
        EXPECT_TRUE(below(hi.x, c.toX)) << hi.x;
        EXPECT_TRUE(below(-lo.y, -c.fromY)) << lo.y;
        EXPECT_TRUE(below(hi.y, c.toY)) << hi.y;
    }
}

TEST(DetailsDrawn, ALeaderDrawsTheArrowheadItsOwnSettingsGive)
{
    const auto [tables, blocks] = arrowBlocks();
    // From (50, 50) to (90, 50); its own settings: an arrowhead of 12, the block given.
    const auto leader = [](const QByteArray& arrow) {
        return "  0\nLEADER\n  5\n50\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbLeader\n  3\nStandard\n 71\n1\n 72\n0\n 73\n3\n"
               " 76\n2\n 10\n50.0\n 20\n50.0\n 30\n0.0\n 10\n90.0\n 20\n50.0\n 30\n0.0\n"
               "1001\nACAD\n1000\nDSTYLE\n1002\n{\n1070\n41\n1040\n12.0\n" + arrow + "1002\n}\n";
    };
    QImage image = drawn({}, leader({}), tables, blocks);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(58, 51), kRed)) << "a closed arrowhead 12 long";
    EXPECT_FALSE(anyInk(image, around(58, 52.5))) << "beside the arrowhead";

    image = drawn({}, leader("1070\n341\n1005\n40\n"), tables, blocks);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(50, 52), kRed)) << "a dot about its tip";
    EXPECT_TRUE(anyInk(image, around(48, 50), kRed)) << "a dot about its tip";
    EXPECT_TRUE(anyInk(image, around(50, 55.5), kRed)) << "a dot as wide as the arrowhead is long";
    EXPECT_FALSE(anyInk(image, around(50, 56.5))) << "beyond the dot";
    EXPECT_FALSE(anyInk(image, around(58, 51))) << "no closed arrowhead";

    image = drawn({}, leader("1070\n341\n1005\n41\n"), tables, blocks);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(54, 54), kRed)) << "a stroke across its tip";
    EXPECT_TRUE(anyInk(image, around(46, 46), kRed)) << "a stroke across its tip";
    EXPECT_FALSE(anyInk(image, around(58, 51))) << "no closed arrowhead";
    EXPECT_FALSE(anyInk(image, around(54.57, 53.43))) << "a hairline stroke";

    // Every other standard one by its block's name (the blocks empty, as files give them), and a
    // user's own block.
    for (const ArrowCase& c : arrowCases()) {
        SCOPED_TRACE(c.name);
        const auto k = std::find(std::begin(kArrowNames), std::end(kArrowNames), std::string(c.name));
        const QByteArray handle = k == std::end(kArrowNames) ? QByteArray("9F") : arrowHandle(int(k - std::begin(kArrowNames)));
        image = drawn({}, leader("1070\n341\n1005\n" + handle + "\n"), tables, blocks);
        ASSERT_FALSE(image.isNull());
        for (const QPointF& p : c.inked)
            EXPECT_TRUE(anyInk(image, around(p.x(), p.y()), kRed)) << "ink at " << p.x() << ", " << p.y();
        for (const QPointF& p : c.bare)
            EXPECT_FALSE(anyInk(image, around(p.x(), p.y()))) << "no ink at " << p.x() << ", " << p.y();
    }
}

// A dimension draws the arrowheads its block inserts: a user's own block as it is, a standard
// arrowhead's block that the file defines empty (as many do) as its name gives it.
TEST(DetailsDrawn, ADimensionDrawsTheArrowheadsItsBlockInserts)
{
    auto [tables, blocks] = arrowBlocks();
    // The dimension's block and an empty one of no arrowhead's name among the block records.
    tables.insert(tables.indexOf("  0\nENDTAB\n"), "  0\nBLOCK_RECORD\n  5\n70\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                                                   "  2\n*D1\n  0\nBLOCK_RECORD\n  5\n71\n100\nAcDbSymbolTableRecord\n"
                                                   "100\nAcDbBlockTableRecord\n  2\nEMPTY\n");
    blocks += "  0\nBLOCK\n  8\n0\n  2\nEMPTY\n 70\n0\n 10\n0.0\n 20\n0.0\n  3\nEMPTY\n  0\nENDBLK\n  8\n0\n";
    // Its block: the dimension line by block from (50, 50) to (90, 50), the arrowhead given at
    // (50, 50), 12 long, pointing to -x.
    const auto dimension = [&](const QByteArray& arrow) {
        QByteArray withBlock = blocks;
        withBlock += "  0\nBLOCK\n  8\n0\n  2\n*D1\n 70\n1\n 10\n0.0\n 20\n0.0\n  3\n*D1\n"
                     "  0\nLINE\n  8\n0\n 62\n0\n 10\n50.0\n 20\n50.0\n 11\n90.0\n 21\n50.0\n"
                     "  0\nINSERT\n  8\n0\n 62\n0\n  2\n" + arrow + "\n 10\n50.0\n 20\n50.0\n 41\n12.0\n 42\n12.0\n 50\n180.0\n"
                     "  0\nENDBLK\n  8\n0\n";
        const QByteArray entity = "  0\nDIMENSION\n  5\n60\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbDimension\n  2\n*D1\n"
                                  " 10\n90.0\n 20\n50.0\n 30\n0.0\n 11\n70.0\n 21\n52.0\n 31\n0.0\n 70\n32\n  3\nStandard\n"
                                  "100\nAcDbAlignedDimension\n 13\n50.0\n 23\n40.0\n 33\n0.0\n 14\n90.0\n 24\n40.0\n 34\n0.0\n"
                                  "100\nAcDbRotatedDimension\n";
        return drawn({}, entity, tables, withBlock);
    };
    // A dot as wide as the arrowhead is long, and its tail.
    QImage image = dimension("_DOT");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(50, 55.5), kRed)) << "a dot of the arrowhead's size about its tip";
    EXPECT_TRUE(anyInk(image, around(44.5, 50), kRed)) << "a dot of the arrowhead's size about its tip";
    EXPECT_FALSE(anyInk(image, around(50, 56.5))) << "beyond the dot";
    for (const ArrowCase& c : arrowCases()) {
        SCOPED_TRACE(c.name);
        image = dimension(c.name);
        ASSERT_FALSE(image.isNull());
        for (const QPointF& p : c.inked)
            EXPECT_TRUE(anyInk(image, around(p.x(), p.y()), kRed)) << "ink at " << p.x() << ", " << p.y();
        for (const QPointF& p : c.bare)
            EXPECT_FALSE(anyInk(image, around(p.x(), p.y()))) << "no ink at " << p.x() << ", " << p.y();
    }
    // An empty block of another name is no arrowhead: nothing where the closed one would be.
    image = dimension("EMPTY");
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(anyInk(image, around(58, 51))) << "no arrowhead";
}

TEST(DetailsDrawn, AnMTextParagraphAlignsItsLinesInTheBoxAndCaretCodesBreakLines)
{
    // 80 wide from (10, 80), top left: a centred paragraph, a right-aligned one, a left-aligned one
    // whose "^J" starts another line.
    const QImage image = drawn({}, "  0\nMTEXT\n  8\n0\n 62\n1\n 10\n10.0\n 20\n80.0\n 40\n5.0\n 41\n80.0\n 71\n1\n"
                                   "  1\n\\pxqc;HH\\P\\pxqr;HH\\P\\pxql;HH^JKK\n");
    ASSERT_FALSE(image.isNull());
    const double first = 75, step = 5 * 1.667;
    const auto row = [&](int line, double from, double to) {
        return QRectF(from, first - step * line + 0.5, to - from, 4);
    };
    EXPECT_TRUE(anyInk(image, row(0, 45, 55), kRed)) << "the centred line in the middle of the box";
    EXPECT_FALSE(anyInk(image, row(0, 8, 30))) << "the centred line not at the left";
    EXPECT_TRUE(anyInk(image, row(1, 80, 90), kRed)) << "the right-aligned line at the box's right";
    EXPECT_FALSE(anyInk(image, row(1, 8, 60))) << "the right-aligned line not at the left or middle";
    EXPECT_TRUE(anyInk(image, row(2, 10, 16), kRed)) << "the left-aligned line at the left";
    EXPECT_FALSE(anyInk(image, row(2, 24, 60))) << "\"^J\" is no text of the line";
    EXPECT_TRUE(anyInk(image, row(3, 10, 16), kRed)) << "the line \"^J\" starts";
}

namespace {

// A multileader of the colour 3 (green) with one leader from (20, 50) to (40, 50), its dogleg on to
// (48, 50), an arrowhead of 8, its own groups after its context (`own`) and its content: a text
// "HH" 5 high whose top left is at (50, 52) in the colour given, or the block TAG at (60, 50).
QByteArray multileader(const QByteArray& own, const QByteArray& textColor, bool block = false,
                       const QByteArray& lineGroups = {})
{
    const QByteArray content = block ? QByteArray("290\n0\n296\n1\n341\n42\n 15\n60.0\n 25\n50.0\n 35\n0.0\n 16\n1.0\n 26\n1.0\n"
                                                  " 36\n1.0\n 46\n0.0\n 93\n") + rawColor(0xC3, 1) + "\n"
                                     : "290\n1\n304\nHH\n 12\n50.0\n 22\n52.0\n 32\n0.0\n 42\n0.0\n 43\n0.0\n 90\n" + textColor
                                           + "\n171\n1\n296\n0\n";
    return "  0\nMULTILEADER\n  5\n60\n100\nAcDbEntity\n  8\n0\n 62\n3\n100\nAcDbMLeader\n270\n2\n300\nCONTEXT_DATA{\n"
           " 40\n1.0\n 10\n48.0\n 20\n50.0\n 30\n0.0\n 41\n5.0\n140\n8.0\n145\n2.0\n"
         + content
         + "302\nLEADER{\n290\n1\n291\n1\n 10\n40.0\n 20\n50.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n 90\n0\n 40\n8.0\n"
           "304\nLEADER_LINE{\n 10\n20.0\n 20\n50.0\n 30\n0.0\n" + lineGroups + "305\n}\n271\n0\n303\n}\n301\n}\n" + own;
}

} // namespace

TEST(DetailsDrawn, AMultileaderDrawsItsLeadersAndTextInTheirOwnColours)
{
    const auto [tables, blocks] = arrowBlocks();
    const QColor green(0, 255, 0), blue(0, 0, 255), black(0, 0, 0);
    // Its leaders' colour (overridden: bit 2 of 90), the text's; by block they take the
    // multileader's green, by layer the layer's (layer 0 is drawn in the foreground's black).
    struct Case {
        QByteArray leader, text;
        QColor leaderInk, textInk;
    };
    for (const Case& c : {Case{rawColor(0xC2, 0xFF0000), rawColor(0xC3, 5), kRed, blue},
                          Case{rawColor(0xC3, 5), rawColor(0xC2, 0xFF0000), blue, kRed},
                          Case{rawColor(0xC1, 0), rawColor(0xC1, 0), green, green},
                          Case{rawColor(0xC0, 0), rawColor(0xC3, 1), black, kRed}}) {
        SCOPED_TRACE(c.leader.toStdString());
        const QImage image = drawn({}, multileader(" 90\n2\n170\n1\n 91\n" + c.leader + "\n172\n2\n", c.text), tables, blocks);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(anyInk(image, around(30, 50), c.leaderInk)) << "the leader's line";
        EXPECT_TRUE(anyInk(image, around(22, 50), c.leaderInk)) << "its arrowhead";
        EXPECT_TRUE(anyInk(image, around(44, 50), c.leaderInk)) << "its dogleg";
        EXPECT_TRUE(anyInk(image, QRectF(50, 47, 8, 5), c.textInk)) << "its text";
        if (c.textInk != c.leaderInk)
            EXPECT_FALSE(anyInk(image, QRectF(50, 47, 8, 5), c.leaderInk)) << "its text not in the leader's colour";
    }
}

TEST(DetailsDrawn, ASelectedMultileaderIsDrawnAllInTheHighlight)
{
    // Its leaders red, its text blue, its own colour green: selected, all of it in the highlight.
    const auto [tables, blocks] = arrowBlocks();
    NcDbDatabase db(false, true);
    ASSERT_TRUE(readInto(db, {}, multileader(" 90\n2\n170\n1\n 91\n" + rawColor(0xC2, 0xFF0000) + "\n172\n2\n", rawColor(0xC3, 5)),
                         tables, blocks));
    QImage image(QSize(600, 600), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawingRenderer renderer(&db);
    renderer.setBackground(Qt::white);
    NcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(space, db.currentSpaceId(), NcDb::kForRead), Nc::eOk);
    renderer.setHighlighted(space->entityIds());
    space->close();
    QPainter painter(&image);
    renderer.render(painter, QTransform(5, 0, 0, -5, 20, 580));
    painter.end();
    const QColor highlight = DrawingRenderer::highlightColor();
    EXPECT_TRUE(anyInk(image, around(30, 50), highlight)) << "the leader's line";
    EXPECT_TRUE(anyInk(image, QRectF(50, 47, 8, 5), highlight)) << "its text";
    EXPECT_FALSE(anyInk(image, QRectF(15, 40, 50, 20), kRed)) << "nothing in its leaders' own red";
    EXPECT_FALSE(anyInk(image, QRectF(15, 40, 50, 20), QColor(0, 0, 255))) << "nothing in its text's own blue";
}

TEST(DetailsDrawn, AMultileaderTakesFromItsStyleWhatItDoesNotOverride)
{
    // Its style (70): leaders red with dots. The multileader's own blue leaders and oblique
    // strokes count only where it says it overrides them (bits 2 and 9 of 90).
    const auto [tables, blocks] = arrowBlocks();
    const QByteArray style = "  0\nMLEADERSTYLE\n  5\n70\n100\nAcDbMLeaderStyle\n173\n1\n 91\n" + rawColor(0xC2, 0xFF0000)
                           + "\n341\n40\n 44\n8.0\n";
    const QColor blue(0, 0, 255);
    struct Case {
        int overrides;
        QColor ink;
        bool dot;
    };
    for (const Case& c : {Case{0, kRed, true}, Case{2, blue, true}, Case{256, kRed, false}, Case{258, blue, false}}) {
        SCOPED_TRACE(c.overrides);
        const QImage image = drawn({}, multileader("340\n70\n 90\n" + QByteArray::number(c.overrides) + "\n170\n1\n 91\n"
                                                       + rawColor(0xC3, 5) + "\n342\n41\n 42\n8.0\n172\n2\n",
                                                   rawColor(0xC1, 0)),
                                   tables, blocks, style);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(anyInk(image, around(30, 50), c.ink)) << "the leader's line";
        EXPECT_EQ(anyInk(image, around(20, 51.5), c.ink), c.dot) << "the style's dot";
        EXPECT_EQ(anyInk(image, around(23.5, 53.5), c.ink), !c.dot) << "its own oblique stroke";
    }
}

TEST(DetailsDrawn, AMultileaderDrawsTheArrowheadItsOwnSettingsGive)
{
    const auto [tables, blocks] = arrowBlocks();
    struct Case {
        const char* what;
        QByteArray own, line;
        bool closed, dot, stroke;
    };
    // The multileader's own (342), else none (the closed filled one); a leader line's own (94 its
    // index, 345 the block) before the multileader's.
    for (const Case& c : {Case{"its own closed filled", {}, {}, true, false, false},
                          Case{"its own dot", "342\n40\n", {}, false, true, false},
                          Case{"its own oblique stroke", "342\n41\n", {}, false, false, true},
                          Case{"the line's own dot", "342\n41\n 94\n0\n345\n40\n", " 91\n0\n", false, true, false}}) {
        SCOPED_TRACE(c.what);
        const QImage image = drawn({}, multileader(" 90\n256\n170\n1\n" + c.own, rawColor(0xC1, 0), false, c.line), tables, blocks);
        ASSERT_FALSE(image.isNull());
        const QColor green(0, 255, 0);
        EXPECT_TRUE(anyInk(image, around(30, 50), green)) << "the leader's line";
        EXPECT_EQ(anyInk(image, around(26, 50.6), green), c.closed) << "a closed arrowhead 8 long";
        EXPECT_EQ(anyInk(image, around(20, 51.5), green), c.dot) << "a dot about its tip";
        EXPECT_EQ(anyInk(image, around(23.5, 53.5), green), c.stroke) << "a stroke across its tip";
    }
}

TEST(DetailsDrawn, ABlockMultileaderShowsTheAttributeValuesItHolds)
{
    // The block TAG: a circle by block (the content's red) and the attribute NUM, whose
    // definition's value is "WWWWWW"; the multileader holds "I".
    const auto [tables, blocks] = arrowBlocks();
    const QImage image = drawn({}, multileader("170\n1\n172\n1\n330\n43\n177\n1\n 44\n0.0\n302\nI\n", {}, true), tables, blocks);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(63, 50), kRed)) << "the block's circle in the content's colour";
    EXPECT_TRUE(anyInk(image, QRectF(60, 50.5, 2, 4))) << "the value held";
    EXPECT_FALSE(anyInk(image, QRectF(64, 51, 20, 4))) << "no default value beside it";
}

namespace {

// A reference of the block TAG at (10, 120) with an attribute whose text embeds a multi-line text of three
// lines 5 high, "AA", "BB" and "CC", its top left at (10, 80); its own groups (a single line,
// "71 2": of several lines) first.
QByteArray multiLineAttribute()
{
    return "  0\nINSERT\n  8\n0\n  2\nTAG\n 10\n10.0\n 20\n120.0\n 66\n1\n"
           "  0\nATTRIB\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbText\n 10\n10.0\n 20\n80.0\n 30\n0.0\n"
           " 40\n5.0\n  1\nAA\n100\nAcDbAttribute\n  2\nNUM\n 70\n0\n 74\n3\n 71\n2\n 72\n0\n 11\n10.0\n 21\n80.0\n 31\n0.0\n"
           "101\nEmbedded Object\n 10\n10.0\n 20\n80.0\n 30\n0.0\n 40\n5.0\n 41\n60.0\n 46\n0.0\n 71\n1\n 72\n5\n"
           "  1\nAA\\PBB\\PCC\n  0\nSEQEND\n  8\n0\n";
}

} // namespace

TEST(DetailsDrawn, AMultiLineAttributeShowsAllItsLines)
{
    const auto [tables, blocks] = arrowBlocks();
    const QByteArray entities = multiLineAttribute();
    const QImage image = drawn({}, entities, tables, blocks);
    ASSERT_FALSE(image.isNull());
    const double step = 5 * 1.667;
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(anyInk(image, QRectF(10, 75.5 - step * line, 8, 4), kRed)) << "line " << line + 1;
    EXPECT_FALSE(anyInk(image, QRectF(0, 55, 9.5, 30))) << "nothing mirrored before its position";
    EXPECT_FALSE(anyInk(image, QRectF(30, 55, 60, 30))) << "nothing stretched past its lines";
}

TEST(DetailsDrawn, AnMTextFlowsIntoItsColumnsAndSpacesItsLinesAsItSays)
{
    // Lines 5 high from the top left at (10, 100): "A", "B", "C", "D" (4 wide each), 8.335 apart.
    struct Case {
        const char* what;
        QByteArray contents, own, embedded;
        std::vector<QPointF> inked, bare;   // the lower left corners of 4 by 4 boxes
    };
    const double step = 5 * 1.667;
    const auto at = [&](double x, int line) { return QPointF(x, 95.5 - step * line); };
    const QByteArray columns = "101\nEmbedded Object\n 70\n1\n 10\n1.0\n 20\n0.0\n 30\n0.0\n 11\n10.0\n 21\n100.0\n 31\n0.0\n 40\n30.0\n";
    for (const Case& c : {
             Case{"dynamic columns of 15 and 40: the third line starts the second column, 40 to the right",
                  "A\\PB\\PC\\PD", {}, columns + " 41\n0.0\n 71\n2\n 72\n2\n 44\n30.0\n 45\n10.0\n 73\n0\n 74\n0\n 46\n15.0\n 46\n40.0\n",
                  {at(10, 0), at(10, 1), at(50, 0), at(50, 1)}, {at(10, 2), at(10, 3), at(50, 2)}},
             Case{"static columns 50 high: a column break starts the second",
                  "A\\PB\\NC\\PD", {}, columns + " 41\n50.0\n 71\n1\n 72\n2\n 44\n30.0\n 45\n10.0\n 73\n0\n 74\n0\n",
                  {at(10, 0), at(10, 1), at(50, 0), at(50, 1)}, {at(10, 2), at(10, 3)}},
             Case{"dynamic columns of 15 and 40 as files before R2018 give them, in extended data",
                  "A\\PB\\PC\\PD", {},
                  "1001\nACAD\n1000\nACAD_MTEXT_COLUMN_INFO_BEGIN\n1070\n75\n1070\n2\n1070\n79\n1070\n0\n1070\n76\n1070\n2\n"
                  "1070\n78\n1070\n0\n1070\n48\n1040\n30.0\n1070\n49\n1040\n10.0\n1070\n50\n1070\n2\n1040\n15.0\n1040\n40.0\n"
                  "1000\nACAD_MTEXT_COLUMN_INFO_END\n",
                  {at(10, 0), at(10, 1), at(50, 0), at(50, 1)}, {at(10, 2), at(10, 3), at(50, 2)}},
             Case{"no columns: one under the other", "A\\PB\\PC\\PD", {}, {},
                  {at(10, 0), at(10, 1), at(10, 2), at(10, 3)}, {at(50, 0)}},
             Case{"lines twice as far apart", "A\\PB\\PC", " 73\n1\n 44\n2.0\n", {},
                  {at(10, 0), at(10, 2), at(10, 4)}, {at(10, 1), at(10, 3)}},
         }) {
        SCOPED_TRACE(c.what);
        const QImage image = drawn({}, "  0\nMTEXT\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbMText\n 10\n10.0\n 20\n100.0\n 30\n0.0\n"
                                       " 40\n5.0\n 41\n30.0\n 71\n1\n  1\n" + c.contents + "\n" + c.own + c.embedded);
        ASSERT_FALSE(image.isNull());
        for (const QPointF& p : c.inked)
            EXPECT_TRUE(anyInk(image, QRectF(p, QSizeF(4, 4)), kRed)) << "a line at " << p.x() << ", " << p.y();
        for (const QPointF& p : c.bare)
            EXPECT_FALSE(anyInk(image, QRectF(p, QSizeF(4, 4)))) << "no line at " << p.x() << ", " << p.y();
    }
}

TEST(DetailsDrawn, AGradientHatchIsDrawnAsTheGradientItNames)
{
    // A square from (0, 0) to (60, 60) filled with a gradient from red (the first colour) to blue.
    const auto hatch = [](const QByteArray& name, double angle, const QByteArray& colours) {
        return "  0\nHATCH\n100\nAcDbEntity\n  8\n0\n 62\n7\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n"
               "230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n3\n 72\n0\n 73\n1\n 93\n4\n 10\n0.0\n 20\n0.0\n 10\n60.0\n 20\n0.0\n"
               " 10\n60.0\n 20\n60.0\n 10\n0.0\n 20\n60.0\n 97\n0\n 75\n0\n 76\n1\n 98\n0\n450\n1\n451\n0\n460\n"
             + QByteArray::number(angle, 'f', 6) + "\n461\n0.0\n" + colours + "470\n" + name + "\n";
    };
    const QByteArray twoColours = "452\n0\n462\n0.0\n453\n2\n463\n0.0\n421\n16711680\n463\n1.0\n421\n255\n";
    const auto colourAt = [](const QImage& image, double x, double y) {
        return image.pixelColor(QTransform(5, 0, 0, -5, 20, 580).map(QPointF(x, y)).toPoint());
    };
    const auto red = [](const QColor& c) { return c.red() > c.blue() + 120; };
    const auto blue = [](const QColor& c) { return c.blue() > c.red() + 120; };
    struct Case {
        QByteArray name;
        double angle;
        std::vector<QPointF> reds, blues;
    };
    for (const Case& c : {Case{"LINEAR", 0, {{2, 30}}, {{58, 30}}},
                          Case{"LINEAR", M_PI / 2, {{30, 2}}, {{30, 58}}},
                          Case{"CYLINDER", 0, {{2, 30}, {58, 30}}, {{30, 30}}},
                          Case{"INVCYLINDER", 0, {{30, 30}}, {{2, 30}, {58, 30}}},
                          Case{"SPHERICAL", 0, {{2, 2}, {58, 58}}, {{30, 30}}},
                          Case{"INVSPHERICAL", 0, {{30, 30}}, {{2, 2}, {58, 58}}},
                          Case{"HEMISPHERICAL", 0, {{2, 58}, {58, 58}}, {{30, 2}}},
                          Case{"INVHEMISPHERICAL", 0, {{30, 2}}, {{2, 58}, {58, 58}}},
                          Case{"CURVED", 0, {{30, 1}}, {{30, 58}}},
                          Case{"INVCURVED", 0, {{30, 58}}, {{30, 1}}}}) {
        SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(c.angle));
        const QImage image = drawn({}, hatch(c.name, c.angle, twoColours));
        ASSERT_FALSE(image.isNull());
        for (const QPointF& p : c.reds)
            EXPECT_TRUE(red(colourAt(image, p.x(), p.y()))) << "the first colour at " << p.x() << ", " << p.y();
        for (const QPointF& p : c.blues)
            EXPECT_TRUE(blue(colourAt(image, p.x(), p.y()))) << "the second colour at " << p.x() << ", " << p.y();
    }
    // One colour (green), its second a tint towards white.
    const QImage image = drawn({}, hatch("LINEAR", 0, "452\n1\n462\n1.0\n453\n1\n463\n0.0\n421\n32768\n"));
    ASSERT_FALSE(image.isNull());
    const QColor left = colourAt(image, 2, 30), right = colourAt(image, 58, 30);
    EXPECT_TRUE(left.green() > 100 && left.red() < 60) << "green at the left";
    EXPECT_TRUE(right.red() > 200 && right.green() > 200 && right.blue() > 200) << "near white at the right";
}

TEST(DetailsDrawn, TheViewsExtentsHoldEveryLineAndColumnOfATextAndAMultileadersText)
{
    const auto [tables, blocks] = arrowBlocks();
    struct Case {
        const char* what;
        QByteArray entities;
        double minY, maxX;   // the extents reach below the one, past the other
    };
    for (const Case& c : {Case{"the attribute's third line, 5 high, its baseline 16.67 below the first's at 75", multiLineAttribute(), 60, 0},
                          Case{"the multileader's text \"HH\" from (50, 52)", multileader(" 90\n0\n170\n1\n", rawColor(0xC1, 0)), 50, 55},
                          Case{"the second of two columns 30 wide, 10 apart, from (10, 100)",
                               "  0\nMTEXT\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n10.0\n 20\n100.0\n 30\n0.0\n 40\n5.0\n"
                               " 41\n30.0\n 71\n1\n  1\nA\\NB\n101\nEmbedded Object\n 70\n1\n 41\n20.0\n 71\n1\n 72\n2\n 44\n30.0\n"
                               " 45\n10.0\n 73\n0\n 74\n0\n",
                               100, 79}}) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        ASSERT_TRUE(readInto(db, {}, c.entities, tables, blocks));
        const NcDbExtents extents = DrawingRenderer(&db).extents();
        ASSERT_TRUE(extents.isValid());
        EXPECT_LT(extents.minPoint().y, c.minY);
        EXPECT_GT(extents.maxPoint().x, c.maxX);
    }
}
