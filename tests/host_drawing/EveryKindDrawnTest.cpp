// Every entity type the reader makes an entity of its own of is drawn as CAD programs draw it: for
// each, a drawing of that one entity, and the ink it must leave (where, of which colour, where a
// gap or the edge of a width must leave none), and of its variants (arcs with their widths, texts
// every way placed, turned and mirrored). A type added to the reader without a case here fails.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/InkOfColour.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// A place in the drawing (a small square about a point, or a box) and whether ink of the colour
// (any ink, where the colour is invalid) must be there or none at all.
struct Ink {
    QRectF world;
    QColor color;
    bool inked = true;
    const char* what = "";
};

Ink at(double x, double y, QColor color, const char* what, double half = 0.3)
{
    return {QRectF(x - half, y - half, 2 * half, 2 * half), color, true, what};
}

Ink noneAt(double x, double y, const char* what, double half = 0.3)
{
    return {QRectF(x - half, y - half, 2 * half, 2 * half), QColor(), false, what};
}

Ink within(QRectF box, QColor color, const char* what)
{
    return {box, color, true, what};
}

Ink noneWithin(QRectF box, const char* what)
{
    return {box, QColor(), false, what};
}

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

struct KindCase {
    QByteArray header;     // header variables
    QByteArray tables;     // table records (line types)
    QByteArray blocks;     // blocks
    QByteArray entities;   // the one entity (a viewport's drawing has its model too)
    std::vector<Ink> ink;
};

QByteArray section(const char* name, const QByteArray& body)
{
    return QByteArray("  0\nSECTION\n  2\n") + name + "\n" + body + "  0\nENDSEC\n";
}

// A line type of dashes 1 long and gaps 0.5 long.
const QByteArray kDashed = "  0\nTABLE\n  2\nLTYPE\n 70\n1\n  0\nLTYPE\n  2\nDASHED\n 70\n0\n  3\n__ __\n 72\n65\n 73\n2\n"
                           " 40\n1.5\n 49\n1.0\n 49\n-0.5\n  0\nENDTAB\n";

