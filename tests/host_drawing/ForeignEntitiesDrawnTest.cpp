// What another program's drawing holds is drawn: splines (through their control points, or through
// their fit points alone), ellipses and elliptic arcs, dimensions by their blocks, every copy of an
// array of references (MINSERT), the texts of table cells written only as the cell's value, and
// multi-line texts wrapped at their width, "\N" breaking the line. The drawing is made by ezdxf,
// which also gives points on each curve; each must be painted, as ezdxf's own drawing paints it.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const kMake = R"(
import sys, ezdxf
doc = ezdxf.new("R2018", setup=True)
msp = doc.modelspace()
def on(name, points):
    for p in points:
        print(name, p.x, p.y)
def along(ellipse, count=7):
    start, end = ellipse.dxf.start_param, ellipse.dxf.end_param
    return ellipse.construction_tool().vertices([start + (end - start) * k / (count - 1) for k in range(count)])
on("spline", msp.add_open_spline([(0, 0), (10, 20), (20, -10), (30, 20), (40, 0)], degree=3).construction_tool().approximate(8))
on("fitted", msp.add_spline(fit_points=[(0, -30), (10, -20), (20, -30), (30, -20)]).construction_tool().approximate(8))
on("ellipse", along(msp.add_ellipse((60, 0), major_axis=(10, 0), ratio=0.5)))
on("arc", along(msp.add_ellipse((60, -25), major_axis=(8, 4), ratio=0.4, start_param=0, end_param=3.5)))
dim = msp.add_linear_dim(base=(0, 40), p1=(0, 30), p2=(40, 30), dimstyle="EZDXF")
dim.render()
print("dimension", 8, 40)
print("dimension", 40, 35)
block = doc.blocks.new("MARK")
block.add_circle((0, 0), 1)
ref = msp.add_blockref("MARK", (100, -30))
ref.grid(size=(5, 4), spacing=(4, 6))
for row in range(5):
    for column in range(4):
        print("copy", 100 + column * 6 + 1, -30 + row * 4)
msp.add_mtext("один два три четыре пять шесть\\Nсемь", dxfattribs={"insert": (0, -45), "char_height": 2.0, "width": 20})
doc.saveas(sys.argv[1])
)";

struct PythonRun {
    bool finished = false;
    int exitCode = -1;
    QString out, error;
};

// Python 3 run with the arguments, waited for at most `msecs`.
PythonRun runPython(const QStringList& arguments, int msecs)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    PythonRun run;
    run.finished = python.waitForFinished(msecs);
    run.exitCode = python.exitCode();
    run.out = QString::fromUtf8(python.readAllStandardOutput());
    run.error = QString::fromUtf8(python.readAllStandardError());
    return run;
}

// Dark pixels within `radius` of a pixel.
bool paintedNear(const QImage& image, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(int(at.x()) + dx, int(at.y()) + dy);
            if (image.rect().contains(p) && qGray(image.pixel(p)) < 140)
                return true;
        }
    return false;
}

} // namespace

TEST(ForeignEntitiesDrawn, CurvesDimensionsArraysAndWrappedTextsArePainted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("drawn.dxf");
    const PythonRun python = runPython({QStringLiteral("-c"), QString::fromUtf8(kMake), path}, kOutsideProgramMs);
    ASSERT_TRUE(python.finished);
    if (python.error.contains("No module named"))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    ASSERT_EQ(python.exitCode, 0) << python.error.toStdString();
    const QStringList points = python.out.split('\n', Qt::SkipEmptyParts);

    NcDbDatabase db(false, true);
    ASSERT_EQ(Nc::eOk, db.readDwgFile(path.toStdWString().c_str()));
    DrawingRenderer renderer(&db);
    renderer.setBackground(Qt::white);
    const QSize size(1600, 1200);
    const NcDbExtents extents = renderer.extents();
    ASSERT_TRUE(extents.isValid());
    // The copies of the array and the lines of the text widen the extents beyond the curves.
    EXPECT_GT(extents.maxPoint().x, 118);
    const QTransform toPixels = DrawingRenderer::fitTransform(extents, size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderer.render(painter, toPixels);
    }
    for (const QString& line : points) {
        const QStringList parts = line.split(' ');
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        const QPointF at = toPixels.map(QPointF(parts[1].toDouble(), parts[2].toDouble()));
        // A curve through fit points is found as ezdxf finds it, within a few pixels.
        EXPECT_TRUE(paintedNear(image, at, parts[0] == QLatin1String("fitted") ? 5 : 2)) << line.toStdString();
    }
    // The text is wrapped at 20 units: nothing beyond them; its lines go below its first.
    const double scale = toPixels.m11();
    const QPointF corner = toPixels.map(QPointF(0, -45));
    bool beyond = false, below = false;
    for (int y = int(corner.y()); y < int(corner.y() + 14 * scale) && y < size.height(); ++y)
        for (int x = int(corner.x()); x < int(corner.x() + 30 * scale) && x < size.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 140;
            beyond = beyond || (dark && x > corner.x() + 21 * scale);
            below = below || (dark && y > corner.y() + 9 * scale);
        }
    EXPECT_FALSE(beyond);
    EXPECT_TRUE(below);
}

