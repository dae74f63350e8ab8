#include "DrawingFixture.h"
#include "support/ElementBlockDrawings.h"
#include "cadhost/DrawingRenderer.h"
#include "cadhost/DrawingCommands.h"
#include "cadhost/DrawingView.h"
#include "support/OutsideProgramWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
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
    ASSERT_TRUE(host.waitForFinished(kOutsideProgramMs));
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

namespace {

// The ink of each colour channel in a rectangle of a picture drawn on white.
std::array<long, 3> inkIn(const QImage& image, const QRect& r)
{
    std::array<long, 3> ink{0, 0, 0};
    const QRect inside = r & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink[0] += 255 - c.red();
            ink[1] += 255 - c.green();
            ink[2] += 255 - c.blue();
        }
    return ink;
}

} // namespace

// Small blocks of the space are drawn once as pictures and placed at each reference: every mark,
// whatever its turn, mirror, scale, colour and place within a pixel, looks as its entities drawn
// one by one (a block inserting a block is drawn so).
TEST_F(DrawingTest, SmallBlocksLookAsTheirEntitiesDrawnOneByOne)
{
    addLayer(L"KVZ", 3);
    const NcDbObjectId mark = addBlock(L"mark");
    {
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, mark, NcDb::kForWrite));
        auto* shelf = new NcDbPolyline;
        shelf->addVertexAt(0, NcGePoint2d(0.5, 0.5), 0.4);
        shelf->addVertexAt(1, NcGePoint2d(1.5, 1.2));
        shelf->addVertexAt(2, NcGePoint2d(4, 1.2));
        shelf->setColorIndex(0);   // by block
        btr->appendNcDbEntity(shelf);
        shelf->close();
        // A filled dot at the shelf's end: a stroke wider than the small circle it goes round,
        // reaching beyond the block's extents.
        auto* bullet = new NcDbPolyline;
        bullet->addVertexAt(0, NcGePoint2d(4, 1.2), 1.0);
        bullet->addVertexAt(1, NcGePoint2d(4.4, 1.2), 1.0);
        bullet->setClosed(true);
        bullet->setConstantWidth(2.0);
        btr->appendNcDbEntity(bullet);
        bullet->close();
        btr->close();
    }
    // Marks in the left half, placed directly; the same marks 600 pixels to the right, each
    // inside a block of its own. They come in threes a whole number of pixels apart, alike but
    // for the colour of the middle one (a picture is made for the second of a kind).
    constexpr double kPixelsPerUnit = 4, kRight = 150;
    std::vector<QPointF> places;
    const auto addMark = [&](int i, double x, double y, int colour) {
        places.emplace_back(x, y);
        const double scale = 0.6 + (i % 5) * 0.6;
        const NcGeScale3d factors((i % 3 == 0 ? -1 : 1) * scale, scale, 1);
        const double turn = (i % 7) * 0.45;
        const NcDbObjectId direct = insert(mark, NcGePoint3d(x, y, 0), L"KVZ");
        {
            NcDbObjectPointer<NcDbBlockReference> ref(direct, NcDb::kForWrite);
            ref->setScaleFactors(factors);
            ref->setRotation(turn);
            ref->setColorIndex(colour);
        }
        const NcDbObjectId wrapper = addBlock((L"wrap" + std::to_wstring(places.size())).c_str());
        NcDbBlockTableRecord* btr = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, wrapper, NcDb::kForWrite));
        for (const NcDbObjectId& id : btr->entityIds()) {   // the circle and line addBlock draws
            NcDbEntity* e = nullptr;
            ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(e, id, NcDb::kForWrite));
            e->erase();
            e->close();
        }
        auto* inner = new NcDbBlockReference;
        inner->setBlockTableRecord(mark);
        inner->setPosition(NcGePoint3d(x, y, 0));
        inner->setScaleFactors(factors);
        inner->setRotation(turn);
        inner->setColorIndex(colour);
        inner->setLayer(L"KVZ");
        btr->appendNcDbEntity(inner);
        inner->close();
        btr->close();
        insert(wrapper, NcGePoint3d(kRight, 0, 0));
    };
    for (int i = 0; i < 60; ++i) {
        const double x = 20 + (i % 12) * 7.75 + (i * 0.137 - std::floor(i * 0.137));
        const double y = 20 + (i / 12) * 27.75 + (i * 0.291 - std::floor(i * 0.291));
        addMark(i, x, y, i % 2 ? 256 : 1);
        addMark(i, x, y + 9.25, 5);
        addMark(i, x, y + 18.5, i % 2 ? 256 : 1);
    }
    QTransform toScreen;
    toScreen.translate(0, 700);
    toScreen.scale(kPixelsPerUnit, -kPixelsPerUnit);
    DrawingRenderer renderer(db);
    renderer.setBackground(Qt::white);
    // The picture at so many device pixels to one.
    const auto rendered = [&](int devicePixels) {
        QImage image(QSize(1200, 700) * devicePixels, QImage::Format_ARGB32);
        image.setDevicePixelRatio(devicePixels);
        image.fill(renderer.background());
        QPainter painter(&image);
        renderer.render(painter, toScreen);
        return image;
    };
    // The pixels of the right half drawn (not white), and those of the left half more than a
    // quarter of the scale away from them.
    const auto pixelsApart = [](const QImage& image) {
        const int half = image.width() / 2;
        std::pair<int, int> inkedApart{0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < half; ++x) {
                const QColor a = image.pixelColor(x, y), b = image.pixelColor(x + half, y);
                inkedApart.first += b != QColor(Qt::white);
                inkedApart.second += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                               std::abs(a.blue() - b.blue())}) > 64;
            }
        return inkedApart;
    };
    const QImage image = rendered(1);
    if (!qEnvironmentVariableIsEmpty("CADHOST_KEEP_RENDER"))
        image.save(qEnvironmentVariable("CADHOST_KEEP_RENDER"));
    const QPoint right(int(kRight * kPixelsPerUnit), 0);
    for (const QPointF& place : places) {
        // Each mark's ink, colour by colour, around where it stands.
        const QPoint at = toScreen.map(place).toPoint();
        const QRect around(at - QPoint(20, 20), QSize(41, 41));
        const std::array<long, 3> pictured = inkIn(image, around), drawn = inkIn(image, around.translated(right));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(double(pictured[c]), double(drawn[c]), 0.05 * double(drawn[c]) + 255)
                << "mark at " << place.x() << ", " << place.y() << ", channel " << c;
    }
    // Pixel by pixel, a picture's edges may fall a sixteenth of a pixel away: nothing more.
    const auto [inked, apart] = pixelsApart(image);
    EXPECT_GT(inked, 5000);
    EXPECT_LT(apart, inked / 100) << apart << " of " << inked << " pixels apart";
    // On a screen of two device pixels to one every mark is drawn entity by entity, as sharp as
    // the screen shows.
    const auto [inkedTwice, apartTwice] = pixelsApart(rendered(2));
    EXPECT_GT(inkedTwice, 4 * 5000);
    EXPECT_LT(apartTwice, inkedTwice / 1000) << apartTwice << " of " << inkedTwice << " device pixels apart";
}