// The cases by entity type. The view maps the drawing 5 pixels a unit, (0, 0) 20 pixels from the
// image's left and bottom edges.
std::map<std::string, KindCase> kindCases()
{
    std::map<std::string, KindCase> cases;
    // Dashes 4 long, gaps 2: the pattern scaled by the drawing's 2 and the line's own 2.
    cases["LINE"] = {"  9\n$LTSCALE\n 40\n2.0\n", kDashed, {},
                     "  0\nLINE\n  8\n0\n  6\nDASHED\n 62\n1\n 48\n2.0\n 10\n0.0\n 20\n50.0\n 11\n100.0\n 21\n50.0\n",
                     {at(2, 50, kRed, "the first dash"), noneAt(5, 50, "the first gap"), at(8, 50, kRed, "the second dash"),
                      noneAt(11, 50, "the second gap"), at(98, 50, kRed, "the last dash")}};
    cases["CIRCLE"] = {{}, {}, {}, "  0\nCIRCLE\n  8\n0\n 62\n3\n 10\n50.0\n 20\n50.0\n 40\n30.0\n",
                       {at(80, 50, kGreen, "right"), at(20, 50, kGreen, "left"), at(50, 80, kGreen, "top"),
                        noneAt(50, 50, "the centre"), noneAt(65, 50, "inside")}};
    cases["ARC"] = {{}, {}, {}, "  0\nARC\n  8\n0\n 62\n5\n 10\n50.0\n 20\n50.0\n 40\n30.0\n 50\n0.0\n 51\n90.0\n",
                    {at(71.21, 71.21, kBlue, "its middle"), noneAt(20, 50, "the rest of its circle"),
                     noneAt(50, 20, "the rest of its circle")}};
    cases["POINT"] = {{}, {}, {}, "  0\nPOINT\n  8\n0\n 62\n1\n 10\n50.0\n 20\n50.0\n",
                      {at(50, 50, kRed, "the point"), noneAt(52, 50, "beside it")}};
    // Of constant width 4: 20 pixels wide, its ends square.
    cases["LWPOLYLINE"] = {{}, {}, {},
                           "  0\nLWPOLYLINE\n100\nAcDbEntity\n  8\n0\n 62\n5\n100\nAcDbPolyline\n 90\n2\n 70\n0\n 43\n4.0\n"
                           " 10\n10.0\n 20\n50.0\n 10\n90.0\n 20\n50.0\n",
                           {at(50, 51.6, kBlue, "within its width"), at(50, 48.4, kBlue, "within its width"),
                            noneAt(50, 52.5, "beyond its width"), noneAt(50, 47.5, "beyond its width"),
                            at(10.4, 50, kBlue, "its start"), noneAt(8.8, 50, "before its square start"),
                            noneAt(91.2, 50, "after its square end")}};
    cases["TEXT"] = {{}, {}, {}, "  0\nTEXT\n  8\n0\n 62\n1\n 10\n10.0\n 20\n40.0\n 40\n10.0\n  1\nHHHH\n",
                     {within(QRectF(10, 40, 20, 10), kRed, "its letters"), noneWithin(QRectF(0, 20, 60, 17), "below it"),
                      noneWithin(QRectF(0, 53, 60, 20), "above it")}};
    // At 30 degrees (group 50 is in degrees): along 30 degrees, not along 0.
    cases["MTEXT"] = {{}, {}, {},
                      "  0\nMTEXT\n100\nAcDbEntity\n  8\n0\n 62\n3\n100\nAcDbMText\n 10\n10.0\n 20\n10.0\n 40\n5.0\n 71\n7\n"
                      "  1\nHHHHHHHHHH\n 50\n30.0\n",
                      {within(QRectF(24, 20, 4, 4), kGreen, "along 30 degrees"), noneWithin(QRectF(28, 10.5, 6, 3), "along 0 degrees"),
                       noneWithin(QRectF(10, -10, 10, 18), "below its start")}};
    // In the drawing itself (not a block's), its tag as CAD programs show it.
    cases["ATTDEF"] = {{}, {}, {}, "  0\nATTDEF\n  8\n0\n 62\n3\n 10\n10.0\n 20\n40.0\n 40\n10.0\n  1\n\n  3\nPrompt\n  2\nTAG\n 70\n0\n",
                       {within(QRectF(10, 40, 15, 10), kGreen, "its tag"), noneWithin(QRectF(0, 20, 60, 17), "below it")}};
    // A block of a circle of its reference's colour, inserted twice its size.
    cases["INSERT"] = {{}, {}, "  0\nBLOCK\n  8\n0\n  2\nMARK\n 70\n0\n 10\n0.0\n 20\n0.0\n  3\nMARK\n"
                               "  0\nCIRCLE\n  8\n0\n 62\n0\n 10\n0.0\n 20\n0.0\n 40\n5.0\n  0\nENDBLK\n  8\n0\n",
                       "  0\nINSERT\n  8\n0\n 62\n1\n  2\nMARK\n 10\n50.0\n 20\n50.0\n 41\n2.0\n 42\n2.0\n",
                       {at(60, 50, kRed, "its circle, scaled"), at(50, 40, kRed, "its circle, scaled"),
                        noneAt(55, 50, "inside its circle")}};
    // A wedge: from no width to 6 over its length (3 each side at its end).
    cases["POLYLINE"] = {{}, {}, {},
                         "  0\nPOLYLINE\n  8\n0\n 62\n3\n 66\n1\n 10\n0.0\n 20\n0.0\n 70\n0\n"
                         "  0\nVERTEX\n  8\n0\n 10\n10.0\n 20\n50.0\n 40\n0.0\n 41\n6.0\n"
                         "  0\nVERTEX\n  8\n0\n 10\n90.0\n 20\n50.0\n  0\nSEQEND\n  8\n0\n",
                         {at(85, 52, kGreen, "its wide end"), at(85, 48, kGreen, "its wide end"),
                          noneAt(15, 52, "beside its narrow start"), at(50, 50, kGreen, "its middle")}};
    // A sheet's viewport: its frame, and the model seen through it at its scale (1:1 here).
    cases["VIEWPORT"] = {"  9\n$TILEMODE\n 70\n0\n", {}, {},
                         "  0\nCIRCLE\n  8\n0\n 62\n1\n 10\n200.0\n 20\n200.0\n 40\n10.0\n"
                         "  0\nVIEWPORT\n 67\n1\n  8\n0\n 62\n3\n 10\n50.0\n 20\n50.0\n 40\n80.0\n 41\n60.0\n 68\n1\n 69\n2\n"
                         " 12\n200.0\n 22\n200.0\n 45\n60.0\n",
                         {at(10, 50, kGreen, "its frame's left edge"), at(50, 20, kGreen, "its frame's bottom edge"),
                          at(60, 50, kRed, "the model's circle"), noneAt(50, 50, "inside the circle")}};
    cases["HATCH"] = {{}, {}, {},
                      "  0\nHATCH\n100\nAcDbEntity\n  8\n0\n 62\n5\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n"
                      "230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n2\n 72\n0\n 73\n1\n 93\n4\n 10\n30.0\n 20\n30.0\n"
                      " 10\n70.0\n 20\n30.0\n 10\n70.0\n 20\n70.0\n 10\n30.0\n 20\n70.0\n 97\n0\n 75\n0\n 76\n1\n 98\n0\n",
                      {at(50, 50, kBlue, "its inside", 2), at(31, 69, kBlue, "its corner"), noneAt(27, 50, "outside it")}};
    // Two cells of 30 by 10 from (10, 60) down; the grid and the first cell's text.
    const QByteArray cell = "171\n1\n172\n0\n173\n0\n174\n0\n175\n1\n176\n1\n 91\n262144\n178\n0\n145\n0.0\n 92\n0\n"
                            "  1\nHHH\n170\n5\n140\n5.0\n  7\nStandard\n";
    cases["ACAD_TABLE"] = {{}, {}, {},
                           "  0\nACAD_TABLE\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 10\n10.0\n 20\n60.0\n 30\n0.0\n"
                           "100\nAcDbTable\n280\n0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n 90\n22\n 91\n1\n 92\n2\n141\n10.0\n"
                           "142\n30.0\n142\n30.0\n" + cell + cell,
                           {at(25, 60, kBlack, "its top edge"), at(40, 55, kBlack, "the line between its cells"),
                            at(70, 55, kBlack, "its right edge"), within(QRectF(20, 52, 10, 6), kBlack, "the first cell's text"),
                            noneAt(50, 40, "below it")}};
    return cases;
}

