// The palette of a map against the bands it paints: the order a palette is stored in changes
// nothing, a temperature section paints the palette's top value in the top band, and the values
// the palette leaves without colour are counted and named.

#include "contours/ColorMapWidget.h"
#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "contours/PaletteRange.h"
#include "context/ContextFixture.h"
#include "support/HostDocument.h"
#include "support/HostTranscript.h"
#include "support/MapHatches.h"
#include "support/PlanMapBuild.h"

#include "cadhost/DrawingRenderer.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct BuiltMap {
    std::vector<MapHatch> hatches;
    BeyondPalette beyond;
};

class PaletteBands : public PlanMapTest {
protected:

    // The map as the dialog builds it after its OK, with the palette put into its palette editor.
    // A section's outline takes the value of the nearest point at each vertex, as the section
    // commands hand it. The map is read back and erased; with VELKA_MAP_PICTURES naming a folder it
    // is first drawn there as a picture named after the case.
    BuiltMap build(const NcGePoint3dArray& marks, const PlanLoop& outline, bool section, const LevelMap& palette,
                   const QString& picture = QString())
    {
        const int method = GetParam();
        IsoContoursCmdDialog dialog;
        dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
        dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
        dialog.SetPoints(marks);
        dialog.SetBounds(planArray(outline), section);
        dialog.SetLevelMapID(LevelMap::User);
        auto* editor = dialog.findChild<ColorMapWidget*>(QStringLiteral("ColorMap"));
        EXPECT_TRUE(editor && editor->currentMap);
        if (!editor || !editor->currentMap)
            return {};
        editor->currentMap->setEntries(palette.entries);
        dialog.PreviewBTN_Clicked();
        BuiltMap map;
        map.hatches = readMapHatches(dialog.hatchIds, palette);
        map.beyond = dialog.beyondPalette;
        const QString folder = qEnvironmentVariable("VELKA_MAP_PICTURES");
        if (!folder.isEmpty() && !picture.isEmpty())
            renderDrawingToPng(drawing.db, QDir(folder).filePath(picture + (method == 0 ? "-tin.png" : "-idw.png")),
                               QSize(900, 600));
        for (const NcDbObjectId& id : dialog.hatchIds) {
            NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForWrite);
            if (h.openStatus() == Nc::eOk)
                h->erase();
        }
        return map;
    }

};

// The palette of the report: six levels from -50 to +50, each its own colour.
QList<LevelEntry> risingLevels()
{
    return {{-50, -20, LevelMap::rgb(130, 100, 180)}, {-20, -5, LevelMap::rgb(10, 120, 220)},
            {-5, 0, LevelMap::rgb(100, 200, 250)},    {0, 5, LevelMap::rgb(250, 250, 100)},
            {5, 20, LevelMap::rgb(250, 100, 100)},    {20, 50, LevelMap::rgb(250, 130, 200)}};
}

LevelMap paletteOf(const QList<LevelEntry>& entries)
{
    LevelMap palette;
    palette.setEntries(entries);
    return palette;
}

