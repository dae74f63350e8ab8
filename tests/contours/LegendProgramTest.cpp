// The legend command in the real host program: a project loaded, a palette stored from the dialog,
// the legend drawn into the position drawing, saved, read back and shown.

#include "contours/MapLegendForm.h"
#include "support/HostProject.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A project file on the test database with one position; its password in the folder's password file.
QString makeProject(TestDatabase& db, const QTemporaryDir& dir)
{
    // The position is inserted first, being an argument, so it exists when the project file is
    // written. The caller takes an empty path as failure.
    return writeHostProject(db, dir.path(), insertHostPosition(db));
}

TEST(LegendProgram, AStoredPaletteAndItsLegendInThePositionDrawing)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const QString projectFile = makeProject(db, dir);
    ASSERT_FALSE(projectFile.isEmpty());
    const QString drawingFile = dir.filePath("legend.dxf");
    const QString picture = dir.filePath("legend.png");
    // The script gives the point before the dialog's answers, stores and names the palette before
    // okButton, and saves last so that the file holds the finished table. Keep this order when
    // adding steps.
    const HostRun r = runHostScript(dir.path(),
                                    {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_MAP_LEGEND", "100,200",
                                     "@dialog check DeformationOut on", "@dialog click WriteDB_btn",
                                     QStringLiteral("@dialog set * Осадки O'Brien"), "@dialog accept", "@dialog click okButton",
                                     "SAVEAS", "@file " + drawingFile},
                                    {"--render", picture});
    ASSERT_EQ(0, r.exitCode) << r.out.toStdString();

    EXPECT_EQ(QStringLiteral("1"), db.scalar(QStringLiteral("select count(*) from levelmaps")));
    // An apostrophe would end a quoted SQL literal early, so the exact match shows that the name
    // reached the row as text.
    EXPECT_EQ(QStringLiteral("Осадки O'Brien"), db.scalar(QStringLiteral("select levelmap_name from levelmaps")));
    const QString data = db.scalar(QStringLiteral("select data from levelmaps"));
    EXPECT_TRUE(data.startsWith(QStringLiteral("-100.0000|-50.0000|130|100|180&-50.0000|-20.0000|170|170|220"))) << data.toStdString();
    // One piece per level; a trailing '&' would add an empty 17th piece.
    EXPECT_EQ(16, data.split(QLatin1Char('&')).size());

    NcDbDatabase drawing(false, true);
    ASSERT_EQ(Nc::eOk, drawing.readDwgFile(drawingFile.toStdWString().c_str())) << r.out.toStdString();
    std::vector<NcDbTable*> tables;
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(drawing.modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : ms->entityIds()) {
            NcDbTable* t = nullptr;
            // Opening through an NcDbTable pointer fails for an entity of another class, so only
            // tables are collected.
            if (ncdbOpenNcDbObject(t, id, NcDb::kForRead) == Nc::eOk) {
                tables.push_back(t);
                t->close();
            }
        }
    }
    ASSERT_EQ(1u, tables.size()) << r.out.toStdString();
    const NcDbTable* t = tables[0];
    EXPECT_EQ(NcGePoint3d(100, 200, 0), t->position());
    // Two rows stand above the 16 levels, so level i is in row i + 2: row 10 is level 8 (0 to
    // 0.5), with its lower bound in column 1, its upper in column 2 and its colour in column 3.
    EXPECT_EQ(18, t->numRows());
    EXPECT_EQ(4, t->numColumns());
    EXPECT_EQ(15, t->columnWidth(0));
    EXPECT_EQ(20, t->columnWidth(3));
    EXPECT_TRUE(t->isMergedCell(0, 3));
    EXPECT_EQ(L"Величина вертикальных перемещений, мм", t->textString(0, 0));
    EXPECT_EQ(L"-100.0", t->textString(2, 1));
    EXPECT_EQ(L"+0.5", t->textString(10, 2));
    EXPECT_EQ(L"+100.0", t->textString(17, 2));
    // Row 3 is level 1, whose colour 170, 170, 220 is AA, AA, DC in hex.
    EXPECT_EQ(0xAAAADCu, t->backgroundColor(3, 3).rgb());
    QImage image(picture);
    ASSERT_FALSE(image.isNull()) << r.out.toStdString();
    int filled = 0;
    // Only pixels of exactly this colour count, each comparison adding 0 or 1; blended edge pixels
    // are left out.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            filled += image.pixel(x, y) == qRgb(130, 100, 180);
    EXPECT_GT(filled, 20);   // the first level's colour cell
}

// The text of a legend's bound cell in the drawing: a level as entered.
TEST(LegendProgram, ABoundPrintsAsEntered)
{
    // A plus sign marks values above zero only, at least one decimal is printed, and further
    // decimals are kept: -100 gives "-100.0", 2.005 gives "+2.005".
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{-0.35, "-0.35"}, {0.35, "+0.35"}, {-100, "-100.0"}, {0.5, "+0.5"}, {0, "0.0"}, {2.005, "+2.005"}};
    for (const auto& c : cases)
        EXPECT_EQ(legendBoundText(c.value), QString::fromLatin1(c.text)) << c.value;
}

} // namespace
