// Blocks nested as deep as a file makes them (a chain of 100,000, each inserting the next): every
// walk through them (the extents, the view, a pick, the save) follows them to a bounded depth and
// no further, and the drawing opened says that its deeper part is left out.

#include "DrawingFixture.h"

#include "NcDbBlockNesting.h"
#include "cadhost/DrawingRenderer.h"
#include "support/HostProgramRun.h"
#include "support/NestedInsertsDrawing.h"
#include "support/RequiredTools.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kBound = kNcDbDeepestNesting;

} // namespace

class DeepNestingTest : public DrawingTest {
protected:
    // Blocks C0 ... C<depth - 1>, each a line from (0,0) to (1,1) and (but the last) a reference to
    // the next at (1,0); model space holds one reference to C0, which is returned.
    NcDbObjectId chain(int depth)
    {
        std::vector<NcDbObjectId> blocks;
        NcDbBlockTable* table = nullptr;
        EXPECT_EQ(Nc::eOk, db->getBlockTable(table, NcDb::kForWrite));
        for (int k = 0; k < depth; ++k) {
            auto* btr = new NcDbBlockTableRecord;
            btr->setName(QStringLiteral("C%1").arg(k).toStdWString().c_str());
            NcDbObjectId id;
            EXPECT_EQ(Nc::eOk, table->add(id, btr));
            btr->close();
            blocks.push_back(id);
        }
        table->close();
        for (int k = 0; k < depth; ++k) {
            NcDbBlockTableRecord* btr = nullptr;
            EXPECT_EQ(Nc::eOk, ncdbOpenNcDbObject(btr, blocks[k], NcDb::kForWrite));
            auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
            btr->appendNcDbEntity(line);
            line->close();
            if (k + 1 < depth) {
                auto* ref = new NcDbBlockReference(NcGePoint3d(1, 0, 0), blocks[k + 1]);
                btr->appendNcDbEntity(ref);
                ref->close();
            }
            btr->close();
        }
        return appendToModelSpace(new NcDbBlockReference(NcGePoint3d(0, 0, 0), blocks.front()));
    }
};

// Up to the bound everything is followed; past it nothing more, and the outermost block is named.
TEST_F(DeepNestingTest, NestingIsFollowedToTheBoundAndTheBlockBeyondItNamed)
{
    struct Case {
        int depth;
        const wchar_t* named;
        double width;
    };
    // A chain of n blocks has references n - 1 deep; each block drawn adds one to the width.
    for (const Case& c : {Case{kBound, L"", double(kBound)}, Case{kBound + 1, L"", double(kBound + 1)},
                          Case{kBound + 2, L"C0", double(kBound + 1)}}) {
        TearDown();
        SetUp();
        chain(c.depth);
        EXPECT_EQ(ncdbTooDeeplyNestedBlock(db), c.named) << c.depth;
        const NcDbExtents extents = DrawingRenderer(db).extents();
        ASSERT_TRUE(extents.isValid());
        EXPECT_EQ(extents.maxPoint().x, c.width) << c.depth;
        EXPECT_EQ(extents.maxPoint().y, 1) << c.depth;
    }
}

TEST_F(DeepNestingTest, AChainOfAHundredThousandBlocksIsMeasuredDrawnPickedAndSaved)
{
    const NcDbObjectId reference = chain(100000);
    EXPECT_EQ(ncdbTooDeeplyNestedBlock(db), L"C0");
    const NcDbExtents extents = DrawingRenderer(db).extents();
    ASSERT_TRUE(extents.isValid());
    EXPECT_EQ(extents.maxPoint().x, kBound + 1);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chain.png"));
    ASSERT_TRUE(renderDrawingToPng(db, png, QSize(400, 300)));
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(ncedFindEntityAt(NcGePoint3d(kBound + 0.5, 0.5, 0), 0.01), reference);
    EXPECT_TRUE(ncedFindEntityAt(NcGePoint3d(kBound + 3, 0.5, 0), 0.01).isNull());

    const QString saved = dir.filePath(QStringLiteral("chain.dxf"));
    ASSERT_EQ(Nc::eOk, db->saveAs(saved.toStdWString().c_str()));
    NcDbDatabase read(false, true);
    ASSERT_EQ(Nc::eOk, read.readDwgFile(saved.toStdWString().c_str()));
    EXPECT_EQ(ncdbTooDeeplyNestedBlock(&read), L"C0");
}

// In the host: OPEN, ZOOM E, REGEN and SAVEAS of a chain just past the bound and of one at it;
// the first says that its deeper part is left out, the second says nothing.
TEST(DeepNestingProgram, TheHostOpensAChainPastTheBoundAndSaysSo)
{
    QTemporaryDir dir;
    for (const int depth : {kBound + 1, kBound + 2}) {
        const QString drawing = dir.filePath(QStringLiteral("chain%1.dxf").arg(depth));
        QString failure;
        if (!writeBlockChainDrawing(drawing, depth, &failure)) {
            if (failure.contains(QStringLiteral("No module named")))
                VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
            FAIL() << failure.toStdString();
        }
        const QString saved = dir.filePath(QStringLiteral("saved%1.dxf").arg(depth));
        const QString picture = dir.filePath(QStringLiteral("view%1.png").arg(depth));
        const HostRun run = runHostScript(dir.path(),
                                          {QStringLiteral("OPEN"), QStringLiteral("@file ") + drawing,
                                           QStringLiteral("ZOOM"), QStringLiteral("E"), QStringLiteral("REGEN"),
                                           QStringLiteral("SAVEAS"), QStringLiteral("@file ") + saved},
                                          {QStringLiteral("--render"), picture});
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
        const QString said = QStringLiteral("В блоке «C0» блоки вложены друг в друга глубже %1 уровней: более глубокие "
                                            "уровни не показываются и не учитываются в границах чертежа.")
                                 .arg(kBound);
        EXPECT_EQ(run.out.contains(said), depth > kBound + 1) << depth << run.out.toStdString();
        EXPECT_GT(QFileInfo(saved).size(), 0);
        EXPECT_FALSE(QImage(picture).isNull());
    }
}
