// Checks a user runs in the real host program (cadhost --render), kept apart from the project's
// tests: a drawing made by another program (ezdxf) shows what CAD programs show of it, a
// multi-line text turned 30 degrees along 30 degrees and a dashed line with its gaps, polyline
// arcs with their own start and end widths as wide as ezdxf draws them, and a centred multi-line
// text and a mirrored text whole, not cut at the picture's edge.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/HostProgramRun.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A text turned 30 degrees from (0, 0), its letters 5 high, and a dashed line along y = -20 from
// x = 0 to 100 (DASHED: dashes of 1.27, gaps of 0.254, ten times as long by the drawing's scale).
const char* const kMake = R"(
import sys, ezdxf
doc = ezdxf.new("R2018", setup=True)
doc.header["$LTSCALE"] = 10
msp = doc.modelspace()
msp.add_mtext("HHHHHHHHHHHHHHHH", dxfattribs={"insert": (0, 0), "char_height": 5, "rotation": 30, "attachment_point": 7})
msp.add_line((0, -20), (100, -20), dxfattribs={"linetype": "DASHED"})
doc.saveas(sys.argv[1])
)";

bool inked(const QImage& image, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy);
            if (image.rect().contains(p) && qGray(image.pixel(p)) < 200)
                return true;
        }
    return false;
}

// Runs Python with the script and its arguments; false (the test then skipped or failed) where
// ezdxf is missing or the script fails.
bool python(const char* script, const QStringList& arguments)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!run.waitForFinished(kOutsideProgramMs)) {
        ADD_FAILURE() << "python did not finish";
        return false;
    }
    const QString error = QString::fromUtf8(run.readAllStandardError());
    if (error.contains(QLatin1String("No module named")))
        return false;
    EXPECT_EQ(run.exitCode(), 0) << error.toStdString();
    return run.exitCode() == 0;
}

// ezdxf's own picture of the drawing: the box (x0, y0, x1, y1) across a picture of W by H pixels.
const char* const kEzdxfPicture = R"(
import sys, ezdxf, matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
path, out = sys.argv[1], sys.argv[2]
x0, y0, x1, y1 = map(float, sys.argv[3:7])
W, H = int(sys.argv[7]), int(sys.argv[8])
doc = ezdxf.readfile(path)
fig = plt.figure(figsize=(W / 100, H / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
ax.set_axis_off()
props = LayoutProperties.from_layout(doc.modelspace())
props.set_colors("#ffffff")
Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=False, layout_properties=props)
ax.set_xlim(x0, x1)
ax.set_ylim(y0, y1)
fig.savefig(out, dpi=100, facecolor="white")
)";

// The drawing `make` writes (Python given the file's path) opened in the host and drawn by its
// --render; with `ezdxfToo`, ezdxf's picture of the same part of the drawing too. Empty pictures
// where a step failed (reported) or ezdxf is missing (`skipped`).
struct Pictures {
    QImage host, ezdxf;
    bool skipped = false;
};

Pictures pictures(const QTemporaryDir& dir, const char* make, bool ezdxfToo)
{
    Pictures made;
    const QString drawing = dir.filePath(QStringLiteral("other.dxf"));
    if (!python(make, {drawing})) {
        made.skipped = !QFile::exists(drawing);
        return made;
    }
    const QString picture = dir.filePath(QStringLiteral("view.png"));
    const HostRun run = runHostScript(dir.path(), {QStringLiteral("OPEN"), QStringLiteral("@file ") + drawing},
                                      {QStringLiteral("--render"), picture});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    made.host = QImage(picture).convertToFormat(QImage::Format_RGB32);
    if (made.host.isNull() || !ezdxfToo)
        return made;
    // The part of the drawing the host's picture shows: its extents fitted to the picture.
    NcDbDatabase db(false, true);
    if (db.readDwgFile(drawing.toStdWString().c_str()) != Nc::eOk) {
        ADD_FAILURE() << "the drawing does not open";
        return made;
    }
    const QTransform toPixels = DrawingRenderer::fitTransform(DrawingRenderer(&db).extents(), made.host.size());
    const QRectF box = toPixels.inverted().mapRect(QRectF(QPointF(0, 0), made.host.size()));
    const QString reference = dir.filePath(QStringLiteral("ezdxf.png"));
    if (python(kEzdxfPicture, {drawing, reference, QString::number(box.left(), 'g', 17), QString::number(box.top(), 'g', 17),
                               QString::number(box.right(), 'g', 17), QString::number(box.bottom(), 'g', 17),
                               QString::number(made.host.width()), QString::number(made.host.height())}))
        made.ezdxf = QImage(reference).convertToFormat(QImage::Format_RGB32);
    return made;
}

