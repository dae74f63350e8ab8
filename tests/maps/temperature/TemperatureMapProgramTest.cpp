// The two temperature map commands in the real host program, run from one script
// on a project with a stored position drawing.

#include "nrxdbgate/NrxDbGate.h"
#include "support/DumpedLegend.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/OutsideProgramWait.h"
#include "support/PositionDrawing.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TemperatureMapProgram : public ::testing::Test
{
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
            " (1000, 100, 'Позиция'), (1001, 100, 'Другая');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-10', 'C1'), (2, 2, '2024-02-01', '2024-02-10', 'C2');"
            "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h)"
            " overriding system value values (21, 'W1', 'ts', 'exist', 1000, 0, 0, 10, 1),"
            " (22, 'W2', 'ts', 'exist', 1000, 50, 0, 12, 0.5), (23, 'W3', 'ts', 'exist', 1000, 200, 200, 5, 0),"
            " (24, 'W4', 'ts', 'exist', 1001, 30, 40, 8, 0);"
            "insert into ts_meas (element_id, cycle_id, meas) values"
            " (21, 1, '2.0:-1.0|3.0:-2.0'), (21, 2, '2.0:-0.5|3.0:-1.5'),"
            " (22, 1, '0.5:1.0|1.0:0.5|2.0:0.0|3.0:-1.0'), (22, 2, '0.5:2.0|1.0:1.5|2.0:1.0|3.0:0.0'),"
            " (23, 1, '1.0:4.0|3.0:2.0'), (23, 2, '1.0:4.0|3.0:3.0'), (24, 1, '2.0:1.0|3.0:2.0'), (24, 2, '2.0:1.0|3.0:2.0');"
            "insert into contours (contour_id, position_id, contour_name) overriding system value values"
            " (50, 1000, 'Первый'), (51, 1000, 'Второй');"
            "insert into contours_points (contour_id, x, y, param, dist) values"
            " (50, -10, -10, 0, 0), (50, 60, -10, 1, 70), (50, 60, 10, 2, 90), (50, -10, 10, 3, 160),"
            " (51, 190, 190, 0, 0), (51, 210, 190, 1, 20), (51, 210, 210, 2, 40), (51, 190, 210, 3, 60);"));

        ASSERT_TRUE(storePositionDrawing(*db, 1000, dir.filePath("stored.dxf"), [](NcDbDatabase* drawing) {
            addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(100, 0)}, QStringLiteral("PROFILE"));
        }));
        projectFile = writeHostProject(*db, dir.path(), 1000, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    // What the commands may not change.
    QStringList databaseState() const
    {
        return db->rows("select (select count(*) from ts_meas), (select count(*) from ts_elements),"
                        " (select count(*) from contours_points), (select count(*) from termal_profiles),"
                        " (select string_agg(meas, ';' order by meas_ts_id) from ts_meas)");
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
};

TEST_F(TemperatureMapProgram, BothMapsWithLabelsFromOneScript)
{
    const QStringList before = databaseState();
    const QString out = dir.filePath("out.dxf");
    const HostRun r = runHostScript(
        dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile,
                     "VELKA_TEMPERATURE_MAP", "@cancel", "@dialog set DeepSpin 2.5",
                     "@dialog check LabelsOutEnabled on", "@dialog click OkBtn", "@dialog click okButton",
                     "VELKA_TEMP_DIFF_MAP", "@cancel", "@dialog set DeepSpin 2.5",
                     "@dialog check LabelsOutEnabled on", "@dialog click OkBtn", "@dialog click okButton",
                     "QSAVE", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The stored contour is the map's boundary: no polyline of its layer is said to be missing.
    EXPECT_FALSE(r.out.contains("не найдено ни одной полилинии")) << r.out.toStdString();
    EXPECT_EQ(databaseState(), before);

    NcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(out.toStdWString().c_str()), Nc::eOk);
    const QString d = QString::fromStdWString(ncdbDumpEntities(&saved));
    // The contouring dialog's output twice.
    EXPECT_EQ(d.count(QRegularExpression("GROUP VELKA_HATCH_\\w+: ")), 2) << d.right(3000).toStdString();
    // One label group per map run, under distinct names.
    const auto groups = QRegularExpression("GROUP (VELKA_VALS_\\w+):((?: \\d+)*)\n").globalMatch(d);
    QStringList names, sizes;
    for (auto it = groups; it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << m.captured(1);
        sizes << QString::number(m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    }
    ASSERT_EQ(names.size(), 2) << d.right(3000).toStdString();
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(sizes, (QStringList{"2", "4"}));
    // The temperature map: W1 and W2 only.
    EXPECT_TRUE(d.contains("\"-1.00\" at=(0,0,-1) h=0.3125 rot=0 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"+0.50\" at=(50,0,0.5) h=0.3125 rot=0 hmode=1 vmode=2")) << d.toStdString();
    // The difference map: the base below W1, the change above it; nothing for W3.
    EXPECT_TRUE(d.contains("\"-1.50\" at=(0,0,0.5) h=0.3125 rot=0 hmode=1 vmode=3")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"d+0.50\" at=(0,0,0.5) h=0.3125 rot=0 hmode=1 vmode=1")) << d.toStdString();
    EXPECT_FALSE(d.contains("at=(200,200,")) << d.toStdString();

    // The saved drawing opens in LibreCAD.
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty())
        VELKA_SKIP_OR_FAIL("LibreCAD is not installed");
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    p.setProcessEnvironment(env);
    p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), QStringLiteral("out.pdf"), QStringLiteral("out.dxf")});
    ASSERT_TRUE(p.waitForFinished(kOutsideProgramMs)) << "LibreCAD did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(dir.filePath("out.pdf")).size(), 500);
}

