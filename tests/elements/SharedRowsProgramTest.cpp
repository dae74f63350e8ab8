#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/RequiredTools.h"
#include "support/SessionWaits.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Several engineers on one project database, each in a host of their own
// with their own project file and working folder: what one writes is never
// undone by a write another makes from an older copy.
namespace {

class SharedRowsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
            VELKA_SKIP_OR_FAIL("no block drawings beside the module");
        db = std::make_unique<TestDatabase>();
        position = insertHostPosition(*db);
        // The project's own name, which its drawings carry.
        ProjectFileData d = hostProjectData(position);
        d.projectName = QStringLiteral("Проект");
        fileA = writeHostProject(*db, dirA.path(), d);
        fileB = writeHostProject(*db, dirB.path(), d);
        ASSERT_FALSE(fileA.isEmpty());
        ASSERT_FALSE(fileB.isEmpty());
    }

    HostRun hostA(const QStringList& lines) { return runHostScript(dirA.path(), QStringList{"VELKA_LOADPROJECT", "@file " + fileA} + lines); }
    HostRun hostB(const QStringList& lines) { return runHostScript(dirB.path(), QStringList{"VELKA_LOADPROJECT", "@file " + fileB} + lines); }

    // A run that went through, or stopped only at a message box the script
    // could not know would come (which of two racing hosts is refused).
    static bool ranOrStoppedAtABox(const HostRun& r)
    {
        return r.exitCode == 0 || r.out.contains(QStringLiteral("waits with the script at its end"));
    }

    static QStringList renameInList(const QString& from, const QString& to)
    {
        return {"VELKA_ELEMENT_LIST", QStringLiteral("@window choose ElementCombo Деформационные марки"),
                QStringLiteral("@window set filter ^%1$").arg(QString(from).replace(".", "\\.")),
                QStringLiteral("@window edit ElementsModel #0,1 %1").arg(to)};
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dirA, dirB;
    QString fileA, fileB;
    int position = -1;
};

} // namespace

// Host A draws two marks and saves its drawing; host B renames one of them in
// the element list and inserts a mark of its own. A's sync from its older
// drawing keeps B's rename (A reads which element differs and how to bring
// its drawing up to date), writes A's other mark, and never offers B's new
// mark for deletion.
TEST_F(SharedRowsProgram, AnOlderDrawingNeverUndoesAnotherHostsRenameNorDeletesItsNewMark)
{
    HostRun a = hostA({"VELKA_INSERT_DM", QStringLiteral("Да"), "", "1,2", "3,4", "", "QSAVE"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    ASSERT_EQ(db->rows("select element_name from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101")}));
    const QString firstId = db->scalar("select min(element_id) from dm_elements");
    const QString secondId = db->scalar("select max(element_id) from dm_elements");

    HostRun b = hostB(renameInList(QStringLiteral("ДМ.101"), QStringLiteral("ДМ.X1")) +
                      QStringList{"VELKA_INSERT_DM", QStringLiteral("Да"), "", "5,6", ""});
    ASSERT_EQ(b.exitCode, 0) << b.out.toStdString();
    ASSERT_EQ(db->scalar(QStringLiteral("select element_name from dm_elements where element_id = %1").arg(secondId)),
              QStringLiteral("ДМ.X1")) << b.out.toStdString();
    const QString newName = db->scalar("select element_name from dm_elements order by element_id desc limit 1");
    ASSERT_EQ(db->scalar("select count(*) from dm_elements"), "3") << b.out.toStdString();

    // A syncs its older drawing.
    a = hostA({"VELKA_SYNC_DWG_DB", "Position", "QSAVE"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_EQ(db->rows("select element_name, x, y from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100|1|2"), QStringLiteral("ДМ.X1|3|4"), newName + "|5|6"}))
        << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("Элемент ДМ.X1 (element_id=%1) изменен другим пользователем").arg(secondId)))
        << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("имя в базе данных ДМ.X1, в чертеже ДМ.101"))) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("VELKA_SYNC_DB_DWG"))) << a.out.toStdString();
    // ДМ.100's row is as A's block draws it: written again, it is said to be unchanged.
    EXPECT_TRUE(a.out.contains(QStringLiteral("Записано в базу данных блоков: 0 из 2, без изменений: 1"))) << a.out.toStdString();
    // B's mark was never in A's drawing: no question about it.
    EXPECT_FALSE(a.out.contains(QStringLiteral("отсутсвующих в чертеже"))) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("не было в этом чертеже, не удаляются: %1.").arg(newName))) << a.out.toStdString();
    EXPECT_FALSE(a.out.contains(QStringLiteral("Обрабатываем блок"))) << a.out.toStdString();
    Q_UNUSED(firstId);

    // Brought up to date from the database, A's drawing writes again without a word of others.
    a = hostA({"VELKA_SYNC_DB_DWG", "VELKA_SYNC_DWG_DB", "Position", "QSAVE"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("Записано в базу данных блоков: 0 из 3, без изменений: 3"))) << a.out.toStdString();
    EXPECT_FALSE(a.out.contains(QStringLiteral("изменен другим пользователем"))) << a.out.toStdString();
    EXPECT_EQ(db->rows("select element_name, x, y from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100|1|2"), QStringLiteral("ДМ.X1|3|4"), newName + "|5|6"}));
}