const PlanLoop kSquare{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// A tilt from -35 to +35 across the square with a bowl in it.
double tiltAndBowl(double x, double y)
{
    return -35 + 0.35 * (x + y) - 25 * std::exp(-((x - 60) * (x - 60) + (y - 35) * (y - 35)) / 300);
}

NcGePoint3dArray squareMarks()
{
    std::uint32_t state = 59;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    NcGePoint3dArray marks;
    for (int i = 0; i < 150; ++i) {
        const double x = 2 + 96 * next(), y = 2 + 96 * next();
        marks.append(NcGePoint3d(x, y, tiltAndBowl(x, y)));
    }
    return marks;
}

// The lower bound of the band the hatches paint at a position; NaN for none, or more than one.
double bandAt(const std::vector<MapHatch>& hatches, const LevelMap& palette, double x, double y)
{
    const std::vector<int> bands = bandsAt(hatches, x, y);
    if (bands.size() != 1 || bands.front() < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return palette.entries[bands.front()].min;
}

TEST_P(PaletteBands, APaletteGivesTheSameMapInWhicheverOrderItIsStored)
{
    const QList<LevelEntry> rising = risingLevels();
    QList<LevelEntry> downwards;
    for (auto it = rising.crbegin(); it != rising.crend(); ++it)
        downwards << *it;
    const QList<LevelEntry> shuffled{rising[3], rising[0], rising[5], rising[1], rising[4], rising[2]};
    const struct {
        const char* name;
        LevelMap palette;
    } orders[] = {
        {"from the lowest level up", paletteOf(rising)},
        {"from the highest level down", paletteOf(downwards)},
        {"in no order", paletteOf(shuffled)},
    };
    const NcGePoint3dArray marks = squareMarks();
    const LevelMap& reference = orders[0].palette;
    const BuiltMap first = build(marks, kSquare, false, reference, QStringLiteral("palette-rising"));
    ASSERT_FALSE(first.hatches.empty());
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        const BuiltMap map = build(marks, kSquare, false, order.palette,
                                   QStringLiteral("palette-%1").arg(QString::fromUtf8(order.name).replace(' ', '-')));
        // Every mark lies in the band holding its value, unless it lies next to a level.
        int wrong = 0;
        for (const NcGePoint3d& m : marks) {
            bool nearLevel = false;
            for (double level : reference.levelValues())
                nearLevel = nearLevel || std::fabs(m.z - level) < 1.0;
            if (nearLevel)
                continue;
            double own = std::numeric_limits<double>::quiet_NaN();
            for (const LevelEntry& e : rising)
                if (e.min <= m.z && m.z < e.max)
                    own = e.min;
            const double painted = bandAt(map.hatches, order.palette, m.x, m.y);
            if (!(painted == own) && ++wrong <= 5)
                ADD_FAILURE() << "the mark at " << m.x << ", " << m.y << " of " << m.z << " lies in the band from "
                              << painted;
        }
        EXPECT_EQ(0, wrong);
        // And the map is the same map, position by position.
        int samples = 0, differ = 0;
        forEachGridSample(kSquare, 1.0, [&](double x, double y) {
            ++samples;
            const double a = bandAt(first.hatches, reference, x, y), b = bandAt(map.hatches, order.palette, x, y);
            if (!(a == b || (std::isnan(a) && std::isnan(b))) && ++differ <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << a << " against " << b;
        });
        EXPECT_GT(samples, 9000);
        EXPECT_EQ(0, differ);
    }
}

// A section of wells 50 m apart, each the same value at every depth: readings at the depths 0 to 4 m
// drawn 10 units apart, the outline through the wells' tops and bottoms.
struct Section {
    NcGePoint3dArray readings;
    PlanLoop outline;
};

Section sectionOf(const std::vector<double>& wells)
{
    Section s;
    for (std::size_t k = 0; k < wells.size(); ++k)
        for (int depth = 0; depth <= 4; ++depth)
            s.readings.append(NcGePoint3d(50.0 * k, 40 - 10.0 * depth, wells[k]));
    for (std::size_t k = 0; k < wells.size(); ++k)
        s.outline.push_back({50.0 * k, 40});
    for (std::size_t k = wells.size(); k-- > 0;)
        s.outline.push_back({50.0 * k, 0});
    return s;
}

TEST_P(PaletteBands, ASectionPaintsThePalettesTopValueInTheTopBand)
{
    // The temperature palette runs from -20 to +10 °C: 10 °C is its top level.
    const LevelMap palette(LevelMap::Temperature);
    ASSERT_EQ(10.0, palette.max);
    const int topBand = palette.entries.size() - 1;
    const struct {
        const char* name;
        std::vector<double> wells;
    } cases[] = {{"0-10-0", {0, 10, 0}}, {"5-10-10-10-5", {5, 10, 10, 10, 5}}, {"10-10", {10, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Section section = sectionOf(c.wells);
        const BuiltMap map = build(section.readings, section.outline, true, palette,
                                   QStringLiteral("section-top-%1").arg(QString::fromUtf8(c.name)));
        EXPECT_FALSE(map.beyond.any());
        int samples = 0, white = 0, twice = 0, topWrong = 0;
        forEachGridSample(section.outline, 0.5, [&](double x, double y) {
            ++samples;
            const std::vector<int> bands = bandsAt(map.hatches, x, y);
            if (bands.size() > 1 && ++twice <= 5)
                ADD_FAILURE() << "two hatches at " << x << ", " << y;
            if ((bands.empty() || bands.front() < 0) && ++white <= 5)
                ADD_FAILURE() << "no colour at " << x << ", " << y;
            // Beside a 10 °C well the section is in the top band.
            const std::size_t well = std::size_t(std::lround(x / 50));
            if (std::fabs(x - 50.0 * well) < 1 && c.wells[well] == 10 && bands != std::vector<int>{topBand}
                && ++topWrong <= 5)
                ADD_FAILURE() << "beside the 10 °C well at " << x << ", " << y << " not in the top band";
        });
        EXPECT_GT(samples, 8000 * int(c.wells.size() - 1) * 9 / 10);   // 50 × 40 between two wells, every 0.5
        EXPECT_EQ(0, white);
        EXPECT_EQ(0, twice);
        EXPECT_EQ(0, topWrong);
    }
}

TEST_P(PaletteBands, ValuesBeyondThePaletteAreCountedOnTheCommandLine)
{
    const LevelMap palette = paletteOf(risingLevels());
    NcGePoint3dArray marks;
    for (const NcGePoint3d& m : squareMarks())
        marks.append(NcGePoint3d(m.x, m.y, m.z * 2));   // from -70 to +70: past both ends
    int below = 0, above = 0;
    for (const NcGePoint3d& m : marks) {
        below += m.z < -50;
        above += m.z > 50;
    }
    ASSERT_GT(below, 0);
    ASSERT_GT(above, 0);
    HostTranscript out;
    const BuiltMap map = build(marks, kSquare, false, palette, QStringLiteral("palette-beyond"));
    EXPECT_EQ(below, map.beyond.below);
    EXPECT_EQ(above, map.beyond.above);
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nТочек вне диапазона палитры (не закрашены): %1 ниже -50.0, %2 выше +50.0")
                                        .arg(below)
                                        .arg(above)))
        << out.text().toStdString();
    // Those marks lie in no band.
    for (const NcGePoint3d& m : marks) {
        if (std::fabs(m.z) > 52)
            EXPECT_TRUE(std::isnan(bandAt(map.hatches, palette, m.x, m.y))) << m.x << ", " << m.y << ": " << m.z;
    }

    // Within the palette nothing is said.
    out.clear();
    build(squareMarks(), kSquare, false, palette);
    EXPECT_FALSE(out.text().contains(QStringLiteral("вне диапазона палитры"))) << out.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Methods, PaletteBands, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

TEST(BeyondPalette, CountsTheValuesPastEitherEndAndNamesThem)
{
    const LevelMap palette = paletteOf(risingLevels());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> values;
        int below, above;
        const char* text;
    } cases[] = {
        // The palette's own ends lie in its bands.
        {{-50, 0, 50}, 0, 0, ""},
        {{-50.001, -70, 0, nan}, 2, 0, "Точек вне диапазона палитры (не закрашены): 2 ниже -50.0"},
        // The top value reaches a little above the top level, as its band does.
        {{50.00005, 50.001, 51, 49.9}, 0, 2, "Точек вне диапазона палитры (не закрашены): 2 выше +50.0"},
        {{-60, 60, 61, 62}, 1, 3, "Точек вне диапазона палитры (не закрашены): 1 ниже -50.0, 3 выше +50.0"},
    };
    for (const auto& c : cases) {
        NcGePoint3dArray points;
        for (double v : c.values)
            points.append(NcGePoint3d(1, 2, v));
        const BeyondPalette beyond = countBeyondPalette(points, palette);
        EXPECT_EQ(c.below, beyond.below) << c.text;
        EXPECT_EQ(c.above, beyond.above) << c.text;
        EXPECT_EQ(QString::fromUtf8(c.text), beyondPaletteText(beyond));
    }
    // A palette without levels counts nothing.
    NcGePoint3dArray one;
    one.append(NcGePoint3d(0, 0, 5));
    EXPECT_FALSE(countBeyondPalette(one, LevelMap()).any());
    // The temperature palette's bounds.
    const BeyondPalette warm = countBeyondPalette(one, LevelMap(LevelMap::Temperature));
    EXPECT_EQ(QString(), beyondPaletteText(warm));
}

} // namespace
