// Two maps over the same marks on one drawing, a deformation map and then a temperature map, each
// with its legend as the map commands place it: the second legend stands clear of the first and the
// command line gives where it really went, and the newer map's hatches are drawn over the older's
// (above them in the draw order, both under everything else).

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "maps/IsoContourRun.h"
#include "maps/MapLegendPlace.h"
#include "support/HostTranscript.h"
#include "support/PlanMapBuild.h"

#include "NcDbSortentsTable.h"
#include "NcDbTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

class TwoMapsOnOneDrawing : public PlanMapTest {};

// A map over the marks with the palette, its hatches kept and its legend placed beside it; with
// lines, its iso-lines are drawn on the layer "MAP" too and kept there.
NcDbObjectIdArray mapWithLegend(const NcGePoint3dArray& marks, int paletteId, const PlanLoop& outline, const QString& title,
                                NcDbObjectIdArray* lines = nullptr)
{
    NcDbObjectIdArray hatches;
    HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("okButton"))->click(); });
    EXPECT_TRUE(buildIsoContours(
        marks, paletteId,
        [&](IsoContoursCmdDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
            if (lines) {
                dialog.findChild<QCheckBox*>(QStringLiteral("IsoLineOutCheck"))->setChecked(true);
                dialog.findChild<QComboBox*>(QStringLiteral("IsoLineOutLayer"))->setCurrentText(QStringLiteral("MAP"));
            }
            fixMapBoundary(dialog, QStringLiteral("0"), planArray(outline));
        },
        [&](IsoContoursCmdDialog& dialog) {
            hatches = dialog.hatchIds;
            if (lines)
                *lines = dialog.isoLineIds;
            placePlanMapLegend(outline.empty() ? marks : planArray(outline), drawnPalette(dialog), title);
        }));
    return hatches;
}

// The boxes (x from, x to, y from, y to) of the legend tables, in draw order.
std::vector<std::array<double, 4>> legendTables()
{
    std::vector<std::array<double, 4>> boxes;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    for (const NcDbObjectId& id : ncdbDrawOrder(db->modelSpaceId())) {
        NcDbObjectPointer<NcDbTable> table(id, NcDb::kForRead);
        if (table.openStatus() == Nc::eOk)
            boxes.push_back({table->position().x, table->position().x + table->width(), table->position().y - table->height(),
                             table->position().y});
    }
    return boxes;
}

TEST_F(TwoMapsOnOneDrawing, TheSecondLegendStandsApartAndTheNewerMapIsDrawnOnTop)
{
    const PlanLoop outline{{0, 0}, {60, 0}, {60, 40}, {0, 40}};
    NcGePoint3dArray marks;
    for (const PlanPoint& p : placesInside(outline, 60, 11))
        marks.append(NcGePoint3d(p.x, p.y, -6 + 0.2 * p.x));
    HostTranscript said;
    const NcDbObjectIdArray older = mapWithLegend(marks, LevelMap::Deformation, outline, QStringLiteral("Осадки"));
    const NcDbObjectIdArray newer = mapWithLegend(marks, LevelMap::Temperature, outline, QStringLiteral("Температура"));
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());

    // The legends' tables, and the places the command line gave.
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    std::vector<std::array<double, 4>> boxes;
    const std::vector<NcDbObjectId> order = ncdbDrawOrder(db->modelSpaceId());
    for (const NcDbObjectId& id : order) {
        NcDbObjectPointer<NcDbTable> table(id, NcDb::kForRead);
        if (table.openStatus() == Nc::eOk)
            boxes.push_back({table->position().x, table->position().x + table->width(), table->position().y - table->height(),
                             table->position().y});
    }
    ASSERT_EQ(2u, boxes.size());
    const auto& [a, b] = std::pair(boxes[0], boxes[1]);
    EXPECT_TRUE(a[1] <= b[0] || b[1] <= a[0] || a[3] <= b[2] || b[3] <= a[2])
        << "the legends meet: " << a[0] << ".." << a[1] << " and " << b[0] << ".." << b[1];
    QStringList places;
    const QRegularExpression message(QStringLiteral("Легенда карты вставлена справа от карты \\(X:([-0-9.]+) Y:([-0-9.]+)\\)"));
    for (auto m = message.globalMatch(said.text()); m.hasNext();)
        places << m.next().captured(1);
    ASSERT_EQ(2, places.size()) << said.text().toStdString();
    EXPECT_NEAR(a[0], places[0].toDouble(), 1e-3);
    EXPECT_NEAR(b[0], places[1].toDouble(), 1e-3);

    // The draw order: the older map's hatches, the newer map's, then everything else.
    auto placeOf = [&](const NcDbObjectId& id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    long lastOlder = -1, firstNewer = long(order.size()), lastNewer = -1;
    for (const NcDbObjectId& id : older)
        lastOlder = std::max(lastOlder, long(placeOf(id)));
    for (const NcDbObjectId& id : newer) {
        firstNewer = std::min(firstNewer, long(placeOf(id)));
        lastNewer = std::max(lastNewer, long(placeOf(id)));
    }
    EXPECT_LT(lastOlder, firstNewer);
    EXPECT_EQ(long(older.length() + newer.length()) - 1, lastNewer);
}