// Host A makes the position's first drawing; host B inserts a mark after
// that; A inserts marks of its own into its drawing later still. A's sync
// never offers B's mark for deletion: A's drawing never held it, however new
// A's own marks are.
TEST_F(SharedRowsProgram, AMarkInsertedAfterANewDrawingWasMadeIsNeverOfferedForDeletion)
{
    HostRun a = hostA({"QSAVE"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    HostRun b = hostB({"VELKA_INSERT_DM", QStringLiteral("Да"), "", "5,6", ""});
    ASSERT_EQ(b.exitCode, 0) << b.out.toStdString();
    ASSERT_EQ(db->rows("select element_name from dm_elements"), QStringList{QStringLiteral("ДМ.100")});

    a = hostA({"VELKA_INSERT_DM", QStringLiteral("Да"), "", "1,2", "", "QSAVE", "VELKA_SYNC_DWG_DB", "Position"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_FALSE(a.out.contains(QStringLiteral("отсутсвующих в чертеже"))) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("не было в этом чертеже, не удаляются: ДМ.100."))) << a.out.toStdString();
    EXPECT_EQ(db->rows("select element_name from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101")}));
}

// Two hosts rename two marks to one new name in their element lists at the
// same time: one rename is written, the other host is told the name is taken.
// An edit of another field writes that field alone, only while the row is as
// the list read it.
TEST_F(SharedRowsProgram, ElementListEditsWriteTheirOwnFieldAndNeverShareANameOfAPosition)
{
    db->exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y) VALUES "
                            "('dm', 'ДМ.1', 'exist', %1, 1, 1), ('dm', 'ДМ.2', 'exist', %1, 2, 2)").arg(position));
    // The test holds the rows until both hosts wait for them, so both read
    // the list before either writes.
    db->exec("begin");
    db->exec("lock table dm_elements in share row exclusive mode");
    std::unique_ptr<QProcess> first = startHostScript(
        dirA.path(), QStringList{"VELKA_LOADPROJECT", "@file " + fileA} + renameInList("ДМ.1", "ДМ.Z"));
    std::unique_ptr<QProcess> second = startHostScript(
        dirB.path(), QStringList{"VELKA_LOADPROJECT", "@file " + fileB} + renameInList("ДМ.2", "ДМ.Z"));
    ASSERT_TRUE(first && second);
    const bool bothWaited = sessionsWaitForLocks(*db, 2, {}, [&] { return hostEnded(*first) || hostEnded(*second); });
    db->exec("commit");
    const HostRun a = finishHostRun(*first);
    const HostRun b = finishHostRun(*second);
    ASSERT_TRUE(ranOrStoppedAtABox(a)) << a.out.toStdString();
    ASSERT_TRUE(ranOrStoppedAtABox(b)) << b.out.toStdString();
    ASSERT_TRUE(bothWaited) << "the two renames never both waited for the held rows\n" << a.out.toStdString()
                            << b.out.toStdString();
    EXPECT_EQ(db->scalar("select count(*) from dm_elements where element_name = 'ДМ.Z'"), "1");
    EXPECT_EQ(db->scalar("select count(*) from dm_elements"), "2");
    const QString taken = QStringLiteral("Такое имя уже есть в базе данных");
    EXPECT_TRUE(a.out.contains(taken) != b.out.contains(taken)) << a.out.toStdString() << b.out.toStdString();

    // Another user sets X of ДМ.Z while A's list shows the row as it was;
    // A's rename then waits for that user and is refused with the row's
    // values now: the X stays.
    db->exec("begin");
    db->exec("lock table dm_elements in share row exclusive mode");
    db->exec("update dm_elements set x = 999 where element_name = 'ДМ.Z'");
    std::unique_ptr<QProcess> third = startHostScript(
        dirA.path(), QStringList{"VELKA_LOADPROJECT", "@file " + fileA} + renameInList("ДМ.Z", "ДМ.W") +
                         QStringList{"@dialog click OK"});
    ASSERT_TRUE(third);
    const bool renameWaited = sessionsWaitForLocks(*db, 1, {}, [&] { return hostEnded(*third); });
    db->exec("commit");
    const HostRun c = finishHostRun(*third);
    ASSERT_EQ(c.exitCode, 0) << c.out.toStdString();
    ASSERT_TRUE(renameWaited) << "the rename never waited for the other user's edit\n" << c.out.toStdString();
    EXPECT_EQ(db->rows("select element_name, x from dm_elements where x = 999"), QStringList{QStringLiteral("ДМ.Z|999")});
    EXPECT_TRUE(c.out.contains(QStringLiteral("Элемент ДМ.Z изменен другим пользователем"))) << c.out.toStdString();
    EXPECT_TRUE(c.out.contains(QStringLiteral("Сейчас в базе данных: имя ДМ.Z, X 999"))) << c.out.toStdString();
}