namespace {

// What a pixel shows: nothing (near white), a grey or black line, or a line of a hue.
enum class Ink { None, Dark, Red, Green, Blue, Other };

Ink inkOf(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (low >= 200)
        return Ink::None;
    if (high - low < 60)
        return Ink::Dark;
    if (r == high && g < r - 40 && b < r - 40)
        return Ink::Red;
    if (g == high && r < g - 40 && b < g - 40)
        return Ink::Green;
    if (b == high && r < b - 40 && g < b - 40)
        return Ink::Blue;
    return Ink::Other;
}

// Of the inked pixels of `drawn`, the share with a pixel of the same ink in `other` within
// `radius` pixels (1 when `drawn` has none).
double shareNear(const QImage& drawn, const QImage& other, int radius)
{
    long inked = 0, near = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const Ink ink = inkOf(drawn.pixel(x, y));
            if (ink == Ink::None)
                continue;
            ++inked;
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy)
                for (int dx = -radius; dx <= radius && !found; ++dx)
                    found = other.rect().contains(x + dx, y + dy) && inkOf(other.pixel(x + dx, y + dy)) == ink;
            near += found ? 1 : 0;
        }
    return inked == 0 ? 1.0 : double(near) / double(inked);
}

// The column of the rightmost inked pixel, -1 for none.
int rightmostInk(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (inkOf(image.pixel(x, y)) != Ink::None)
                return x;
    return -1;
}

// The columns from the leftmost to the rightmost inked pixel within the rectangle, 0 for none.
int inkedWidth(const QImage& image, const QRect& within)
{
    int left = within.right() + 1, right = within.left() - 1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (inkOf(image.pixel(x, y)) != Ink::None) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

} // namespace

// Each kind of what other programs' drawings hold is drawn as ezdxf's drawing add-on draws it:
// the script drawn_as_ezdxf_draws.py makes one drawing of each (the pattern hatches, leaders,
// multileaders of a text or a block, leaders of both kinds along splines, rays and construction
// lines, traces, solids and 3D faces, a polyface mesh, each inline code of multi-line texts (their
// alignment, slant and paragraph indents among them) and a paragraph of codes wrapped at its width,
// the specials of both kinds of text, a dimension's text in its style's condensed font, points of
// each $PDMODE, a sheet with and without a viewport on the model) and ezdxf's picture of it. The
// host's picture of the same box must match it both ways: of the pixels either draws, at least 85 %
// have a pixel of the same ink (black, red, green, blue or another hue) within 3 pixels in the other
// picture. The two draw texts in the same family, of the width the text's style names; the host
// draws a viewport's frame, ezdxf leaves it out.
TEST(ForeignEntitiesDrawn, EachKindIsDrawnAsEzdxfDrawsIt)
{
    QTemporaryDir dir;
    const QSize size(480, 240);
    const PythonRun python = runPython({QStringLiteral(VELKA_SOURCE_DIR "/tests/host_drawing/drawn_as_ezdxf_draws.py"),
                                        dir.path(), QString::number(size.width()), QString::number(size.height())},
                                       kOutsideProgramMs);
    ASSERT_TRUE(python.finished);
    if (python.error.contains("No module named"))
        VELKA_SKIP_OR_FAIL("ezdxf's drawing add-on (python3-ezdxf, python3-matplotlib) is not installed");
    ASSERT_EQ(python.exitCode, 0) << python.error.toStdString();
    const QStringList cases = python.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(cases.isEmpty());
    constexpr double kShare = 0.85;
    constexpr int kRadius = 3;
    for (const QString& line : cases) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 6) << line.toStdString();
        const QString name = f[0];
        SCOPED_TRACE(name.toStdString());
        NcDbDatabase db(false, true);
        ASSERT_EQ(Nc::eOk, db.readDwgFile(dir.filePath(name + ".dxf").toStdWString().c_str()));
        const bool sheet = f[5] == QLatin1String("1");
        if (sheet) {
            db.setTilemode(0);
            db.setCvport(1);
        }
        // The box across the picture's width, centred in its height, as the script shows it.
        const double x0 = f[1].toDouble(), y0 = f[2].toDouble(), x1 = f[3].toDouble(), y1 = f[4].toDouble();
        const double scale = size.width() / (x1 - x0);
        QTransform toPixels;
        toPixels.translate(size.width() / 2.0, size.height() / 2.0);
        toPixels.scale(scale, -scale);
        toPixels.translate(-(x0 + x1) / 2, -(y0 + y1) / 2);
        DrawingRenderer renderer(&db);
        renderer.setBackground(Qt::white);
        QImage drawn(size, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            renderer.render(painter, toPixels);
        }
        const QImage reference = QImage(dir.filePath(name + ".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), size);
        // A stacked fraction is drawn as CAD programs draw it (parts at 70 % of the height about
        // the line's middle); ezdxf draws its parts at full height, the upper a line above.
        if (name == QLatin1String("mtext_stack"))
            continue;
        // Tracking ("\T2;") spaces the characters as CAD programs do; ezdxf leaves them as they
        // are: the host's text reaches further right, by more than 10 pixels.
        if (name == QLatin1String("mtext_tracking")) {
            EXPECT_GT(rightmostInk(drawn), rightmostInk(reference) + 10);
            continue;
        }
        // A text is as wide as ezdxf draws it in its style's font (a condensed one here): a text of
        // the wider regular face still shares most of its pixels.
        if (name == QLatin1String("dimension_text")) {
            const QRect text(100, 55, 280, 60);   // above the dimension line, between its ticks
            EXPECT_NEAR(inkedWidth(drawn, text), inkedWidth(reference, text), 3);
        }
        EXPECT_GE(shareNear(reference, drawn, kRadius), kShare) << "ezdxf draws what the host does not";
        // The host draws the frame of a viewport on the model, which ezdxf leaves out.
        if (name != QLatin1String("sheet_window")) {
            EXPECT_GE(shareNear(drawn, reference, kRadius), kShare) << "the host draws what ezdxf does not";
        }
    }
}
