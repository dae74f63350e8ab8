#include "DrawingFixture.h"
#include "cadhost/DrawingRenderer.h"
#include "cadhost/SpaceSwitch.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A model with a red circle and a far away blue one, and a sheet with two viewports: the first
// shows the red circle, the second (turned by a quarter) a red line.
class Sheet : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        auto* red = new NcDbCircle(NcGePoint3d(1000, 1000, 0), NcGeVector3d::kZAxis, 50);
        red->setColorIndex(1);
        appendToModelSpace(red);
        auto* far = new NcDbCircle(NcGePoint3d(9000, 9000, 0), NcGeVector3d::kZAxis, 500);
        far->setColorIndex(5);
        appendToModelSpace(far);
        auto* line = new NcDbLine(NcGePoint3d(1900, 2000, 0), NcGePoint3d(2100, 2000, 0));
        line->setColorIndex(1);
        appendToModelSpace(line);
        first = addViewport(NcGePoint3d(100, 100, 0), NcGePoint3d(1000, 1000, 0), 0);
        second = addViewport(NcGePoint3d(300, 100, 0), NcGePoint3d(2000, 2000, 0), M_PI / 2);
    }

    // 80 x 60 on the sheet, 200 model units high, looking at the target.
    NcDbObjectId addViewport(const NcGePoint3d& at, const NcGePoint3d& target, double twist)
    {
        auto* vp = new NcDbViewport;
        vp->setCenterPoint(at);
        vp->setWidth(80);
        vp->setHeight(60);
        vp->setViewTarget(target);
        vp->setViewHeight(200);
        vp->setTwistAngle(twist);
        NcDbBlockTableRecord* sheet = nullptr;
        EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(sheet, db->paperSpaceId(), NcDb::kForWrite));
        NcDbObjectId id;
        sheet->appendNcDbEntity(id, vp);
        vp->close();
        sheet->close();
        return id;
    }

    static int variable(const wchar_t* name)
    {
        resbuf rb{};
        EXPECT_EQ(RTNORM, ncedGetVar(name, &rb));
        return rb.resval.rint;
    }

    NcDbObjectId first, second;
};

TEST_F(Sheet, SwitchesSetTilemodeCvportAndTheCurrentViewport)
{
    QString error;
    ASSERT_TRUE(SpaceSwitch::toSheet(db, error));
    EXPECT_EQ(0, variable(L"TILEMODE"));
    EXPECT_EQ(1, variable(L"CVPORT"));
    EXPECT_TRUE(ncedGetCurViewportObjectId().isNull());
    EXPECT_EQ(db->paperSpaceId(), db->currentSpaceId());

    ASSERT_TRUE(SpaceSwitch::enterViewport(db, 0, error)); // none current yet: the first
    EXPECT_EQ(2, variable(L"CVPORT"));
    EXPECT_EQ(first, ncedGetCurViewportObjectId());
    ASSERT_TRUE(SpaceSwitch::setCvport(db, 3, error));
    EXPECT_EQ(second, ncedGetCurViewportObjectId());
    ASSERT_TRUE(SpaceSwitch::enterViewport(db, 0, error)); // stays in the current one
    EXPECT_EQ(3, variable(L"CVPORT"));

    for (int refused : {4, 0, -1}) {
        error.clear();
        EXPECT_FALSE(SpaceSwitch::setCvport(db, refused, error)) << refused;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(second, ncedGetCurViewportObjectId()); // unchanged
    }
    EXPECT_FALSE(SpaceSwitch::setTilemode(db, 2, error));

    // Model space and back: the sheet as it was left.
    ASSERT_TRUE(SpaceSwitch::setTilemode(db, 1, error));
    EXPECT_EQ(1, variable(L"TILEMODE"));
    EXPECT_TRUE(ncedGetCurViewportObjectId().isNull());
    ASSERT_TRUE(SpaceSwitch::setTilemode(db, 0, error));
    EXPECT_EQ(3, variable(L"CVPORT"));
    EXPECT_EQ(second, ncedGetCurViewportObjectId());

    // The viewport is gone meanwhile: back on the sheet itself.
    ASSERT_TRUE(SpaceSwitch::toModel(db, error));
    {
        NcDbObjectPointer<NcDbViewport> vp(second, NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, vp->erase());
    }
    ASSERT_TRUE(SpaceSwitch::setTilemode(db, 0, error));
    EXPECT_EQ(1, variable(L"CVPORT"));
    EXPECT_EQ(std::vector<NcDbObjectId>{first}, SpaceSwitch::sheetViewports(db));
    EXPECT_FALSE(SpaceSwitch::setCvport(db, 3, error));

    EXPECT_FALSE(SpaceSwitch::toSheet(nullptr, error));
    EXPECT_EQ("Нет открытого чертежа.", error);
}

