// A drawing of a few kilobytes whose blocks insert each other many times over
// (ten levels of ten: 10^9 lines), written by another program: opening,
// measuring, drawing and picking it cost what its definitions hold or a
// bound, never the full expansion; what was not drawn is named.

#include "DrawingFixture.h"

#include "cadhost/DrawingRenderer.h"
#include "support/HostTranscript.h"
#include "support/NestedInsertsDrawing.h"
#include "support/RequiredTools.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

TEST_F(DrawingTest, NestedInsertsAreMeasuredDrawnAndPickedWithinBounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested.dxf"));
    QString failure;
    if (!writeNestedInsertsDrawing(path, &failure)) {
        if (failure.contains(QStringLiteral("No module named")))
            VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
        FAIL() << failure.toStdString();
    }
    EXPECT_LT(QFileInfo(path).size(), 64 * 1024);

    NcDbDatabase read(false, true);
    ASSERT_EQ(Nc::eOk, read.readDwgFile(path.toStdWString().c_str()));
    ncdbHostApplicationServices()->setWorkingDatabase(&read);

    // Measured from the definitions: 2*10^9 - 1 wide, one high.
    DrawingRenderer renderer(&read);
    const NcDbExtents extents = renderer.extents();
    ASSERT_TRUE(extents.isValid());
    EXPECT_NEAR(extents.minPoint().x, 0, 1e-6);
    EXPECT_NEAR(extents.minPoint().y, 0, 1e-6);
    EXPECT_NEAR(extents.maxPoint().x, 1999999999.0, 1e-3);
    EXPECT_NEAR(extents.maxPoint().y, 1, 1e-6);

    // Picked where it lies, nothing where it does not.
    NcDbObjectId reference;
    {
        NcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, read.modelSpaceId(), NcDb::kForRead));
        ASSERT_EQ(ms->entityIds().size(), 1u);
        reference = ms->entityIds().front();
        ms->close();
    }
    EXPECT_EQ(ncedFindEntityAt(NcGePoint3d(1000, 0.5, 0), 0.01), reference);
    EXPECT_TRUE(ncedFindEntityAt(NcGePoint3d(1000, 5, 0), 0.01).isNull());

    // Drawn up to the bound, the block named once, not at each repaint.
    HostTranscript out;
    const QString png = dir.filePath(QStringLiteral("nested.png"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(renderDrawingToPng(&read, png, QSize(400, 300)));
    EXPECT_EQ(out.text(), QStringLiteral("\nБлок «L0» раскрывается более чем в 2000000 объектов: он и то, что рисуется "
                                         "после него, показаны не полностью.\n"));
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    int drawn = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            drawn += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(drawn, 0);

    ncdbHostApplicationServices()->setWorkingDatabase(db);
}

// A text of megabytes is drawn by its first characters and said once.
TEST_F(DrawingTest, AHugeTextIsDrawnInPartAndSaidOnce)
{
    auto* text = new NcDbText(NcGePoint3d(0, 0, 0), std::wstring(5'000'000, L'ж').c_str(), 2.5);
    appendToModelSpace(text);
    HostTranscript out;
    QTemporaryDir dir;
    ASSERT_TRUE(renderDrawingToPng(db, dir.filePath(QStringLiteral("text.png")), QSize(300, 200)));
    ASSERT_TRUE(renderDrawingToPng(db, dir.filePath(QStringLiteral("text.png")), QSize(300, 200)));
    EXPECT_EQ(out.text(), QStringLiteral("\nТекст длиннее 10000 символов показан не полностью: только его первые 10000 "
                                         "символов.\n"));
}
