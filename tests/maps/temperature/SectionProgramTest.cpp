// Both temperature profile commands in the real host program, from one script on a
// project whose stored position drawing holds the profile line.

#include "nrxdbgate/NrxDbGate.h"
#include "support/DumpedLegend.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One position with W1 at (0, 0) and W2 at (50, 0) on the line, W3 off it, a well of
// another position off it too; cycles 1 (base) and 2 (current); a stored drawing
// with the line from (0, 0) to (100, 0) on the layer "PROFILE".
class SectionProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        db->exec(QStringLiteral(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object) overriding system value values (10, 1, 'О');"
            "insert into subobjects (subobject_id, object_id, subobject) overriding system value values (100, 10, 'П');"
            "insert into positions (position_id, subobject_id, position) overriding system value values"
            " (1000, 100, 'П-1'), (1001, 100, 'П-2');"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');"
            "insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) overriding system value values"
            " (11, 'W1', 'ts', 1000, 0, 0, 100, 0.5), (12, 'W2', 'ts', 1000, 50, 0, 99, 0),"
            " (13, 'W3', 'ts', 1000, 20, 40, 98, 0), (14, 'W4', 'ts', 1001, 30, 30, 97, 0);"
            "insert into ts_meas (element_id, cycle_id, meas) values"
            " (11, 1, '2.0:-1.0|3.0:-2.0'), (11, 2, '2.0:-0.5|3.0:-1.5'),"
            " (12, 1, '0.5:1.0|1.0:0.5|3.0:-1.0'), (12, 2, '0.5:1.5|1.0:0.5|3.0:-1.2');"));

        ASSERT_TRUE(storePositionDrawing(*db, 1000, dir.filePath("stored.dxf"), [](NcDbDatabase* drawing) {
            addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(100, 0)}, QStringLiteral("PROFILE"));
        }));
        projectFile = writeHostProject(*db, dir.path(), 1000, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
};

TEST_F(SectionProgram, ProfileStoredThenDifferenceFromTheStoredProfile)
{
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first, "PROFILE");
    ASSERT_FALSE(handle.isEmpty()) << readFileBytes(first).left(2000).toStdString();

    const QString out = dir.filePath("out.dxf");
    r = runHostScript(dir.path(),
                      {"VELKA_LOADPROJECT", "@file " + projectFile,
                       "VELKA_TEMPERATURE_PROFILE", handle, "100,200", "@dialog click SaveToDB",
                       QStringLiteral("@dialog set * Профиль O'Brien %2"), "@dialog accept", "@dialog click OkBtn",
                       "@dialog click okButton",
                       "VELKA_TEMP_DIFF_PROFILE", "@cancel", "@dialog click OkBtn", "@dialog click okButton",
                       "QSAVE", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    EXPECT_EQ(db->rows("select profile_name, position_id, origx, origy, hscale, vscale, pkstep, byelevation, tofooter, "
                       "ST_AsEWKT(geom) from termal_profiles"),
              QStringList{"Профиль O'Brien %2|1000|100|200|1|10|1000|0|0|SRID=9999;LINESTRING(0 0,50 0)"});
    EXPECT_EQ(db->rows("select element_id, param, dist from termal_profiles_points order by param"),
              (QStringList{"11|0|0", "12|0.5|50"}));

    NcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(out.toStdWString().c_str()), Nc::eOk);
    const QString d = QString::fromStdWString(ncdbDumpEntities(&saved));
    const QRegularExpression group("GROUP VELKA_PROF_\\w+:((?: \\d+)*)\n");
    QStringList groups;
    for (auto it = group.globalMatch(d); it.hasNext();)
        groups << it.next().captured(1);
    ASSERT_EQ(groups.size(), 2) << d.toStdString();
    // The first sheet, by depth at the default scales, from the insertion point (100, 200).
    const QStringList lines = d.split('\n');
    QStringList firstSheet;
    for (const QString& place : groups[0].split(' ', Qt::SkipEmptyParts))
        firstSheet << lines.value(place.toInt() - 1);
    const QString sheet = firstSheet.join('\n');
    for (const QString& expected : {
             QString("\"Масштаб\" at=(85,206,0) h=2.5 rot=0 hmode=2 vmode=2"),
             QString("\"Горизонтальный 1:1000\" at=(85,203,0)"),
             QString("\"Вертикальный 1:100\" at=(85,200,0)"),
             QString("\"Расстояние, м.\" at=(98,185,0)"),
             QString("\"Пикет, м.\" at=(98,175,0)"),
             QString("\"Пикет №\" at=(98,165,0)"),
             QString("\"-0.5\" at=(99.2,210,0) h=1.8 rot=0 hmode=2 vmode=2"),
             QString("\"-1.5\" at=(99.2,200,0) h=1.8 rot=0 hmode=2 vmode=2"),
             QString("\"50.0\" at=(125,185,0) h=1.8 rot=0 hmode=1 vmode=2"),
             QString("\"+0.0\" at=(100,175,0) h=1.8 rot=1.5708 hmode=1 vmode=3"),
             QString("\"+50.0\" at=(150,175,0) h=1.8 rot=1.5708 hmode=1 vmode=1"),
             QString("\"0\" at=(100,165,0) h=2.5 rot=0 hmode=0 vmode=2"),
         })
        EXPECT_TRUE(sheet.contains(expected)) << expected.toStdString() << "\n" << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression("\"Цикл 2-[^\"]*\" at=\\(100,150,0\\)"))) << sheet.toStdString();
    // The difference sheet of the stored profile, at its stored origin.
    EXPECT_TRUE(d.contains(QRegularExpression("\"Цикл 2-[^\"]* - Цикл 1-[^\"]*\" at=\\(100,150,0\\)"))) << d.toStdString();
}

