// Details of other programs' drawings drawn as CAD programs draw them: a sheet's viewport whose
// view is twisted, texts fitted between their two points.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/InkOfColour.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The drawing of the entities given (with the header variables given) at 5 pixels a unit, (0, 0)
// near the lower left corner; a null image where it does not open.
QImage drawn(const QByteArray& header, const QByteArray& entities)
{
    const QByteArray text = "  0\nSECTION\n  2\nHEADER\n" + header + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + entities
                          + "  0\nENDSEC\n  0\nEOF\n";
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
