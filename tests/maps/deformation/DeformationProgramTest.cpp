// The deformation map, the settlement profile and the deformation diagram in the real host
// program, run from one script on a project with a stored position drawing.

#include "support/DumpedLegend.h"
#include "support/HostProject.h"
#include "support/OutsideProgramWait.h"
#include "support/PositionDrawing.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DeformationProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        position = insertHostPosition(*db);
        db->exec(QStringLiteral(
            "insert into positions_attributes (position_id, averagediff) values (%1, 2);"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');"
            "insert into contours (contour_id, position_id, contour_name) overriding system value values (7, %1, 'Контур');"
            "insert into contours_points (contour_id, x, y, param, dist) values"
            " (7, 0, 0, 0, 0), (7, 100, 0, 1, 100), (7, 100, 100, 2, 200), (7, 0, 100, 3, 300);").arg(position));
        // 25 marks on a 20 m grid; the settlement grows with x + y (4 mm at (10, 10), 36 mm at (90, 90)).
        int id = 100;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const int x = 10 + 20 * i, y = 10 + 20 * j;
                ++id;
                QString base = "100.0", current = QString::number(100.0 - (x + y) / 5000.0, 'f', 4);
                if (x == 10 && y == 30) {
                    base = "101.2500";
                    current = "101.2431";
                }
                if (x == 90 && y == 10)
                    current = "null";
                db->exec(QStringLiteral("insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) "
                                        "overriding system value values (%1, 'М%1', 'dm', 'exist', %2, %3, %4);"
                                        "insert into dm_meas (element_id, cycle_id, meas) values (%1, 1, %5), (%1, 2, %6)")
                             .arg(id)
                             .arg(position)
                             .arg(x)
                             .arg(y)
                             .arg(base, current));
            }

        ASSERT_TRUE(storePositionDrawing(*db, position, dir.filePath("stored.dxf"), [](NcDbDatabase* drawing) {
            addLayer(drawing, QStringLiteral("MAP"));
            addPolyline(drawing, {NcGePoint2d(0, 50), NcGePoint2d(100, 50)}, QStringLiteral("PROFILE"));
        }));
        projectFile = writeHostProject(*db, dir.path(), position, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
};

struct SavedDrawing
{
    explicit SavedDrawing(const QString& path) : db(false, true)
    {
        ok = db.readDwgFile(path.toStdWString().c_str()) == Nc::eOk;
        text = QString::fromStdWString(ncdbDumpEntities(&db));
    }
    NcDbDatabase db;
    bool ok = false;
    QString text;
};

