// Checks a user runs in the real host program (cadhost --render), kept apart from the project's
// tests: a drawing made by another program (ezdxf) shows what CAD programs show of it, a
// multi-line text turned 30 degrees along 30 degrees and a dashed line with its gaps.

#include "NrxDbGate.h"
#include "cadhost/DrawingRenderer.h"
#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace

TEST(OtherProgramsPictureChecks, TurnedTextAndDashedLineAreDrawnAsCadProgramsDrawThem)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("other.dxf"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMake), drawing});
    ASSERT_TRUE(python.waitForFinished(60000));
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