// A sync of many moved marks is one transaction: a host killed while it runs
// leaves every row as it was, never some of them written.
TEST_F(SharedRowsProgram, ASyncKilledHalfWayLeavesEveryRowAsItWas)
{
    const int count = 300;
    db->exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y) SELECT 'dm', "
                            "'ДМ.' || i, 'exist', %1, i, 0 FROM generate_series(1, %2) i").arg(position).arg(count));
    db->exec("INSERT INTO dm_dynprops (element_id, props) SELECT element_id, '' FROM dm_elements");
    const QStringList rows = db->rows("select element_id, element_name, x, y, row_version from dm_elements order by 1");
    // The position's stored drawing: every mark moved 100 to the right.
    {
        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        addAllKindBlockDefs(&drawing);
        for (const QString& row : rows) {
            const QStringList v = row.split('|');
            ElementRecord r(0);
            r.setAttribute("element_id", v[0]);
            r.setAttribute("name", v[1]);
            r.x = v[2].toDouble() + 100;
            r.rowVersion = v[4].toLongLong();
            EXPECT_TRUE(insertElementBlock(r));
        }
        const QString path = dirA.filePath("stored.dxf");
        EXPECT_EQ(drawing.saveAs(path.toStdWString().c_str()), Nc::eOk);
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        db->exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, decode('%2', 'hex'))")
                     .arg(QString::number(position), QString::fromLatin1(f.readAll().toHex())));
    }
    // The sync's props statement waits for the test: its element rows are
    // written by then, inside its transaction.
    db->exec("begin");
    db->exec("lock table dm_dynprops in share mode");
    std::unique_ptr<QProcess> host = startHostScript(
        dirA.path(), {"VELKA_LOADPROJECT", "@file " + fileA, "VELKA_SYNC_DWG_DB", "Position"});
    ASSERT_TRUE(host);
    const bool waited = sessionsWaitForLocks(*db, 1, QStringLiteral("query like 'UPDATE%dynprops%'"),
                                             [&] { return hostEnded(*host); });
    host->kill();
    ASSERT_TRUE(host->waitForFinished(kOutsideProgramMs)) << "the killed host never ended";
    db->exec("commit");
    ASSERT_TRUE(waited) << "the sync never reached its props statement";
    // The server ends the dead host's session once it finds the client gone.
    ASSERT_TRUE(waitUntil([&] {
        db->exec("select pg_stat_clear_snapshot()");
        return db->scalar("select count(*) from pg_stat_activity where datname = current_database() "
                          "and pid <> pg_backend_pid()") == "0";
    })) << "the server never ended the killed host's session";
    EXPECT_EQ(db->rows("select element_id, element_name, x, y, row_version from dm_elements order by 1"), rows);

    // Run to its end, the same sync writes every row.
    const HostRun a = hostA({"VELKA_SYNC_DWG_DB", "Position"});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("Записано в базу данных блоков: %1 из %1").arg(count))) << a.out.toStdString();
    EXPECT_EQ(db->scalar("select count(*) from dm_elements where x = element_id + 100"), QString::number(count));
}
