// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): the drawing-to-database sync run again, on a
// position whose marks of different kinds have the same ids.

#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// DM, TS and RP marks numbered 1, 2, 3 in each table, drawn from the
// database; the sync run twice, one DM mark moved 3 units north, the sync run
// again: no run refuses anything, the count lines after the first name only
// the rows changed, and the move is stored.
TEST(SyncChecks, ASecondSyncStoresAMovedMarkAndRefusesNothing)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir dir;
    TestDatabase db;
    const int position = insertHostPosition(db);
    const struct
    {
        const char* table;
        const char* type;
        const char* prefix;
        int count;
        int y;
    } kinds[] = {{"dm", "dm", "ДМ.", 3, 0}, {"ts", "ts", "ТС.", 3, 50}, {"rp", "rp_gl", "Рп.", 2, 100}};
    int all = 0;
    for (const auto& k : kinds) {
        db.exec(QStringLiteral("INSERT INTO %1_elements (element_id, type_id, element_name, state_id, position_id, x, y, z) "
                               "OVERRIDING SYSTEM VALUE SELECT n, '%2', '%3' || n, 'exist', %4, 10 * n, %5, 0 "
                               "FROM generate_series(1, %6) n;"
                               "INSERT INTO %1_dynprops (element_id, props) SELECT element_id, '' FROM %1_elements")
                    .arg(QString::fromUtf8(k.table), QString::fromUtf8(k.type), QString::fromUtf8(k.prefix))
                    .arg(position)
                    .arg(k.y)
                    .arg(k.count));
        all += k.count;
    }
    ASSERT_TRUE(storePositionDrawing(db, position, dir.filePath("stored.dxf"),
                                     [](NcDbDatabase* drawing) { addAllKindBlockDefs(drawing); }));
    ProjectFileData project = hostProjectData(position);
    project.projectName = QStringLiteral("Проект");
    const QString projectFile = writeHostProject(db, dir.path(), project);
    ASSERT_FALSE(projectFile.isEmpty());

    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_SYNC_DB_DWG",
                                                 "VELKA_SYNC_DWG_DB", "Position", "VELKA_SYNC_DWG_DB", "Position",
                                                 "PICKFIRST", "20,0", "", "MOVE", "0,0", "0,3",
                                                 "VELKA_SYNC_DWG_DB", "Position", "QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QStringList counts = r.out.split('\n').filter(QStringLiteral("Записано в базу данных блоков"));
    // The first sync writes what the drawing gave the rows (rotation, scale); the second finds nothing to write.
    ASSERT_EQ(counts.size(), 3) << r.out.toStdString();
    EXPECT_EQ(counts.mid(1), (QStringList{QStringLiteral("Записано в базу данных блоков: 0 из %1, без изменений: %1").arg(all),
                                   QStringLiteral("Записано в базу данных блоков: 1 из %1 (ДМ.2), без изменений: %2")
                                       .arg(all)
                                       .arg(all - 1)}))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("изменен другим пользователем"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Не записано"))) << r.out.toStdString();
    EXPECT_EQ(db.rows("SELECT element_id, y FROM dm_elements ORDER BY element_id"), (QStringList{"1|0", "2|3", "3|0"}));
    EXPECT_EQ(db.rows("SELECT element_id, y FROM ts_elements ORDER BY element_id"), (QStringList{"1|50", "2|50", "3|50"}));
    EXPECT_EQ(db.rows("SELECT element_id, y FROM rp_elements ORDER BY element_id"), (QStringList{"1|100", "2|100"}));
}
