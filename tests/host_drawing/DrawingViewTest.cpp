#include "DrawingFixture.h"
#include "support/ElementBlockDrawings.h"
#include "cadhost/DrawingRenderer.h"
#include "cadhost/DrawingCommands.h"
#include "cadhost/DrawingView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Element blocks of a few kinds loaded from the shipped drawings and inserted with their labels.
class RenderedDrawing : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        addLayer(L"KVZ_DM", 7);
        addLayer(L"KVZ_RP", 7);
        int i = 0;
        for (const wchar_t* code : {L"dm", L"rp_st", L"tsg_g"}) {
            NcDbDatabase side(false, true);
            const QString path = QStringLiteral(VELKA_SOURCE_DIR "/resources/blocks/%1.dwg").arg(QString::fromWCharArray(code));
            ASSERT_EQ(Nc::eOk, side.readDwgFile(path.toStdWString().c_str()));
            NcDbObjectIdArray ids;
            NcDbBlockTable* t = nullptr;
            side.getBlockTable(t);
            NcDbObjectId def;
            t->getAt((std::wstring(code) + L"_def").c_str(), def);
            t->close();
            ids.append(def);
            NcDbIdMapping map;
            ASSERT_EQ(Nc::eOk, side.wblockCloneObjects(ids, db->blockTableId(), map, NcDb::kDrcReplace));
            NcDbObjectId mine;
            map.compute(def, mine);
            ++i;
            const NcDbObjectId ref = insert(mine, NcGePoint3d(10.0 * (i - 1), 0, 0), i == 1 ? L"KVZ_DM" : L"KVZ_RP");
            NcDbObjectPointer<NcDbBlockReference> r(ref, NcDb::kForWrite);
            r->setColorIndex(i == 1 ? 1 : 5);
            NcDbObjectPointer<NcDbAttribute> a(r->attributeIds()[0], NcDb::kForWrite);
            a->setTextString((L"ДМ.10" + std::to_wstring(i)).c_str());
        }
        auto* pl = new NcDbPolyline;
        for (auto [x, y] : {std::pair{-5.0, -5.0}, {30.0, -5.0}, {30.0, 8.0}, {-5.0, 8.0}})
            pl->addVertexAt(pl->numVerts(), NcGePoint2d(x, y));
        pl->setClosed(true);
        pl->setColorIndex(3);
        appendToModelSpace(pl);
    }
};

int countPixels(const QImage& image, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(RenderedDrawing, PictureShowsBlocksInTheirColoursAndTheAttributeTexts)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("drawing.png"));
    ASSERT_TRUE(renderDrawingToPng(db, path, QSize(800, 400)));
    QImage image(path);
    ASSERT_EQ(QSize(800, 400), image.size());
    const int red = countPixels(image, [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; });
    const int blue = countPixels(image, [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; });
    const int green = countPixels(image, [](QColor c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; });
    EXPECT_GT(red, 50);     // the first symbol and its label, by block colour
    EXPECT_GT(blue, 50);
    EXPECT_GT(green, 200);  // the frame
    // Nothing is drawn outside the margin left around the extents.
    for (int y = 0; y < image.height(); ++y)
        for (int x : {0, 1, image.width() - 1})
            EXPECT_EQ(QColor(Qt::white), image.pixelColor(x, y));
    if (!qEnvironmentVariableIsEmpty("CADHOST_KEEP_RENDER"))
        image.save(qEnvironmentVariable("CADHOST_KEEP_RENDER"));
    EXPECT_FALSE(renderDrawingToPng(nullptr, path, QSize(10, 10)));
}

TEST_F(RenderedDrawing, ViewFollowsTheCurrentDocumentAndZooms)
{
    DrawingView view;
    view.resize(600, 300);
    EXPECT_EQ(db, view.database());   // the working database
    view.zoomExtents();
    const QPointF corner = view.worldToScreen(-5, -5), opposite = view.worldToScreen(30, 8);
    EXPECT_GE(corner.x(), 0);
    EXPECT_LE(opposite.x(), 600);
    EXPECT_GT(corner.y(), opposite.y());   // y grows upwards in the drawing
    const QPointF world = view.screenToWorld(QPointF(100, 100));
    view.zoomBy(2.0, QPointF(100, 100));
    const QPointF after = view.screenToWorld(QPointF(100, 100));
    EXPECT_NEAR(world.x(), after.x(), 1e-9);   // the point under the cursor stays put
    view.zoomCenter(10, 0, 50);
    const QPointF centre = view.worldToScreen(10, 0);
    EXPECT_NEAR(300, centre.x(), 1e-9);
    EXPECT_NEAR(150, centre.y(), 1e-9);
    EXPECT_NEAR(300.0 / 50, view.worldToScreen(11, 0).x() - centre.x(), 1e-9);
    QImage grab(view.size(), QImage::Format_ARGB32);
    view.render(&grab);
    EXPECT_FALSE(grab.isNull());

    // A document opened later takes over the view.
    NcApDocument* doc = ncDocManagerPtr()->addDocument(std::make_unique<NcDbDatabase>(), L"Drawing9.dwg");
    EXPECT_EQ(doc->database(), view.database());
    ncDocManagerPtr()->closeDocument(doc);
    EXPECT_EQ(db, view.database());
}

