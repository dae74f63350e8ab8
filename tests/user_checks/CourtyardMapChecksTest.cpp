// A check a user runs in the real host program, kept apart from the project's tests: a deformation
// map over a building whose courtyard is joined to the outer wall at one point (one closed polyline
// that passes that point twice, the courtyard wound as the wall). Every mark lies in its band, the
// courtyard stays unpainted, and a mark in the courtyard is named as outside the map.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/MapHatches.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The building, 48 × 30 m, counter-clockwise; the courtyard a pentagon whose tip touches the bottom
// wall at (24, 0), also counter-clockwise.
const PlanLoop kOutline{{0, 0}, {24, 0}, {32, 10}, {32, 20}, {16, 20}, {16, 10}, {24, 0}, {48, 0}, {48, 30}, {0, 30}};
const PlanLoop kCourtyard{{24, 0}, {32, 10}, {32, 20}, {16, 20}, {16, 10}};

// Millimetres: a tilt along the building, whose level lines cross the courtyard.
double settlement(double x, double y)
{
    return -6 + 0.25 * x + 0.05 * y;
}

std::vector<MapHatch> savedHatches(const QString& path)
{
    NcDbDatabase saved(false, true);
    EXPECT_EQ(saved.readDwgFile(path.toStdWString().c_str()), Nc::eOk);
    NcDbObjectIdArray ids;
    NcDbObjectPointer<NcDbBlockTableRecord> space(saved.modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbHatch> hatch(id, NcDb::kForRead);
        if (hatch.openStatus() == Nc::eOk)
            ids.append(id);
    }
    return readMapHatches(ids, LevelMap(LevelMap::Deformation));
}

int bandOf(const LevelMap& palette, double millimetres)
{
    for (int e = 0; e < palette.entries.size(); ++e)
        if (palette.entries[e].min <= millimetres && millimetres < palette.entries[e].max)
            return e;
    return -1;
}

TEST(CourtyardMapChecks, ACourtyardJoinedToTheWallAtOnePointStaysUnpaintedAndEveryMarkInItsBand)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const int position = insertHostPosition(db);
    db.exec(QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
                           " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10')"));
    struct Mark {
        QString name;
        double x, y, mm;
    };
    std::vector<Mark> marks;
    for (double x = 1.5; x < 48; x += 3)
        for (double y = 1.5; y < 30; y += 3)
            if (insidePlanLoop(kOutline, x, y))
                marks.push_back({QStringLiteral("М%1").arg(marks.size() + 1), x, y, settlement(x, y)});
    const Mark yard{QStringLiteral("Двор"), 24, 15, -9};
    for (const Mark& m : marks)
        ASSERT_FALSE(insidePlanLoop(kCourtyard, m.x, m.y));
    std::vector<Mark> all = marks;
    all.push_back(yard);
    for (const Mark& m : all)
        db.exec(QStringLiteral("insert into dm_elements (element_name, type_id, state_id, position_id, x, y) "
                               "values ('%1', 'dm', 'exist', %2, %3, %4);"
                               "insert into dm_meas (element_id, cycle_id, meas) select element_id, c, v from dm_elements, "
                               "(values (1, 100.0), (2, 100.0 + %5)) as w(c, v) where element_name = '%1'")
                    .arg(m.name)
                    .arg(position)
                    .arg(m.x, 0, 'g', 17)
                    .arg(m.y, 0, 'g', 17)
                    .arg(m.mm / 1000, 0, 'g', 17));
    const QString stored = dir.filePath("stored.dxf");
    ASSERT_TRUE(storePositionDrawing(db, position, stored, [](NcDbDatabase* drawing) {
        addLayer(drawing, QStringLiteral("MAP"));
        QVector<NcGePoint2d> points;
        for (const PlanPoint& p : kOutline)
            points << NcGePoint2d(p.x, p.y);
        addPolyline(drawing, points, QStringLiteral("BUILDING"), true);
    }));
    const QString projectFile = writeHostProject(db, dir.path(), position, 1, 2);
    ASSERT_FALSE(projectFile.isEmpty());
    const QString handle = dxfPolylineHandle(stored, "BUILDING");
    ASSERT_FALSE(handle.isEmpty());

    for (const char* method : {"#0", "#1"}) {
        SCOPED_TRACE(method);
        const QString out = dir.filePath(QStringLiteral("courtyard%1.dxf").arg(QLatin1String(method + 1)));
        const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", handle,
                                                     "@dialog click OkBtn", QStringLiteral("@dialog choose MethodCombo %1").arg(method),
                                                     "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "SAVEAS", "@file " + out});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Марок вне границы карты (на карту не нанесены): 1 — Двор"))) << r.out.toStdString();

        const std::vector<MapHatch> hatches = savedHatches(out);
        ASSERT_FALSE(hatches.empty());
        const LevelMap palette(LevelMap::Deformation);
        int wrong = 0;
        for (const Mark& m : marks) {
            const std::vector<int> bands = bandsAt(hatches, m.x, m.y);
            const int own = bandOf(palette, m.mm);
            bool right = bands.size() == 1 && bands.front() == own;
            // A smoothed line may pass a mark whose value lies within 0.3 mm of a level.
            if (!right && bands.size() == 1 && own >= 0) {
                const LevelEntry& e = palette.entries[own];
                right = (bands.front() == own - 1 && m.mm - e.min < 0.3) || (bands.front() == own + 1 && e.max - m.mm < 0.3);
            }
            if (!right && ++wrong <= 3)
                ADD_FAILURE() << m.name.toStdString() << " of " << m.mm << " mm under " << bands.size() << " hatches";
        }
        EXPECT_EQ(0, wrong) << "of " << marks.size() << " marks";
        int painted = 0;
        for (double x = 16.25; x < 32; x += 0.5)
            for (double y = 0.25; y < 20; y += 0.5)
                if (insidePlanLoop(kCourtyard, x, y) && !bandsAt(hatches, x, y).empty() && ++painted <= 3)
                    ADD_FAILURE() << "the courtyard is painted at " << x << ", " << y;
        EXPECT_EQ(0, painted);
    }
}

} // namespace
