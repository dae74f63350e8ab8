// What the host keeps as read of other programs' drawings is drawn as CAD programs draw it: 3D
// polylines, polygon and subdivision meshes, multilines, arc dimensions, images (their frame),
// wipeouts (hiding what lies beneath), hatches with a spline edge, a viewport's frozen layers and
// a solid fill drawn over a line, in the file's order. Each drawing is made by ezdxf; the ink it
// must leave is stated here.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/InkOfColour.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Ink of the colour (of any, where it is invalid) about a point, or none at all.
struct Ink {
    // The place in drawing units, which the test maps to pixels.
    double x, y;
    QColor color;
    const char* what;
    // False turns the check round: the place must be free of such ink.
    bool inked = true;
};

// kAny is left invalid on purpose, so that it stands for ink of whatever colour.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kAny;

// The invalid colour makes the check strict: a line of whatever colour there fails it, not just
// one of the case's own.
Ink none(double x, double y, const char* what)
{
    return {x, y, QColor(), what, false};
}

struct KeptCase {
    // Names the drawing's file as well as the trace, so it must be unique and fit for a file name.
    const char* name;
    const char* make;   // Python with `doc` and `msp`
    std::vector<Ink> ink;
};

// Places are in the units of what is shown, the model or, for the last case, the sheet. There the
// view is 60 high in a frame 60 high, so the scale is 1 and the model's (200, 200) falls on the
// sheet's (50, 50): the circle of radius 10 crosses (60, 50), the frozen one of radius 20 would
// cross (70, 50). Where one thing covers another, the order of the calls is the order in the file
// and decides what is seen.
const KeptCase kCases[] = {
    {"polyline3d", "msp.add_polyline3d([(10, 10, 0), (90, 10, 5), (90, 90, 9)], dxfattribs={'color': 1})",
     {{50, 10, kRed, "its first segment"}, {90, 50, kRed, "its second segment"}, none(50, 50, "off it")}},
    {"polymesh",
     "m = msp.add_polymesh((2, 2), dxfattribs={'color': 3})\n"
     "for (i, j), p in {(0, 0): (10, 10, 0), (0, 1): (90, 10, 0), (1, 0): (10, 90, 0), (1, 1): (90, 90, 0)}.items():\n"
     "    m.set_mesh_vertex((i, j), p)",
     {{50, 10, kGreen, "its first row"}, {10, 50, kGreen, "its first column"}, {90, 50, kGreen, "its last column"},
      none(50, 50, "inside")}},
    {"mesh",
     "e = msp.add_mesh(dxfattribs={'color': 5})\n"
     "with e.edit_data() as d:\n"
     "    d.vertices = [(10, 10, 0), (90, 10, 0), (90, 90, 0), (10, 90, 0)]\n"
     "    d.faces = [(0, 1, 2, 3)]",
     {{50, 10, kBlue, "its face's edge"}, {90, 50, kBlue, "its face's edge"}, none(50, 50, "inside")}},
    {"mline", "msp.add_mline([(10, 50), (90, 50)], dxfattribs={'color': 1, 'style_name': 'Standard', 'scale_factor': 20})",
     {{50, 50, kRed, "its first element, on its vertices"}, {50, 30, kRed, "its second element, 20 below"},
      none(50, 40, "between them")}},
    {"arc_dimension",
     "d = msp.add_arc_dim_cra(center=(50, 10), radius=40, start_angle=30, end_angle=150, distance=5, dimstyle='EZDXF')\n"
     "d.render()",
     {{50, 55, kAny, "its dimension arc"}, none(50, 30, "inside it")}},
    {"image",
     "d = doc.add_image_def(filename='picture.png', size_in_pixel=(100, 50))\n"
     "msp.add_image(d, insert=(10, 20), size_in_units=(80, 40), dxfattribs={'color': 3})",
     {{50, 20, kGreen, "its frame's bottom"}, {90, 40, kGreen, "its frame's right"}, none(50, 40, "inside")}},
    {"wipeout",
     "msp.add_line((0, 50), (100, 50), dxfattribs={'color': 1})\n"
     "msp.add_wipeout([(30, 30), (70, 30), (70, 70), (30, 70)])",
     {{10, 50, kRed, "the line outside"}, none(50, 50, "the line beneath the wipeout")}},
    {"spline_hatch",
     "h = msp.add_hatch(color=5)\n"
     "p = h.paths.add_edge_path()\n"
     "p.add_line((10, 10), (60, 10))\n"
     "p.add_spline(fit_points=[(60, 10), (80, 50), (60, 90)])\n"
     "p.add_line((60, 90), (10, 90))\n"
     "p.add_line((10, 90), (10, 10))",
     {{30, 50, kBlue, "its inside"}, {70, 50, kBlue, "inside its spline edge"}, none(95, 50, "beyond it")}},
    {"solid_over_line",
     "msp.add_line((0, 50), (100, 50), dxfattribs={'color': 1})\n"
     "h = msp.add_hatch(color=5)\n"
     "h.paths.add_polyline_path([(30, 30), (70, 30), (70, 70), (30, 70)], is_closed=True)",
     {{10, 50, kRed, "the line outside"}, {50, 50, kBlue, "the fill over the line"}}},
    {"viewport_frozen_layer",
     "doc.layers.add('HIDDEN', color=3)\n"
     "msp.add_circle((200, 200), 10, dxfattribs={'color': 1})\n"
     "msp.add_circle((200, 200), 20, dxfattribs={'layer': 'HIDDEN'})\n"
     "sheet = doc.layout('Layout1')\n"
     "vp = sheet.add_viewport(center=(50, 50), size=(80, 60), view_center_point=(200, 200), view_height=60)\n"
     "vp.frozen_layers = ['HIDDEN']\n"
     "doc.header['$TILEMODE'] = 0\n"
     "for e in list(sheet):\n"
     "    if e.dxftype() == 'VIEWPORT' and e.dxf.id == 1: sheet.delete_entity(e)",
     {{60, 50, kRed, "the circle of a layer shown"}, none(70, 50, "the circle of the frozen layer")}},
};

