// A check a user runs in the real host program, kept apart from the project's tests: deformation maps
// over outlines whose runs meet along a line, each one closed polyline. A 100 × 60 m block reached by
// a cut of no width from (0, 35) to a triangular courtyard whose tip touches the bottom wall (wound
// either way), and a block whose bottom wall is run twice between x = 40 and x = 60 (round a notch
// 10 m deep). The map fills the area the outline fills even-odd: every mark lies in its band, no
// place is painted twice, and the courtyard and the notch stay white; by triangulation and by the
// inverse-distance grid.

#include "support/DumpedLegend.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/MapHatches.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Outline {
    const char* name;
    PlanLoop walk;
};

const Outline kOutlines[] = {
    {"a cut of no width to a courtyard touching the bottom wall",
     {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 35}, {35, 35}, {50, 0}, {65, 35}, {35, 35}, {0, 35}}},
    {"the same courtyard wound the other way",
     {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 35}, {35, 35}, {65, 35}, {50, 0}, {35, 35}, {0, 35}}},
    {"a wall run twice", {{0, 0}, {60, 0}, {60, 10}, {40, 10}, {40, 0}, {100, 0}, {100, 60}, {0, 60}}},
};

// Millimetres: a tilt along the block, whose level lines cross the courtyard and the notch.
double settlement(double x, double y)
{
    return -6 + 0.12 * x + 0.03 * y;
}

TEST(OutlineRunsMapChecks, OutlinesWhoseRunsMeetAlongALineAreMappedOverTheAreaTheyFill)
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
    // The marks on a grid over the block; each outline maps those inside it.
    std::vector<Mark> marks;
    for (double x = 2.5; x < 100; x += 5)
        for (double y = 2.5; y < 60; y += 5)
            marks.push_back({QStringLiteral("М%1").arg(marks.size() + 1), x, y, settlement(x, y)});
    for (const Mark& m : marks)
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
        for (std::size_t k = 0; k < std::size(kOutlines); ++k) {
            QVector<NcGePoint2d> points;
            for (const PlanPoint& p : kOutlines[k].walk)
                points << NcGePoint2d(p.x, p.y);
            addPolyline(drawing, points, QStringLiteral("OUTLINE%1").arg(k), true);
        }
    }));
    const QString projectFile = writeHostProject(db, dir.path(), position, 1, 2);
    ASSERT_FALSE(projectFile.isEmpty());

    const LevelMap palette(LevelMap::Deformation);
    for (std::size_t k = 0; k < std::size(kOutlines); ++k) {
        const Outline& outline = kOutlines[k];
        const QString handle = dxfPolylineHandle(stored, QStringLiteral("OUTLINE%1").arg(k));
        ASSERT_FALSE(handle.isEmpty());
        for (const char* method : {"#0", "#1"}) {
            SCOPED_TRACE(std::string(outline.name) + ", method " + method);
            const QString out = dir.filePath(QStringLiteral("outline%1-%2.dxf").arg(k).arg(QLatin1String(method + 1)));
            const QString picture = dir.filePath(QStringLiteral("outline%1-%2.png").arg(k).arg(QLatin1String(method + 1)));
            const HostRun r = runHostScript(dir.path(),
                                            {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", handle, "@dialog click OkBtn",
                                             QStringLiteral("@dialog choose MethodCombo %1").arg(method), "@dialog choose HatchOutLayer MAP",
                                             "@dialog click okButton", "ZOOM", QStringLiteral("Границы"), "SAVEAS", "@file " + out},
                                            {"--render", picture});
            ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
            keepScreenshot(picture, QStringLiteral("outline-runs-%1-%2.png").arg(k).arg(QLatin1String(method + 1)));
            EXPECT_FALSE(r.out.contains(QStringLiteral("Карта не построена"))) << r.out.toStdString();

            const std::vector<MapHatch> hatches = savedMapHatches(out, palette);
            ASSERT_FALSE(hatches.empty());
            int inside = 0, wrong = 0;
            for (const Mark& m : marks) {
                if (!insidePlanLoop(outline.walk, m.x, m.y))
                    continue;
                ++inside;
                const std::vector<int> bands = bandsAt(hatches, m.x, m.y);
                const int own = paletteEntryOf(palette, m.mm);
                bool right = bands.size() == 1 && bands.front() == own;
                // A smoothed line may pass a mark whose value lies within 0.3 mm of a level.
                if (!right && bands.size() == 1 && own >= 0) {
                    const LevelEntry& e = palette.entries[own];
                    right = (bands.front() == own - 1 && m.mm - e.min < 0.3) || (bands.front() == own + 1 && e.max - m.mm < 0.3);
                }
                if (!right && ++wrong <= 3)
                    ADD_FAILURE() << m.name.toStdString() << " of " << m.mm << " mm under " << bands.size() << " hatches";
            }
            EXPECT_EQ(0, wrong) << "of " << inside << " marks";
            // Away from the walls: one hatch inside, none outside (the courtyard, the notch).
            auto nearWall = [&outline](double x, double y) {
                const PlanLoop& w = outline.walk;
                for (std::size_t j = 0, e = w.size() - 1; j < w.size(); e = j++) {
                    const double dx = w[j].x - w[e].x, dy = w[j].y - w[e].y;
                    const double t = std::clamp(((x - w[e].x) * dx + (y - w[e].y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    if (std::hypot(w[e].x + t * dx - x, w[e].y + t * dy - y) < 0.01)
                        return true;
                }
                return false;
            };
            int twice = 0, white = 0, painted = 0;
            for (double x = 0.35; x < 100; x += 0.7)
                for (double y = 0.35; y < 60; y += 0.7) {
                    if (nearWall(x, y))
                        continue;
                    const std::size_t n = bandsAt(hatches, x, y).size();
                    if (!insidePlanLoop(outline.walk, x, y)) {
                        if (n > 0 && ++painted <= 3)
                            ADD_FAILURE() << "painted outside the area at " << x << ", " << y;
                    } else if (n > 1 && ++twice <= 3) {
                        ADD_FAILURE() << "painted twice at " << x << ", " << y;
                    } else if (n == 0 && ++white <= 3) {
                        ADD_FAILURE() << "left white at " << x << ", " << y;
                    }
                }
            EXPECT_EQ(0, twice);
            EXPECT_EQ(0, white);
            EXPECT_EQ(0, painted);
        }
    }
}

} // namespace