// Texts and multi-line texts placed every way about their point: "HHHH" 10 high at (50, 50), its
// letters about 40 long, by alignment (horizontal, vertical: a multi-line text's attachment),
// turn and mirror flags; ink about the middle of where the letters must stand, none about where
// they would stand unmirrored.
struct Placed {
    double along, up;   // the middle of the letters from the point, along and across the text
};

Ink placedInk(const Placed& p, double turn, QColor color, const char* what, bool inked = true)
{
    const double x = 50 + p.along * std::cos(turn) - p.up * std::sin(turn), y = 50 + p.along * std::sin(turn) + p.up * std::cos(turn);
    return inked ? at(x, y, color, what, 2) : noneAt(x, y, what, 2);
}

// Variants of a type's drawing beside its case in kindCases(): what each must show.
std::multimap<std::string, std::pair<std::string, KindCase>> kindVariants()
{
    std::multimap<std::string, std::pair<std::string, KindCase>> variants;
    // A half circle from (10, 50) to (90, 50) through (50, 10), its width from 0 to 8 along it:
    // 4 at its middle, nearly 8 near its end, nearly nothing near its start.
    const double r = M_PI / 180;
    const auto onArc = [&](double degrees, double radius) { return std::pair(50 + radius * std::cos(degrees * r), 50 + radius * std::sin(degrees * r)); };
    const auto [outX, outY] = onArc(350, 43);
    const auto [inX, inY] = onArc(350, 37);
    const auto [startX, startY] = onArc(190, 42);
    const std::vector<Ink> band = {at(50, 11.6, kBlue, "within its width at its middle"), at(50, 8.4, kBlue, "within its width at its middle"),
                                   noneAt(50, 13.2, "beyond its width at its middle"), noneAt(50, 6.8, "beyond its width at its middle"),
                                   at(outX, outY, kBlue, "within its width near its end"), at(inX, inY, kBlue, "within its width near its end"),
                                   noneAt(startX, startY, "beyond its width near its start")};
    variants.insert({"LWPOLYLINE", {"an arc widening from 0 to 8",
                                    {{}, {}, {},
                                     "  0\nLWPOLYLINE\n100\nAcDbEntity\n  8\n0\n 62\n5\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
                                     " 10\n10.0\n 20\n50.0\n 40\n0.0\n 41\n8.0\n 42\n1.0\n 10\n90.0\n 20\n50.0\n",
                                     band}}});
    variants.insert({"POLYLINE", {"an arc widening from 0 to 8",
                                  {{}, {}, {},
                                   "  0\nPOLYLINE\n  8\n0\n 62\n5\n 66\n1\n 10\n0.0\n 20\n0.0\n 70\n0\n"
                                   "  0\nVERTEX\n  8\n0\n 10\n10.0\n 20\n50.0\n 40\n0.0\n 41\n8.0\n 42\n1.0\n"
                                   "  0\nVERTEX\n  8\n0\n 10\n90.0\n 20\n50.0\n  0\nSEQEND\n  8\n0\n",
                                   band}}});
    const double w = 40, h = 10;
    for (int turn : {0, 90})
        for (int mirror : {0, 2, 4})
            for (int hmode : {0, 1, 2})
                for (int vmode : {0, 1, 2, 3}) {
                    // As read: the letters' middle from the point, then mirrored about it.
                    const double a0 = hmode == 0 ? 0 : hmode == 1 ? -w / 2 : -w;
                    const double u0 = vmode == 0 ? 0 : vmode == 1 ? 0.24 * h : vmode == 2 ? -h / 2 : -h;
                    const Placed plain{a0 + w / 2, u0 + h / 2};
                    const Placed mirrored{mirror & 2 ? -plain.along : plain.along, mirror & 4 ? -plain.up : plain.up};
                    std::vector<Ink> ink = {placedInk(mirrored, turn * r, kRed, "the letters' middle")};
                    if (std::hypot(mirrored.along - plain.along, mirrored.up - plain.up) > 6)
                        ink.push_back(placedInk(plain, turn * r, kRed, "where they stand unmirrored", false));
                    const QByteArray groups = " 50\n" + QByteArray::number(turn) + ".0\n 71\n" + QByteArray::number(mirror) + "\n 72\n"
                                            + QByteArray::number(hmode) + "\n 11\n50.0\n 21\n50.0\n100\nAcDbText\n 73\n" + QByteArray::number(vmode) + "\n";
                    variants.insert({"TEXT", {"turned " + std::to_string(turn) + ", mirrored " + std::to_string(mirror) + ", aligned "
                                                  + std::to_string(hmode) + " " + std::to_string(vmode),
                                              {{}, {}, {},
                                               "  0\nTEXT\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbText\n 10\n50.0\n 20\n50.0\n 40\n10.0\n"
                                               "  1\nHHHH\n" + groups,
                                               ink}}});
                }
    for (int turn : {0, 90, 210})
        for (int attachment = 1; attachment <= 9; ++attachment) {
            const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
            const Placed middle{(column == 0 ? 0 : column == 1 ? -w / 2 : -w) + w / 2, row == 0 ? -h / 2 : row == 1 ? 0 : h / 2};
            variants.insert({"MTEXT", {"turned " + std::to_string(turn) + ", attached at " + std::to_string(attachment),
                                       {{}, {}, {},
                                        "  0\nMTEXT\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbMText\n 10\n50.0\n 20\n50.0\n 40\n10.0\n 71\n"
                                            + QByteArray::number(attachment) + "\n  1\nHHHH\n 50\n" + QByteArray::number(turn) + ".0\n",
                                        {placedInk(middle, turn * r, kRed, "the letters' middle"),
                                         placedInk({middle.along, middle.up + 14}, turn * r, kRed, "above them", false),
                                         placedInk({middle.along, middle.up - 14}, turn * r, kRed, "below them", false)}}}});
        }
    return variants;
}