TEST_F(DeformationProgram, MapProfileAndDiagramFromOneScript)
{
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first, "PROFILE");
    ASSERT_FALSE(handle.isEmpty()) << readFileBytes(first).left(2000).toStdString();
    const QString before = db->scalar("select count(*) from deformation_profiles");

    const QString out = dir.filePath("out.dxf");
    const QString picture = dir.filePath("out.png");
    r = runHostScript(dir.path(),
                      {"VELKA_LOADPROJECT", "@file " + projectFile,
                       // The map: ESC takes the position's contour.
                       "VELKA_DEFORMATION_MAP", "@cancel", "@dialog check TextOutCheck on", "@dialog click OkBtn",
                       "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "QSAVE",
                       // The settlement profile along the picked line, saved and drawn.
                       "VELKA_SETTLEMENTS", handle, "@dialog click WriteDBbtn",
                       QStringLiteral("@dialog set * Профиль O'Brien"), "@dialog accept",
                       "@dialog check LabelsEnabled on", "@dialog click OkBtn", "QSAVE",
                       // The saved profiles, drawn again.
                       "VELKA_SETTLEMENTS", "@cancel", "@dialog click OkBtn", "QSAVE",
                       // The diagram of the stored profile.
                       "VELKA_DEF_LINES_PROFILE", "@cancel", "@dialog click OkBtn", "100,-50", "QSAVE",
                       "SAVEAS", "@file " + out},
                      {"--render", picture});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(before, "0");

    // Database: the profile and its five marks.
    EXPECT_EQ(db->rows(QStringLiteral("select profile_name, position_id, ST_AsText(geom) from deformation_profiles")),
              QStringList{QStringLiteral("Профиль O'Brien|%1|LINESTRING(10 50,30 50,50 50,70 50,90 50)").arg(position)});
    EXPECT_EQ(db->rows("select param, dist from deformation_profiles_points order by param"),
              (QStringList{"0.1|10", "0.3|30", "0.5|50", "0.7|70", "0.9|90"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Профиль Профиль O'Brien записан в базу данных"))) << r.out.toStdString();

    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    const QString& d = saved.text;
    // The map: hatches on MAP in one group, 48 labels in another.
    EXPECT_TRUE(d.contains("HATCH layer=MAP")) << d.left(3000).toStdString();
    EXPECT_TRUE(d.contains(QRegularExpression("GROUP VELKA_HATCH_\\w+: "))) << d.right(3000).toStdString();
    const QRegularExpressionMatch vals = QRegularExpression("GROUP VELKA_VALS_\\w+:((?: \\d+)*)\n").match(d);
    ASSERT_TRUE(vals.hasMatch()) << d.right(3000).toStdString();
    EXPECT_EQ(vals.captured(1).split(QLatin1Char(32), Qt::SkipEmptyParts).size(), 48);
    EXPECT_TRUE(d.contains("\"101.2500\" at=(10,30,-6.9) h=0.5 rot=0 hmode=1 vmode=3")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"-6.90\" at=(10,30,-6.9) h=0.5 rot=0 hmode=1 vmode=1")) << d.toStdString();
    EXPECT_FALSE(d.contains("at=(90,10,")) << d.toStdString();
    // The settlement profile on PROFILE: four wedges, the widest 2 units, circles for 20 mm and more.
    EXPECT_EQ(d.count(QRegularExpression("LWPOLYLINE layer=PROFILE color=[13] closed=0 elev=0 \\(\\d+,50\\)w")), 4) << d.toStdString();
    EXPECT_TRUE(d.contains("w2/0")) << d.toStdString();
    EXPECT_TRUE(d.contains("CIRCLE layer=PROFILE color=1 center=(90,50,0) r=0.5")) << d.toStdString();
    EXPECT_FALSE(d.contains("CIRCLE layer=PROFILE color=1 center=(10,50,0)")) << d.toStdString();
    // The diagram: names turned by pi/2, the cycle labels, the zero line text.
    EXPECT_TRUE(d.contains("\"М103\" at=(110,-52,0) h=2 rot=1.5708 hmode=2 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("\" Цикл 1\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("\" Цикл 2\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"0.0\"")) << d.toStdString();
    EXPECT_GE(d.count(QRegularExpression("GROUP VELKA_DEF_\\w+: ")), 3) << d.right(3000).toStdString();
    EXPECT_FALSE(QImage(picture).isNull());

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

// The map says which colour is which settlement: the legend of the palette it
// was drawn with stands beside it, one row per level with its bounds and colour.
// With VELKA_SCREENSHOTS set to a folder, the rendered drawing is kept there.
TEST_F(DeformationProgram, TheMapHasTheLegendOfItsPaletteBesideIt)
{
    const QString out = dir.filePath("legend.dxf");
    const QString picture = dir.filePath("map-legend.png");
    const HostRun r = runHostScript(dir.path(),
                                    {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", "@cancel",
                                     "@dialog click OkBtn", "@dialog choose HatchOutLayer MAP", "@dialog click okButton",
                                     "ZOOM", QStringLiteral("Границы"), "SAVEAS", "@file " + out},
                                    {"--render", picture});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    keepScreenshot(picture, "deformation-map-legend.png");
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЛегенда карты вставлена справа от карты (X:"))) << r.out.toStdString();

    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    const QString& d = saved.text;
    const DumpedLegend legend = legendInDump(d);
    ASSERT_TRUE(legend.found) << d.right(3000).toStdString();
    EXPECT_GT(legend.x, 100);          // right of the contour (0..100)
    EXPECT_EQ(legend.y, 100);          // level with its top
    EXPECT_EQ(legend.rows, 2 + 16);    // title, header, the 16 levels of the built-in palette
    EXPECT_TRUE(d.contains(QStringLiteral("\"Величина вертикальных перемещений, мм\""))) << d.right(3000).toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("\"Цвет\""))) << d.right(3000).toStdString();
    // Every level's colour fills its row's last cell, and the map's hatches use those colours.
    EXPECT_EQ(legend.colourCells, 16) << d.right(3000).toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
}

// "Отмена" in the diagram's window, or Esc at its insertion point, ends the
// command: nothing is drawn and nothing more is asked.
TEST_F(DeformationProgram, CancelInTheDiagramsWindowOrEscAtItsPointDrawsAndAsksNothingMore)
{
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first, "PROFILE");
    ASSERT_FALSE(handle.isEmpty());
    const QString out = dir.filePath("out.dxf");
    r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile,
                                   "VELKA_DEF_LINES_PROFILE", handle, "@cancel",
                                   "VELKA_DEF_LINES_PROFILE", handle, "100,-50", "@dialog click CancelBtn",
                                   "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Each run ends where it was stopped: the next line of the script is the next command.
    EXPECT_EQ(r.out.count(QStringLiteral("Точка вставки профиля:")), 2) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Точка вставки профиля:<Esc>\nНеобходимо указать точку вставки профиля\n"
                                              "Команда: VELKA_DEF_LINES_PROFILE")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Точка вставки профиля:100,-50\nКоманда: SAVEAS"))) << r.out.toStdString();
    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    EXPECT_FALSE(saved.text.contains("GROUP VELKA_DEF_")) << saved.text.right(2000).toStdString();
}

