// The section sheet: every entity in drawing order, the scale cases, the group per run.

#include "SectionDrawing.h"
#include "maps/temperature/TemperatureSectionSheet.h"
#include "nrxdbgate/NcDbGroupNames.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Stands for a reading without a value, and in the scale test for a first tick that has not been
// found.
constexpr double inf = std::numeric_limits<double>::infinity();

// Two wells 50 m apart from (100, 200) at the default scales; W2's reading of
// 4 m has no value, and W2 lies beyond the first picket of 20 m.
SectionSheet twoWells(bool byElevation)
{
    SectionSheet sheet;
    sheet.geometry.origin = NcGePoint3d(100, 200, 0);
    sheet.geometry.hs = 1;
    sheet.geometry.vs = 10;
    sheet.geometry.byElevation = byElevation;
    sheet.hScaleText = "1:1000";
    sheet.vScaleText = "1:100";
    sheet.picketStep = 20;
    sheet.positionName = "П-1";
    sheet.title = "Цикл 2-01.02.24-10.02.24-";
    sheet.lineLayer = "SECTION";
    // The numbers after the name are z, h and the distance along the line, so the ground at W1 is
    // 100 - 0.5 = 99.5.
    SectionSheetWell w1{"W1", 100, 0.5, 0, {}};
    SectionSheetWell w2{"W2", 99, 0, 50, {}};
    if (!byElevation) {
        w1.values = {{2.0, -0.5}, {3.0, -1.5}};
        w2.values = {{0.5, 1.5}, {1.0, 0.04}, {3.0, 0.0}, {4.0, inf}};
        // The maximum is the deepest reading that has a value. The one at 4 m would fall on 200 +
        // (3 - 4) * 10 = 190, below the origin.
        sheet.geometry.keyMin = 0.5;
        sheet.geometry.keyMax = 3.0;
    } else {
        // The same readings as elevations, z - h - depth, in ascending order: 99.5 - 3 = 96.5 and
        // 99.5 - 2 = 97.5 for W1. The reading of W2 without a value is not carried over.
        w1.values = {{96.5, -1.5}, {97.5, -0.5}};
        w2.values = {{96.0, 0.0}, {98.0, 0.04}, {98.5, 1.5}};
        sheet.geometry.keyMin = 96.0;
        sheet.geometry.keyMax = 98.5;
    }
    sheet.wells = {w1, w2};
    return sheet;
}

class SectionSheetDrawing : public ::testing::Test {
protected:
    SectionDrawing drawing;
};

TEST_F(SectionSheetDrawing, WholeSheetMatchesGoldenInBothModes)
{
    for (const bool byElevation : {false, true}) {
        // A new drawing for each turn keeps the dump to one sheet and the group name without a
        // suffix; a second sheet in the same drawing would get "_2".
        SectionDrawing fresh;
        const NcDbObjectIdArray ids = drawSectionSheet(twoWells(byElevation));
        const QString dump = fresh.dump();
        const QString name = byElevation ? "sheet_by_elevation.txt" : "sheet_by_depth.txt";
        const QString golden = goldenText(name, dump);
        ASSERT_FALSE(golden.isNull()) << name.toStdString() << " is missing; the dump:\n" << dump.toStdString();
        EXPECT_EQ(dump, golden) << dump.toStdString();
        // Every entity of the result is in the drawing, in order, and in the one group.
        EXPECT_EQ(ids.length(), dump.count(QRegularExpression("^(TEXT|LINE) ", QRegularExpression::MultilineOption)));
        EXPECT_TRUE(dump.contains("GROUP VELKA_PROF_" + QString::fromStdWString(ncdbGroupNames::base36(1700000000)) + ":"));
    }
}

