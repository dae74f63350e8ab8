// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): a colleague keeps the marks' table locked
// whole (ACCESS EXCLUSIVE, as a long VACUUM FULL or ALTER does) beyond the
// bound while a writer works on the position's drawing. A read the lock
// refused is never taken for a table without rows.

#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/SyncErrorMarks.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The entities of a saved drawing on the layer.
int entitiesOnLayer(const QString& path, const wchar_t* layer)
{
    NcDbDatabase saved(false, true);
    if (saved.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return -1;
    NcDbObjectPointer<NcDbBlockTableRecord> space(saved.modelSpaceId(), NcDb::kForRead);
    if (!space)
        return -1;
    int count = 0;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
        if (entity && entity->layer() == std::wstring(layer))
            ++count;
    }
    return count;
}

} // namespace

// Three marks in rows and in the stored drawing; the second moved in the
// database since. The colleague locks dm_elements; the writer loads the
// project, brings the drawing up to date from the database (VELKA_SYNC_DB_DWG),
// moves the first mark and stores the drawing (VELKA_SYNC_DWG_DB, "Чертеж").
// Neither command claims what it did not do: no count of an update that
// updated nothing, no mark "not found" in the database, no drawing stored;
// each says the table is held and by whom. The stored drawing and the rows
// stay as they were, and the drawing's error layer stays empty.
TEST(HeldTableChecks, ASyncUnderTheMarksTableKeptWholeClaimsNothingAndNamesTheHolder)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir dir;
    TestDatabase db;
    const int position = insertHostPosition(db);
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        ids << db.scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z) "
                                        "VALUES ('dm', 'ДМ.00%1', 'exist', %2, %3, 0, 0) RETURNING element_id")
                             .arg(i + 1)
                             .arg(position)
                             .arg(10 * (i + 1)));
        db.exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) VALUES (%1, '')").arg(ids.last()));
    }
    ASSERT_TRUE(storePositionDrawing(db, position, dir.filePath("stored.dxf"), [&](NcDbDatabase* drawing) {
        addAllKindBlockDefs(drawing);
        for (int i = 0; i < ids.size(); ++i) {
            ElementRecord r(0);
            r.setAttribute("element_id", ids[i]);
            r.setAttribute("name", QStringLiteral("ДМ.00%1").arg(i + 1));
            r.x = 10 * (i + 1);
            insertElementBlock(r);
        }
    }));
    db.exec(QStringLiteral("UPDATE dm_elements SET y = 5 WHERE element_id = %1").arg(ids[1]));
    ProjectFileData project = hostProjectData(position);
    project.projectName = QStringLiteral("Проект");
    const QString projectFile = writeHostProject(db, dir.path(), project);
    ASSERT_FALSE(projectFile.isEmpty());
    const QString rowsBefore = db.rows("SELECT element_id, x, y, row_version FROM dm_elements ORDER BY 1").join(' ');
    const QString storedBefore = db.scalar("SELECT md5(content) FROM positions_files");

    const TestDatabase::Server s = TestDatabase::server();
    PGconn* colleague = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(colleague), CONNECTION_OK);
    ASSERT_TRUE(sql::exec(colleague, "BEGIN; LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE").commandOk());
    const QString saved = dir.filePath("after.dxf");
    const HostRun r = runHostScript(dir.path(),
                                    {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_SYNC_DB_DWG", "PICKFIRST",
                                     "10,0", "", "MOVE", "0,0", "0,3", "VELKA_SYNC_DWG_DB", "Dwg", "SAVEAS",
                                     "@file " + saved},
                                    {}, 5 * 60 * 1000);
    sql::exec(colleague, "ROLLBACK");
    PQfinish(colleague);
    ASSERT_NE(r.exitCode, -1) << r.out.toStdString();

    const QString held = QStringLiteral("таблицу dm_elements держит пользователь %1").arg(s.user);
    const int fromAt = r.out.indexOf(QStringLiteral("Команда: VELKA_SYNC_DB_DWG"));
    const int toAt = r.out.indexOf(QStringLiteral("Команда: VELKA_SYNC_DWG_DB"));
    ASSERT_TRUE(fromAt >= 0 && toAt > fromAt) << r.out.toStdString();
    const QString fromDatabase = r.out.mid(fromAt, toAt - fromAt);
    const QString toDatabase = r.out.mid(toAt);
    // VELKA_SYNC_DB_DWG: not "updated, 0 of everything".
    EXPECT_FALSE(fromDatabase.contains(QStringLiteral("Чертеж обновлен из БД:"))) << r.out.toStdString();
    EXPECT_TRUE(fromDatabase.contains(QStringLiteral("Чертеж не обновлен из БД"))) << r.out.toStdString();
    EXPECT_TRUE(fromDatabase.contains(held)) << r.out.toStdString();
    // VELKA_SYNC_DWG_DB "Чертеж": no mark "not found", nothing stored.
    EXPECT_FALSE(toDatabase.contains(QStringLiteral("не найдена в базе данных"))) << r.out.toStdString();
    EXPECT_FALSE(toDatabase.contains(QStringLiteral("записан в БД"))) << r.out.toStdString();
    EXPECT_TRUE(toDatabase.contains(held)) << r.out.toStdString();
    for (const char* raw : {"ERROR", "canceling statement", "lock timeout", "CONTEXT"})
        EXPECT_FALSE(r.out.contains(QLatin1String(raw))) << raw << "\n" << r.out.toStdString();

    EXPECT_EQ(db.scalar("SELECT md5(content) FROM positions_files"), storedBefore);
    EXPECT_EQ(db.rows("SELECT element_id, x, y, row_version FROM dm_elements ORDER BY 1").join(' '), rowsBefore);
    EXPECT_EQ(entitiesOnLayer(saved, kErrorSyncLayer), 0);
}