// Whether a pixel of the image in the world box is ink of the colour.
bool anyInk(const QImage& image, const QTransform& toPixels, const QRectF& world, const QColor& color)
{
    const QRect box = toPixels.mapRect(world).toAlignedRect() & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (inkOfColour(image.pixelColor(x, y), color))
                return true;
    return false;
}

} // namespace

TEST(EveryKindDrawn, EachTypeTheReaderMakesLeavesItsInk)
{
    const std::map<std::string, KindCase> cases = kindCases();
    const std::multimap<std::string, std::pair<std::string, KindCase>> variants = kindVariants();
    QTemporaryDir dir;
    const auto check = [&](const std::string& type, const KindCase& c) {
        QByteArray text;
        if (!c.header.isEmpty())
            text += section("HEADER", c.header);
        if (!c.tables.isEmpty())
            text += section("TABLES", c.tables);
        if (!c.blocks.isEmpty())
            text += section("BLOCKS", c.blocks);
        text += section("ENTITIES", c.entities) + "  0\nEOF\n";
        const QString path = dir.filePath(QString::fromStdString(type) + ".dxf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(path.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        QImage image(QSize(600, 600), QImage::Format_RGB32);
        image.fill(Qt::white);
        const QTransform toPixels(5, 0, 0, -5, 20, 580);
        {
            DrawingRenderer renderer(&db);
            renderer.setBackground(Qt::white);
            QPainter painter(&image);
            renderer.render(painter, toPixels);
        }
        for (const Ink& ink : c.ink)
            EXPECT_EQ(anyInk(image, toPixels, ink.world, ink.color), ink.inked)
                << (ink.inked ? "no ink at " : "ink at ") << ink.what << " (" << ink.world.center().x() << ", "
                << ink.world.center().y() << ")";
    };
    for (const std::string& type : ncdbDxfEntityTypesRead()) {
        SCOPED_TRACE(type);
        const auto found = cases.find(type);
        ASSERT_NE(found, cases.end()) << "no drawing states what " << type << " draws";
        check(type, found->second);
        const auto [from, to] = variants.equal_range(type);
        for (auto v = from; v != to; ++v) {
            SCOPED_TRACE(v->second.first);
            check(type, v->second.second);
        }
    }
}