TEST_F(SectionSheetDrawing, ReadsLikeTheDrawingOfAStoredSection)
{
    drawSectionSheet(twoWells(false));
    const QString d = drawing.dump();
    // The places follow from the origin (100, 200). The distance text stands halfway between the
    // wells, at (100 + 150) / 2 = 125. W2 is 50 - 2 * 20 = 10 past picket 2, hence "+10.0". A
    // depth of 1 m gives y = 200 + (3 - 1) * 10 = 220.
    for (const char* expected : {
             "TEXT layer=SECTION color=256 \"Масштаб\" at=(85,206,0) h=2.5 rot=0 hmode=2 vmode=2",
             "\"Горизонтальный 1:1000\" at=(85,203,0)",
             "\"Вертикальный 1:100\" at=(85,200,0)",
             "\"-0.5\" at=(99.2,210,0) h=1.8 rot=0 hmode=2 vmode=2",
             "\"-1.5\" at=(99.2,200,0) h=1.8 rot=0 hmode=2 vmode=2",
             "\"+0.0\" at=(149.2,220,0)",  // 0.04 shows as +0.0
             "\"0.0\" at=(149.2,200,0)",
             "\"50.0\" at=(125,185,0) h=1.8 rot=0 hmode=1 vmode=2",
             "\"+0.0\" at=(100,175,0) h=1.8 rot=1.5708 hmode=1 vmode=3",
             "\"+10.0\" at=(150,175,0) h=1.8 rot=1.5708 hmode=1 vmode=1",
             "\"0\" at=(100,165,0) h=2.5 rot=0 hmode=0 vmode=2",
             "\"1\" at=(120,165,0)",
             "\"2\" at=(140,165,0)",
         })
        EXPECT_TRUE(d.contains(QString::fromUtf8(expected))) << expected << "\n" << d.toStdString();
    // The reading without value has neither tick nor text; picket 3 (60 m) lies beyond the last well.
    EXPECT_FALSE(d.contains("at=(149.2,190,0)"));
    EXPECT_FALSE(d.contains("\"3\" at="));
    // The locked line layer was unlocked and stays so.
    NcDbLayerTable* layers = nullptr;
    // Whatever is opened here has to be closed again, or later attempts to open it for writing
    // fail. The record is opened on its own, so the table can be closed while the record is still
    // in use.
    drawing.db->getLayerTable(layers, NcDb::kForRead);
    NcDbLayerTableRecord* layer = nullptr;
    layers->getAt(L"SECTION", layer, NcDb::kForRead);
    layers->close();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isLocked());
    layer->close();
}

// The vertical scale: its labels (x0 − 9) and ticks (from x0 − 7).
struct ScaleCase
{
    bool byElevation;
    double min, max;
    // Ticks come every 0.5 and labels every 1, so n labels go with 2n - 1 ticks: 11 with 21, and 4
    // with 7.
    int ticks;
    QStringList labels;
    // The first tick belongs to the smallest key, which is the top of the scale by depth and its
    // bottom by elevation.
    double firstTickY;
};

