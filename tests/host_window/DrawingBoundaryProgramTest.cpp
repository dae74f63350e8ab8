// A boundary drawn in the real host program: a closed polyline drawn with
// PLINE becomes a position's contour and a deformation map's boundary; ERASE
// and U take it away and back; the saved drawing holds it closed, as another
// DXF reader (ezdxf) sees it.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/OutsideProgramWait.h"
#include "support/PositionDrawing.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DrawingBoundaryProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        position = insertHostPosition(*db);
        db->exec(QStringLiteral("insert into positions_attributes (position_id, averagediff) values (%1, 2);"
                                "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
                                " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');")
                     .arg(position));
        // Nine marks inside the boundary, settling with x + y.
        int id = 100;
        for (int x = 20; x <= 80; x += 30)
            for (int y = 20; y <= 80; y += 30) {
                ++id;
                db->exec(QStringLiteral("insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) "
                                        "overriding system value values (%1, 'М%1', 'dm', 'exist', %2, %3, %4);"
                                        "insert into dm_meas (element_id, cycle_id, meas) values (%1, 1, 100), (%1, 2, %5)")
                             .arg(id)
                             .arg(position)
                             .arg(x)
                             .arg(y)
                             .arg(100.0 - (x + y) / 5000.0, 0, 'f', 4));
            }
        ASSERT_TRUE(storePositionDrawing(*db, position, dir.filePath("stored.dxf"),
                                         [](NcDbDatabase* drawing) { addLayer(drawing, QStringLiteral("MAP")); }));
        projectFile = writeHostProject(*db, dir.path(), position, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
};

} // namespace

TEST_F(DrawingBoundaryProgram, DrawnPolylineServesAsContourAndMapBoundary)
{
    const QString out = dir.filePath("out.dxf");
    const HostRun r = runHostScript(
        dir.path(),
        {"VELKA_LOADPROJECT", "@file " + projectFile,
         // The boundary, with a point taken back on the way.
         "PLINE", "0,0", "100,0", "150,20", QStringLiteral("Отменить"), "100,100", "0,100", QStringLiteral("Замкнуть"),
         // The contour of the position: a point on the polyline picks it.
         "VELKA_POSITION_ADD_CONTOUR", "50,0", "Current", QStringLiteral("@dialog set * Граница"), "@dialog accept",
         // Erased, and back.
         "ERASE", "0,50", "", "U",
         // A line drawn and undone leaves nothing behind.
         "LINE", "200,0", "300,0", "", "UNDO", "1",
         // The map inside the boundary.
         "VELKA_DEFORMATION_MAP", "100,50", "@dialog check TextOutCheck on", "@dialog click OkBtn",
         "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    EXPECT_TRUE(r.out.contains(QStringLiteral("\nОтменено: ERASE"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nОтменено: LINE"))) << r.out.toStdString();
    EXPECT_EQ(db->rows("select contour_name, ST_AsText(geom) from contours"),
              QStringList{QStringLiteral("Граница|LINESTRING(0 0,100 0,100 100,0 100,0 0)")});

    QString entities;
    ASSERT_TRUE(dumpSavedDrawing(out, &entities));
    EXPECT_EQ(entities.count(QRegularExpression("LWPOLYLINE layer=0 color=256 closed=1 elev=0 \\(0,0\\)\\S* \\(100,0\\)\\S* "
                                                  "\\(100,100\\)\\S* \\(0,100\\)\\S*\n")),
              1)
        << entities.toStdString();
    EXPECT_FALSE(entities.contains(QRegularExpression("(^|\n)LINE "))) << entities.toStdString();
    EXPECT_TRUE(entities.contains("HATCH layer=MAP")) << entities.left(3000).toStdString();

    // Another reader sees the polyline closed with its four vertices, and no line.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "msp = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                                 "for p in msp.query('LWPOLYLINE'):\n"
                                 "    print('closed' if p.closed else 'open', [tuple(v) for v in p.get_points('xy')])\n"
                                 "print('lines', len(msp.query('LINE')))\n"),
                  out});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString read = QString::fromUtf8(python.readAllStandardOutput());
    if (python.exitCode() != 0 && python.readAllStandardError().contains("No module named"))
        VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
    ASSERT_EQ(python.exitCode(), 0) << read.toStdString();
    EXPECT_TRUE(read.contains("closed [(0.0, 0.0), (100.0, 0.0), (100.0, 100.0), (0.0, 100.0)]")) << read.toStdString();
    EXPECT_TRUE(read.contains("lines 0")) << read.toStdString();
}
