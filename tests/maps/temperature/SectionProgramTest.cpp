// Both temperature profile commands in the real host program, from one script on a
// project whose stored position drawing holds the profile line.

#include "nrxdbgate/NrxDbGate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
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

} // namespace