TEST_F(RenderedDrawing, ZoomAnswersAsModulesSendThem)
{
    DrawingView view;
    view.resize(400, 200);
    QString error;
    ASSERT_TRUE(DrawingCommands::zoom(&view, {QStringLiteral("_Center"), QStringLiteral("10,0"), QStringLiteral("50")}, error));
    EXPECT_NEAR(200, view.worldToScreen(10, 0).x(), 1e-9);
    EXPECT_NEAR(200.0 / 50, view.worldToScreen(11, 0).x() - view.worldToScreen(10, 0).x(), 1e-9);
    ASSERT_TRUE(DrawingCommands::zoom(&view, {QStringLiteral("2x")}, error));
    EXPECT_NEAR(2 * 200.0 / 50, view.worldToScreen(11, 0).x() - view.worldToScreen(10, 0).x(), 1e-9);
    EXPECT_TRUE(DrawingCommands::zoom(&view, {QStringLiteral("_E")}, error));
    EXPECT_FALSE(DrawingCommands::zoom(&view, {QStringLiteral("_Center"), QStringLiteral("x")}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(DrawingCommands::zoom(&view, {QStringLiteral("_Window")}, error));
    // Numbers that are not finite leave the view as it was.
    const QPointF before = view.worldToScreen(11, 0);
    EXPECT_FALSE(DrawingCommands::zoom(&view, {QStringLiteral("infx")}, error));
    EXPECT_FALSE(DrawingCommands::zoom(&view, {QStringLiteral("_Center"), QStringLiteral("nan,0"), QStringLiteral("50")}, error));
    EXPECT_FALSE(DrawingCommands::zoom(&view, {QStringLiteral("_Center"), QStringLiteral("0,0"), QStringLiteral("inf")}, error));
    EXPECT_EQ(before, view.worldToScreen(11, 0));
}

TEST(DrawingCommandsFiles, OpenSaveAndSaveAsWorkOnTheCurrentDocument)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(DrawingCommands::saveDrawing(error));
    ASSERT_TRUE(DrawingCommands::newDrawing(QStringLiteral("Default.dwt"), error)) << error.toStdString();
    EXPECT_FALSE(DrawingCommands::saveDrawing(error));   // no name yet
    const QString path = QDir(dir.path()).filePath(QStringLiteral("a.dwg"));
    ASSERT_TRUE(DrawingCommands::saveDrawingAs(path, error)) << error.toStdString();
    EXPECT_TRUE(DrawingCommands::saveDrawing(error));
    ASSERT_TRUE(DrawingCommands::openDrawing(path, error));
    EXPECT_EQ(2, ncDocManagerPtr()->documentCount());
    QFile broken(QDir(dir.path()).filePath(QStringLiteral("b.dwg")));
    broken.open(QIODevice::WriteOnly);
    broken.write("  0\nSECTION\n");
    broken.close();
    EXPECT_FALSE(DrawingCommands::openDrawing(broken.fileName(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("неожиданный конец файла"))) << error.toStdString();
    ncDocManagerPtr()->closeAllDocuments();
}

TEST_F(RenderedDrawing, ClicksGiveWorldPointsAndFindTheEntityThere)
{
    DrawingView view;
    view.resize(600, 300);
    view.zoomExtents();
    double x = -1e9, y = -1e9;
    QObject::connect(&view, &DrawingView::worldPointClicked, [&](double wx, double wy) { x = wx, y = wy; });
    const QPointF at = view.worldToScreen(10, 0);   // the second symbol
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_NEAR(10, x, 0.2);
    EXPECT_NEAR(0, y, 0.2);
    const NcDbObjectId picked = ncedFindEntityAt(NcGePoint3d(x, y, 0), 0.5);
    NcDbObjectPointer<NcDbBlockReference> ref(picked, NcDb::kForRead);
    ASSERT_EQ(Nc::eOk, ref.openStatus());
    EXPECT_NEAR(10, ref->position().x, 1e-9);
    // On the frame polyline, nothing else near: the polyline.
    const NcDbObjectId frame = ncedFindEntityAt(NcGePoint3d(30, 2, 0), 0.1);
    EXPECT_TRUE(frame.objectClass()->isDerivedFrom(NcDbPolyline::desc()));
    EXPECT_TRUE(ncedFindEntityAt(NcGePoint3d(100, 100, 0), 0.1).isNull());
}

// The program opens a saved drawing from a script and writes its picture.
TEST_F(RenderedDrawing, HostProgramRendersTheDrawingItOpened)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("position.dwg"));
    const QString picture = dir.filePath(QStringLiteral("position.png"));
    const QString script = dir.filePath(QStringLiteral("render.scr"));
    ASSERT_EQ(Nc::eOk, db->saveAs(drawing.toStdWString().c_str()));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("OPEN\n@file %1\nZOOM\n_E\nREGEN\n").arg(drawing).toUtf8());
    f.close();

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(CADHOST_PROGRAM), {QStringLiteral("--script"), script, QStringLiteral("--render"), picture});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(0, host.exitCode()) << host.readAllStandardError().toStdString();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(countPixels(image, [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }), 50);
}