// Marks at one place of the plan: the map takes the value of the first in the list, and the command
// names them and the one whose value the map shows.
TEST_F(DeformationProgram, MarksAtOnePlaceAreNamedWithTheOneWhoseValueTheMapTakes)
{
    // М102 (−6.90 mm at (10, 30)) moved onto М101 (−4.00 mm at (10, 10)); the form's warning of the
    // pair is let pass.
    db->exec(QStringLiteral("update dm_elements set y = 10 where element_id = 102"));
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP",
                                                 "@cancel", "@dialog click OkBtn", "@dialog click Игнорировать",
                                                 "@dialog choose HatchOutLayer MAP", "@dialog click okButton"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Марки в одной точке плана: М101 (-4.00 мм) и М102 (-6.90 мм) — на карте значение М101")))
        << r.out.toStdString();
}

// The diagram is drawn turned with the current UCS: the marks' names, upright along the profile in
// the world's axes, turn with a UCS whose X runs along the world's Y.
TEST_F(DeformationProgram, TheDiagramIsDrawnTurnedWithTheCurrentUcs)
{
    db->exec("insert into ucs_data (ucs_name, ucs_data) values ('Поворот', 'Поворот&0&0&0&0&1&0&-1&0&0')");
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first, "PROFILE");
    ASSERT_FALSE(handle.isEmpty());
    const QString out = dir.filePath("turned.dxf");
    r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_SET_UCS",
                                   "@dialog choose UCSList Поворот", "@dialog click OkBtn", "VELKA_DEF_LINES_PROFILE",
                                   handle, "100,-50", "@dialog click OkBtn", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    const QString& d = saved.text;
    EXPECT_TRUE(d.contains(QRegularExpression("\"М103\" at=\\([^)]*\\) h=2 rot=3.1415"))) << d.toStdString();
    EXPECT_FALSE(d.contains(QRegularExpression("\"М103\" at=\\([^)]*\\) h=2 rot=1.5708"))) << d.toStdString();
}

} // namespace