TEST_F(SectionSheetDrawing, VerticalScaleRunsFromTheTruncatedBounds)
{
    const QStringList depthLabels{"0.5", "1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"};
    QStringList elevationLabels;
    for (int v = 95; v <= 105; ++v)
        elevationLabels << QString::number(v);
    // By elevation the bounds are cut toward zero and the upper one is raised by 1: 95.3 to 104.6
    // gives 95 to 105, and -3.7 to -1.2 gives -3 to 0. The first tick can thus lie below the
    // origin, (95 - 95.3) * 10 = -3, or above it, (-3 + 3.7) * 10 = 7. By depth the scale starts
    // at the minimum itself, 0.5.
    const ScaleCase cases[] = {
        {false, 0.5, 10.2, 21, depthLabels, 200 + (10.2 - 0.5) * 10},
        {true, 95.3, 104.6, 21, elevationLabels, 200 - 0.3 * 10},
        {true, -3.7, -1.2, 7, {"-3", "-2", "-1", "0"}, 200 + 0.7 * 10},
    };
    for (const ScaleCase& c : cases) {
        SectionDrawing fresh;
        SectionSheet sheet = twoWells(c.byElevation);
        sheet.geometry.keyMin = c.min;
        sheet.geometry.keyMax = c.max;
        drawSectionSheet(sheet);
        QStringList labels;
        // The labels are told from the sheet's other texts by their x, 100 - 9 = 91. section then
        // takes what stands between the first two quotes.
        for (const QString& line : fresh.dumpLines("TEXT "))
            if (line.contains(" at=(91,"))
                labels << line.section('"', 1, 1);
        EXPECT_EQ(labels, c.labels) << c.min;
        int ticks = 0;
        double firstY = inf;
        for (const QString& line : fresh.dumpLines("LINE ")) {
            // Matches a tick from x = 93 to 92 or 91, so of length 1 or 2, and captures its y.
            // Other lines of the sheet are skipped.
            const QRegularExpressionMatch m =
                QRegularExpression(R"(\(93,([-0-9.e]+),0\)-\((92|91),)").match(line);
            if (!m.hasMatch())
                continue;
            if (ticks++ == 0)
                firstY = m.captured(1).toDouble();
        }
        EXPECT_EQ(ticks, c.ticks) << c.min;
        // If no tick matched, firstY is still infinite and this check fails.
        EXPECT_NEAR(firstY, c.firstTickY, 1e-9) << c.min;
    }
}

TEST_F(SectionSheetDrawing, NothingWithoutWellsOrLineLayer)
{
    SectionSheet noWells = twoWells(false);
    noWells.wells.clear();
    EXPECT_EQ(drawSectionSheet(noWells).length(), 0);
    for (const QString& layer : {QString(), QString("NO SUCH LAYER")}) {
        SectionSheet sheet = twoWells(true);
        sheet.lineLayer = layer;
        EXPECT_EQ(drawSectionSheet(sheet).length(), 0);
    }
    // A refused sheet leaves nothing behind, neither single entities nor an empty group.
    EXPECT_EQ(drawing.dump(), "");
}

TEST_F(SectionSheetDrawing, TwoSheetsInOneSecondKeepTwoGroups)
{
    const NcDbObjectIdArray first = drawSectionSheet(twoWells(false));
    const NcDbObjectIdArray second = drawSectionSheet(twoWells(true));
    // Without this check two empty results could agree with two empty groups below.
    ASSERT_GT(first.length(), 0);
    const QStringList groups = drawing.dumpLines("GROUP ");
    ASSERT_EQ(groups.size(), 2) << drawing.dump().toStdString();
    const QString name = "VELKA_PROF_" + QString::fromStdWString(ncdbGroupNames::base36(1700000000));
    EXPECT_TRUE(groups[0].startsWith("GROUP " + name + ":")) << groups[0].toStdString();
    EXPECT_TRUE(groups[1].startsWith("GROUP " + name + "_2:")) << groups[1].toStdString();
    // Each group holds its own run's entities only.
    EXPECT_EQ(groups[0].split(' ').size() - 2, first.length());
    EXPECT_EQ(groups[1].split(' ').size() - 2, second.length());
}

// A single well: no ground line or distance, its offset text ends with bottom, no picket at distance 0.
TEST_F(SectionSheetDrawing, OneWellAtTheStart)
{
    SectionSheet sheet = twoWells(false);
    sheet.wells.removeLast();
    sheet.wells[0].values.clear();  // no readings: the name and the line start at depth 0
    drawSectionSheet(sheet);
    const QString d = drawing.dump();
    EXPECT_TRUE(d.contains("\"+0.0\" at=(100,175,0) h=1.8 rot=1.5708 hmode=1 vmode=1")) << d.toStdString();
    // keyMax is still 3, so depth 0 lies at 200 + (3 - 0) * 10 = 230, and the name stands 3 above
    // it.
    EXPECT_TRUE(d.contains("\"W1\" at=(100,233,0)")) << d.toStdString();
    EXPECT_FALSE(d.contains("\"0\" at=(100,165,0)"));
    EXPECT_FALSE(d.contains("\"0.0\""));
}

} // namespace