// A second map inside the first, both with their iso-lines: its legend stands clear of the first
// map's bands (and of the first legend), and the first map's iso-lines lie under the second map's
// bands, not over them; each map's lines lie over its own bands.
TEST_F(TwoMapsOnOneDrawing, ASecondMapInsideTheFirstHidesItsLinesAndKeepsItsLegendOffItsBands)
{
    const PlanLoop outer{{0, 0}, {120, 0}, {120, 80}, {0, 80}}, inner{{20, 20}, {60, 20}, {60, 50}, {20, 50}};
    NcGePoint3dArray outerMarks, innerMarks;
    for (const PlanPoint& p : placesInside(outer, 80, 5))
        outerMarks.append(NcGePoint3d(p.x, p.y, -6 + 0.1 * p.x + 0.05 * p.y));
    for (const PlanPoint& p : placesInside(inner, 40, 6))
        innerMarks.append(NcGePoint3d(p.x, p.y, -3 + 0.2 * p.y));
    NcDbObjectIdArray olderLines, newerLines;
    const NcDbObjectIdArray older = mapWithLegend(outerMarks, LevelMap::Deformation, outer, QStringLiteral("Осадки"), &olderLines);
    const NcDbObjectIdArray newer = mapWithLegend(innerMarks, LevelMap::Temperature, inner, QStringLiteral("Температура"), &newerLines);
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    ASSERT_FALSE(olderLines.isEmpty());
    ASSERT_FALSE(newerLines.isEmpty());

    const std::vector<std::array<double, 4>> boxes = legendTables();
    ASSERT_EQ(2u, boxes.size());
    for (const auto& box : boxes) {
        int covered = 0;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j)
                for (const NcDbObjectId& id : older)
                    covered += hatchCovers(id, box[0] + (box[1] - box[0]) * i / 10, box[2] + (box[3] - box[2]) * j / 10);
        EXPECT_EQ(0, covered) << "a legend on the first map's bands at " << box[0] << ", " << box[3];
    }

    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    const std::vector<NcDbObjectId> order = ncdbDrawOrder(db->modelSpaceId());
    auto placeOf = [&](const NcDbObjectId& id) { return long(std::find(order.begin(), order.end(), id) - order.begin()); };
    auto range = [&](const NcDbObjectIdArray& ids) {
        std::pair<long, long> r{long(order.size()), -1};
        for (const NcDbObjectId& id : ids) {
            r.first = std::min(r.first, placeOf(id));
            r.second = std::max(r.second, placeOf(id));
        }
        return r;
    };
    const auto olderBands = range(older), olderIso = range(olderLines), newerBands = range(newer), newerIso = range(newerLines);
    EXPECT_LT(olderBands.second, olderIso.first);
    EXPECT_LT(olderIso.second, newerBands.first);
    EXPECT_LT(newerBands.second, newerIso.first);
    // The legends and the rest stay over the maps.
    EXPECT_EQ(long(older.length() + olderLines.length() + newer.length() + newerLines.length()) - 1, newerIso.second);
}

} // namespace