// A section whose middle well reads the palette's top value, 10 °C, between two wells at 0 °C, the
// last of which reads 12 °C at its bottom: the middle well stands in the top band, the section has
// the legend of its palette beside it, under the temperature title, and the reading above the
// palette is counted on the command line and under the legend. With VELKA_SCREENSHOTS set to a
// folder, the rendered drawing is kept there.
TEST_F(SectionProgram, ASectionAtThePalettesTopWithItsLegend)
{
    db->exec("insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) overriding system value"
             " values (15, 'W5', 'ts', 1000, 100, 0, 98, 0);"
             "update ts_meas set meas = '1.0:0|2.0:0|3.0:0' where element_id = 11 and cycle_id = 2;"
             "update ts_meas set meas = '1.0:10|2.0:10|3.0:10' where element_id = 12 and cycle_id = 2;"
             "insert into ts_meas (element_id, cycle_id, meas) values (15, 2, '1.0:0|2.0:0|3.0:12')");
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first, "PROFILE");
    ASSERT_FALSE(handle.isEmpty());

    const QString out = dir.filePath("section.dxf");
    const QString picture = dir.filePath("temperature-section-legend.png");
    r = runHostScript(dir.path(),
                      {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_TEMPERATURE_PROFILE", handle, "100,200",
                       "@dialog click OkBtn", "@dialog click okButton", "ZOOM", QStringLiteral("Границы"), "SAVEAS",
                       "@file " + out},
                      {"--render", picture});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    keepScreenshot(picture, "temperature-section-legend.png");
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nТочек вне диапазона палитры (не закрашены): 1 выше +10.0")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЛегенда разреза вставлена справа от разреза (X:210.000 Y:220.000)")))
        << r.out.toStdString();

    NcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(out.toStdWString().c_str()), Nc::eOk);
    const QString d = QString::fromStdWString(ncdbDumpEntities(&saved));
    // The top band's colour (250, 50, 50) is painted; the legend right of the sheet, level with the
    // section's top, at the sheet's own sizes.
    EXPECT_TRUE(d.contains(QStringLiteral("rgb=fa3232 pattern=SOLID"))) << d.toStdString();
    EXPECT_FALSE(d.contains(QStringLiteral("rgb=ffffff pattern=SOLID"))) << d.toStdString();
    const DumpedLegend legend = legendInDump(d);
    ASSERT_TRUE(legend.found) << d.right(3000).toStdString();
    EXPECT_EQ(legend.x, 210);
    EXPECT_EQ(legend.y, 220);
    EXPECT_EQ(legend.rows, 2 + 14);
    EXPECT_EQ(legend.colourCells, 14) << d.right(3000).toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("\"Температура, %%dС\""))) << d.right(3000).toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("\"Точек вне диапазона палитры (не закрашены): 1 выше +10.0\"")))
        << d.right(3000).toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
}

} // namespace