// A sheet as CAD programs write it: its own viewport (number 1, the paper) first, then a window on
// the model. Only the window is a viewport to enter, number 2; a sheet with only its own has none.
TEST(SheetOfAFile, ItsOwnViewportIsNoneToEnter)
{
    QTemporaryDir dir;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, ezdxf
for name, window in (("window", True), ("alone", False)):
    doc = ezdxf.new("R2018")
    doc.modelspace().add_circle((0, 0), 10)
    layout = doc.layouts.get("Layout1")
    layout.reset_main_viewport()
    if window:
        layout.add_viewport(center=(100, 50), size=(80, 60), view_center_point=(0, 0), view_height=30)
    doc.saveas(sys.argv[1] + "/" + name + ".dxf")
)"), dir.path()});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    if (QString::fromUtf8(python.readAllStandardError()).contains("No module named"))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    ASSERT_EQ(python.exitCode(), 0);
    QString error;
    NcDbDatabase window(false, true);
    ASSERT_EQ(Nc::eOk, window.readDwgFile(dir.filePath("window.dxf").toStdWString().c_str()));
    const std::vector<NcDbObjectId> viewports = SpaceSwitch::sheetViewports(&window);
    ASSERT_EQ(viewports.size(), 1u);
    ASSERT_TRUE(SpaceSwitch::enterViewport(&window, 2, error)) << error.toStdString();
    NcDbObjectPointer<NcDbViewport> entered(window.currentViewportId(), NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, entered.openStatus());
    EXPECT_EQ(100, entered->centerPoint().x);
    EXPECT_FALSE(SpaceSwitch::enterViewport(&window, 3, error));

    NcDbDatabase alone(false, true);
    ASSERT_EQ(Nc::eOk, alone.readDwgFile(dir.filePath("alone.dxf").toStdWString().c_str()));
    EXPECT_TRUE(SpaceSwitch::sheetViewports(&alone).empty());
    EXPECT_FALSE(SpaceSwitch::enterViewport(&alone, 0, error));
    EXPECT_EQ("На листе нет видовых экранов.", error);
}

TEST_F(Sheet, ASheetWithoutViewportsCannotBeEntered)
{
    for (NcDbObjectId id : {first, second}) {
        NcDbObjectPointer<NcDbViewport> vp(id, NcDb::kForWrite);
        ASSERT_EQ(Nc::eOk, vp->erase());
    }
    QString error;
    EXPECT_FALSE(SpaceSwitch::enterViewport(db, 0, error));
    EXPECT_EQ("На листе нет видовых экранов.", error);
    EXPECT_EQ(1, variable(L"TILEMODE"));
}

bool isRed(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }

// The bounding box of the pixels that pass.
QRect pixelsBox(const QImage& image, bool (*test)(QColor), QRect within)
{
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(Sheet, ThePictureShowsTheModelThroughEachViewport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.png");
    QString error;
    ASSERT_TRUE(SpaceSwitch::toSheet(db, error));
    // Sheet extents 60..340 x 70..130 in 1000 x 300 pixels, 5% margins: 900 / 280 pixels per unit.
    ASSERT_TRUE(renderDrawingToPng(db, path, QSize(1000, 300)));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    if (!qEnvironmentVariableIsEmpty("CADHOST_KEEP_RENDER"))
        image.save(qEnvironmentVariable("CADHOST_KEEP_RENDER"));
    const QRect left(0, 0, 500, 300), right(500, 0, 500, 300);
    EXPECT_TRUE(pixelsBox(image, isBlue, image.rect()).isNull()); // outside every frame
    // The circle of diameter 100 model units: 30 sheet units across, inside the first frame.
    const QRect circle = pixelsBox(image, isRed, left);
    const double perUnit = 900.0 / 280;
    EXPECT_NEAR(30 * perUnit, circle.width(), 4);
    EXPECT_NEAR(30 * perUnit, circle.height(), 4);
    EXPECT_NEAR(50 + (100 - 60) * perUnit, circle.center().x(), 3);
    // The horizontal model line seen through the quarter turn: upright on the sheet.
    const QRect line = pixelsBox(image, isRed, right);
    EXPECT_GT(line.height(), 50);
    EXPECT_LT(line.width(), 8);
    EXPECT_NEAR(50 + (300 - 60) * perUnit, line.center().x(), 3);

    // Model space again: the circles, no frames.
    ASSERT_TRUE(SpaceSwitch::toModel(db, error));
    ASSERT_TRUE(renderDrawingToPng(db, path, QSize(1000, 300)));
    EXPECT_FALSE(pixelsBox(QImage(path), isBlue, image.rect()).isNull());
}

// The host's commands, as a script types them; the drawing keeps where it was left.
TEST_F(Sheet, HostCommandsSwitchSpacesFromAScript)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("sheet.dwg");
    const QString picture = dir.filePath("sheet.png");
    const QString script = dir.filePath("sheet.scr");
    ASSERT_EQ(Nc::eOk, db->saveAs(drawing.toStdWString().c_str()));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("OPEN\n@file %1\nPSPACE\nMSPACE\nCVPORT\n3\nCVPORT\n7\nMODEL\nTILEMODE\n0\nQSAVE\n")
                .arg(drawing)
                .toUtf8());
    f.close();

    QProcess host;
    host.start(QStringLiteral(CADHOST_PROGRAM), {"--script", script, "--render", picture});
    ASSERT_TRUE(host.waitForFinished(kOutsideProgramMs));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    // The refused CVPORT 7 makes the run end non-zero, named; the rest ran.
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(3, host.exitCode()) << err.toStdString();
    EXPECT_TRUE(err.contains("command CVPORT of script line 7 failed: Нет видового экрана с номером 7.")) << err.toStdString();
    EXPECT_TRUE(out.contains("Новое значение CVPORT <3>: 7\nНет видового экрана с номером 7.")) << out.toStdString();

    NcDbDatabase saved(false, true);
    ASSERT_EQ(Nc::eOk, saved.readDwgFile(drawing.toStdWString().c_str()));
    EXPECT_EQ(0, saved.tilemode());
    EXPECT_EQ(3, saved.cvport());
    NcDbObjectPointer<NcDbViewport> current(saved.currentViewportId(), NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, current.openStatus());
    EXPECT_EQ(300, current->centerPoint().x); // the second
    // The picture is the sheet: the blue circle far off in model space is in no viewport.
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(pixelsBox(image, isBlue, image.rect()).isNull());
    EXPECT_FALSE(pixelsBox(image, isRed, image.rect()).isNull());
}

} // namespace