// Marks of colour 5 (blue) on the dark view are drawn lighter, in their hue; colours that read
// on the background keep theirs.
TEST(DrawingColours, TooDarkOnTheViewIsLightenedAndReadableColoursStay)
{
    const QColor dark(33, 37, 43), blue(0, 0, 255);
    const QColor shown = DrawingRenderer::readableOn(dark, blue);
    EXPECT_GT(shown.lightness(), blue.lightness());
    EXPECT_GT(shown.blue(), shown.red());
    EXPECT_EQ(DrawingRenderer::readableOn(Qt::white, QColor(0, 255, 0)), QColor(0, 255, 0));
    EXPECT_EQ(DrawingRenderer::readableOn(dark, QColor(255, 255, 0)), QColor(255, 255, 0));
    EXPECT_NE(DrawingRenderer::readableOn(Qt::white, QColor(255, 255, 0)), QColor(255, 255, 0));
}

namespace {

// The drawing fitted into a white picture of that size, and its transform from world to pixels.
QImage renderFitted(NcDbDatabase* db, QSize size, QTransform* toScreen)
{
    DrawingRenderer renderer(db);
    renderer.setBackground(Qt::white);
    *toScreen = DrawingRenderer::fitTransform(renderer.extents(), size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(renderer.background());
    QPainter painter(&image);
    renderer.render(painter, *toScreen);
    return image;
}

// Whether anything is drawn within two pixels of the world point.
bool drawnNear(const QImage& image, const QTransform& toScreen, double x, double y)
{
    const QPoint at = toScreen.map(QPointF(x, y)).toPoint();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.rect().contains(at + QPoint(dx, dy)) && image.pixelColor(at + QPoint(dx, dy)) != QColor(Qt::white))
                return true;
    return false;
}

} // namespace

// Arcs are drawn with as many chords as the screen needs: a bulged segment passes through its
// apex whatever its size on the screen, and its chord is not drawn.
TEST_F(DrawingTest, BulgedSegmentsAreDrawnThroughTheirArcAtEverySize)
{
    auto* half = new NcDbPolyline;
    half->addVertexAt(0, NcGePoint2d(0, 0), 1.0);   // a half turn counter-clockwise: through (5, -5)
    half->addVertexAt(1, NcGePoint2d(10, 0));
    appendToModelSpace(half);
    for (const QSize size : {QSize(400, 400), QSize(60, 60)}) {
        QTransform toScreen;
        const QImage image = renderFitted(db, size, &toScreen);
        EXPECT_TRUE(drawnNear(image, toScreen, 5, -5)) << size.width();
        EXPECT_TRUE(drawnNear(image, toScreen, 5 - 5 / std::sqrt(2.0), -5 / std::sqrt(2.0))) << size.width();
        if (size.width() > 100)
            EXPECT_FALSE(drawnNear(image, toScreen, 5, -0.2));   // the chord
    }
}

// A mark far smaller than a pixel (a position of many marks seen whole) still shows where it stands.
TEST_F(DrawingTest, BlocksSmallerThanAPixelShowWhereTheyStand)
{
    const NcDbObjectId block = addBlock(L"mark");
    appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(100000, 0, 0)));
    appendToModelSpace(new NcDbLine(NcGePoint3d(0, 50000, 0), NcGePoint3d(100000, 50000, 0)));
    insert(block, NcGePoint3d(25000, 25000, 0));
    insert(block, NcGePoint3d(75000, 25000, 0));
    QTransform toScreen;
    const QImage image = renderFitted(db, QSize(400, 300), &toScreen);
    EXPECT_TRUE(drawnNear(image, toScreen, 25000, 25000));
    EXPECT_TRUE(drawnNear(image, toScreen, 75000, 25000));
    EXPECT_FALSE(drawnNear(image, toScreen, 50000, 25000));
}
