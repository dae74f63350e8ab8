// Details of other programs' drawings drawn as CAD programs draw them: a sheet's viewport whose
// view is twisted, texts fitted between their two points, mirrored texts, a hatch's island style,
// a leader's own arrowhead and its size, the view's extents about texts.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/InkOfColour.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// The drawing of the entities given (with the header variables given) at 5 pixels a unit, (0, 0)
// near the lower left corner; a null image where it does not open.
QImage drawn(const QByteArray& header, const QByteArray& entities, const QByteArray& tables = {}, const QByteArray& blocks = {})
{
    QByteArray text = "  0\nSECTION\n  2\nHEADER\n" + header + "  0\nENDSEC\n";
    if (!tables.isEmpty())
        text += "  0\nSECTION\n  2\nTABLES\n" + tables + "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n";
    text += "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    file.close();
    NcDbDatabase db(false, true);
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
        ADD_FAILURE() << QString::fromStdWString(db.lastFileError()).toStdString();
        return {};
    }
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

TEST(DetailsDrawn, ALeaderDrawsTheArrowheadItsOwnSettingsGive)
{
    // The arrowheads' blocks, as CAD programs name them.
    QByteArray tables = "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n4\n";
    QByteArray blocks;
    for (const auto& [handle, name] : {std::pair{"1F", "*Model_Space"}, {"1B", "*Paper_Space"}, {"40", "_DOT"}, {"41", "_OBLIQUE"}}) {
        tables += QByteArray("  0\nBLOCK_RECORD\n  5\n") + handle + "\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n" + name + "\n";
        blocks += QByteArray("  0\nBLOCK\n  8\n0\n  2\n") + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n  3\n" + name + "\n  0\nENDBLK\n  8\n0\n";
    }
    tables += "  0\nENDTAB\n  0\nTABLE\n  2\nAPPID\n  5\n2\n 70\n1\n  0\nAPPID\n  5\n12\n100\nAcDbSymbolTableRecord\n"
              "100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n  0\nENDTAB\n";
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
    EXPECT_FALSE(anyInk(image, around(58, 51))) << "no closed arrowhead";

    image = drawn({}, leader("1070\n341\n1005\n41\n"), tables, blocks);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(anyInk(image, around(54, 54), kRed)) << "a stroke across its tip";
    EXPECT_TRUE(anyInk(image, around(46, 46), kRed)) << "a stroke across its tip";
    EXPECT_FALSE(anyInk(image, around(58, 51))) << "no closed arrowhead";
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