// The map says which colour is which temperature: the legend of the palette it was drawn with,
// under the temperature title, stands beside it, and under the legend how many wells the palette
// left without colour. With VELKA_SCREENSHOTS set to a folder, the rendered drawing is kept there.
TEST_F(TemperatureMapProgram, TheMapHasTheTemperatureLegendBesideIt)
{
    // W2 reads 12 °C at 2.5 m: above the palette's +10.
    db->exec("update ts_meas set meas = '0.5:2.0|1.0:1.5|2.0:12.0|3.0:12.0' where element_id = 22 and cycle_id = 2");
    const QString out = dir.filePath("legend.dxf");
    const QString picture = dir.filePath("temperature-map-legend.png");
    const HostRun r = runHostScript(dir.path(),
                                    {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_TEMPERATURE_MAP", "@cancel",
                                     "@dialog set DeepSpin 2.5", "@dialog click OkBtn", "@dialog click okButton",
                                     "ZOOM", QStringLiteral("Границы"), "SAVEAS", "@file " + out},
                                    {"--render", picture});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    keepScreenshot(picture, "temperature-map-legend.png");
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nТочек вне диапазона палитры (не закрашены): 1 выше +10.0")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЛегенда карты вставлена справа от карты (X:"))) << r.out.toStdString();

    NcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(out.toStdWString().c_str()), Nc::eOk);
    const QString d = QString::fromStdWString(ncdbDumpEntities(&saved));
    const DumpedLegend legend = legendInDump(d);
    ASSERT_TRUE(legend.found) << d.right(3000).toStdString();
    EXPECT_GT(legend.x, 60);          // right of the contour (-10..60)
    EXPECT_EQ(legend.y, 10);          // level with its top
    EXPECT_EQ(legend.rows, 2 + 14);   // title, header, the 14 levels of the temperature palette
    EXPECT_EQ(legend.colourCells, 14) << d.right(3000).toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("\"Температура, %%dС\""))) << d.right(3000).toStdString();
    EXPECT_FALSE(d.contains(QStringLiteral("Величина вертикальных перемещений"))) << d.right(3000).toStdString();
    // Under the legend: the well the palette left white.
    EXPECT_TRUE(d.contains(QStringLiteral("\"Точек вне диапазона палитры (не закрашены): 1 выше +10.0\"")))
        << d.right(3000).toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
}

} // namespace