// Looks at the 3 x 3 pixels about the rounded place, so a line one pixel off is still found, and a
// place meant to be free needs its neighbours free too. Pixels outside the image count as without
// ink, so a case's places should lie inside it.
bool inkOf(const QImage& image, QPointF at, const QColor& color)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy);
            if (image.rect().contains(p) && inkOfColour(image.pixelColor(p), color))
                return true;
        }
    return false;
}

} // namespace

// Makes the drawings in a single run of Python, which saves starting it and loading ezdxf for each
// case, then reads and paints them one at a time and checks the listed places.
TEST(KeptKindsDrawn, EachLeavesTheInkCadProgramsShow)
{
    QTemporaryDir dir;
    QString script = QStringLiteral("import sys, ezdxf\n");
    // Each case starts with a new doc and msp, so nothing drawn by one reaches the next. The
    // case's code is put in at the outermost level and must begin without indentation. Both
    // arguments go into one call, so a percent mark with a digit in the Python text is not taken
    // for a placeholder.
    for (const KeptCase& c : kCases)
        script += QStringLiteral("doc = ezdxf.new('R2018', setup=True)\nmsp = doc.modelspace()\n%1\ndoc.saveas(sys.argv[1] + '/%2.dxf')\n")
                      .arg(QString::fromUtf8(c.make), QLatin1String(c.name));
    QProcess python;
    // After -c and the script, the directory is sys.argv[1], where the script saves its files.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.path()});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString error = QString::fromUtf8(python.readAllStandardError());
    // This comes before the exit code is checked, since a failed import also ends Python with a
    // code other than 0 and would be reported as a failure.
    if (error.contains(QLatin1String("No module named")))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    ASSERT_EQ(python.exitCode(), 0) << error.toStdString();

    for (const KeptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        NcDbDatabase db(false, true);
        const QString path = dir.filePath(QLatin1String(c.name) + QStringLiteral(".dxf"));
        // A drawing that cannot be read ends the whole test, while wrong ink below is only noted
        // and the other cases still run.
        ASSERT_EQ(db.readDwgFile(path.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        QImage image(QSize(600, 600), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, which could pass for ink.
        image.fill(Qt::white);
        // Five pixels to a unit with y turned upwards: x becomes 5x + 20 and y becomes 580 - 5y,
        // so (50, 50) falls on pixel (270, 330). The 600 pixels show -4 to 116 units each way, a
        // margin about the 0 to 100 the cases use.
        const QTransform toPixels(5, 0, 0, -5, 20, 580);
        {
            // The inner block ends the painter before the image's pixels are read; the renderer,
            // declared first, outlives the painter, and the database outlives both.
            DrawingRenderer renderer(&db);
            renderer.setBackground(Qt::white);
            QPainter painter(&image);
            renderer.render(painter, toPixels);
        }
        // One comparison serves both kinds of place: ink found where it is expected, and none
        // found where none() says so.
        for (const Ink& ink : c.ink)
            EXPECT_EQ(inkOf(image, toPixels.map(QPointF(ink.x, ink.y)), ink.color), ink.inked)
                << (ink.inked ? "no ink at " : "ink at ") << ink.what;
    }
}