// The pixels of the picture that hold ink the test asks for.
long long pixels(const QImage& image, const std::function<bool(QRgb)>& ink)
{
    long long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += ink(image.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST(OtherProgramsPictureChecks, PolylineArcsWithWidthsAreAsWideAsEzdxfDrawsThem)
{
    // A light polyline (red) and a 2D polyline (blue), each a half circle of radius 20 whose width
    // grows from 0 to 6 along it, then an arc back narrowing from 6 to 2.
    const char* const make = R"(
import sys, ezdxf
doc = ezdxf.new("R2018")
msp = doc.modelspace()
points = [(0, 0, 0, 6, 1), (40, 0, 6, 2, -1), (60, 0, 0, 0, 0)]
msp.add_lwpolyline(points, format="xyseb", dxfattribs={"color": 1})
line = msp.add_polyline2d([(x, y - 50) for x, y, *_ in points], dxfattribs={"color": 5})
for vertex, (_, _, start, end, bulge) in zip(line.vertices, points):
    vertex.dxf.start_width, vertex.dxf.end_width, vertex.dxf.bulge = start, end, bulge
doc.saveas(sys.argv[1])
)";
    QTemporaryDir dir;
    const Pictures made = pictures(dir, make, true);
    if (made.skipped)
        VELKA_SKIP_OR_FAIL("ezdxf's drawing add-on (python3-ezdxf, python3-matplotlib) is not installed");
    ASSERT_FALSE(made.host.isNull());
    ASSERT_FALSE(made.ezdxf.isNull());
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 90 && qGreen(c) < 90; };
    for (const auto& [what, ink] : {std::pair{"the light polyline", std::function<bool(QRgb)>(red)}, {"the 2D polyline", blue}}) {
        SCOPED_TRACE(what);
        const long long host = pixels(made.host, ink), ezdxf = pixels(made.ezdxf, ink);
        ASSERT_GT(ezdxf, 10000) << "ezdxf draws the bands";
        EXPECT_GT(host, ezdxf * 85 / 100) << host << " pixels of its colour against ezdxf's " << ezdxf;
        EXPECT_LT(host, ezdxf * 115 / 100) << host << " pixels of its colour against ezdxf's " << ezdxf;
    }
}

TEST(OtherProgramsPictureChecks, ACentredMTextAndAMirroredTextAreDrawnWhole)
{
    // Each alone in its drawing, so that its extents alone place it in the picture: a multi-line
    // text attached at its middle centre, a text mirrored backward, one upside down and turned.
    const char* const texts[] = {
        "msp.add_mtext(r'CENTRED\\PTEXT', dxfattribs={'insert': (0, 0), 'char_height': 5, 'attachment_point': 5})",
        "msp.add_text('MIRROR X', dxfattribs={'insert': (0, 0), 'height': 5, 'text_generation_flag': 2})",
        "msp.add_text('MIRROR Y', dxfattribs={'insert': (0, 0), 'height': 5, 'text_generation_flag': 4, 'rotation': 30})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string make = std::string("import sys, ezdxf\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\n") + text
                               + "\ndoc.saveas(sys.argv[1])\n";
        QTemporaryDir dir;
        const Pictures made = pictures(dir, make.c_str(), false);
        if (made.skipped)
            VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
        ASSERT_FALSE(made.host.isNull());
        const auto ink = [](QRgb c) { return qGray(c) < 200; };
        EXPECT_GT(pixels(made.host, ink), 2000) << "its letters are drawn";
        // Nothing at the picture's edge: the picture holds the text whole.
        const QImage& image = made.host;
        long long atEdge = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y : {0, 1, 2, image.height() - 3, image.height() - 2, image.height() - 1})
                atEdge += ink(image.pixel(x, y)) ? 1 : 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x : {0, 1, 2, image.width() - 3, image.width() - 2, image.width() - 1})
                atEdge += ink(image.pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(atEdge, 0) << "ink at the picture's edge: the text is cut";
    }
}

TEST(OtherProgramsPictureChecks, TurnedTextAndDashedLineAreDrawnAsCadProgramsDrawThem)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("other.dxf"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMake), drawing});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString error = QString::fromUtf8(python.readAllStandardError());
    if (error.contains(QLatin1String("No module named")))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    ASSERT_EQ(python.exitCode(), 0) << error.toStdString();

    const QString picture = dir.filePath(QStringLiteral("view.png"));
    const HostRun run = runHostScript(dir.path(), {QStringLiteral("OPEN"), QStringLiteral("@file ") + drawing},
                                      {QStringLiteral("--render"), picture});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << run.out.toStdString();

    // Where the host's picture puts the drawing: its extents fitted to the picture.
    NcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(drawing.toStdWString().c_str()), Nc::eOk);
    const QTransform toPixels = DrawingRenderer::fitTransform(DrawingRenderer(&db).extents(), image.size());
    const double pixel = 1 / toPixels.m11();

    // The text's middle height, 25 and 40 along 30 degrees: inked; 25 and 40 along 0 degrees
    // (where a text not turned would be), and along -81 degrees (where degrees taken as radians
    // would turn it): bare.
    const double turn = M_PI / 6;
    for (double along : {25.0, 40.0}) {
        const QPointF on(along * std::cos(turn) - 2.5 * std::sin(turn), along * std::sin(turn) + 2.5 * std::cos(turn));
        EXPECT_TRUE(inked(image, toPixels.map(on), 2)) << "along 30 degrees at " << along;
        EXPECT_FALSE(inked(image, toPixels.map(QPointF(along, 2.5)), 2)) << "along 0 degrees at " << along;
        const double wrong = 30 - 8 * M_PI;   // 30 radians: about -81 degrees
        EXPECT_FALSE(inked(image, toPixels.map(QPointF(along * std::cos(wrong), along * std::sin(wrong))), 2))
            << "along 30 radians at " << along;
    }

    // The dashed line: inked at the middle of each dash, bare at the middle of each gap.
    const double dash = 12.7, gap = 2.54;
    int dashes = 0, gaps = 0;
    for (double start = 0; start + dash + gap <= 100; start += dash + gap) {
        dashes += inked(image, toPixels.map(QPointF(start + dash / 2, -20)), 1);
        gaps += !inked(image, toPixels.map(QPointF(start + dash + gap / 2, -20)), gap / pixel > 8 ? 1 : 0);
    }
    EXPECT_EQ(dashes, 6);
    EXPECT_EQ(gaps, 6);
}
