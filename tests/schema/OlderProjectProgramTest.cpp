// A project made by an earlier version, loaded by today's host as the
// server's administrator: brought up to date with every table kept, and
// worked on at once.
#include "support/SchemaHistory.h"

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"
#include "support/TwoPositionProject.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kTables = "SELECT c.relname FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace "
                            "AND c.relkind = 'r' ORDER BY 1";

} // namespace

// The schema of the version before the audit's switch and the ownership of
// public (the one before commit 2e6b8b0b): in PostgreSQL 15 its schema public belongs to pg_database_owner.
TEST(OlderProjectProgram, TheAdministratorsLoadUpgradesItAndAMarkIsInsertedAndStored)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    const auto older = std::find_if(history.cbegin(), history.cend(),
                                    [](const HistoricSchema& s) { return s.name == QLatin1String("01-20261212164152"); });
    ASSERT_NE(older, history.cend()) << error.toStdString();
    TestDatabase db(TestDatabase::Empty::Database);
    db.exec(QString::fromUtf8(older->script));
    insertTwoPositionProject(db);
    ASSERT_EQ(db.scalar("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'public'"), "pg_database_owner");
    const QStringList tables = db.rows(kTables);

    QTemporaryDir dir;
    const QString projectFile = writeHostProject(db, dir.path(), 1000);
    ASSERT_FALSE(projectFile.isEmpty());
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_INSERT_DM",
                                                 QStringLiteral("Да"), "", "1,2", "", "QSAVE", "VELKA_SYNC_DWG_DB",
                                                 "@dialog click Yes", "Dwg"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("База данных проекта обновлена до текущей версии модуля"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не удалось"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("aborted"))) << r.out.toStdString();

    const QStringList now = db.rows(kTables);
    for (const QString& table : tables)
        EXPECT_TRUE(now.contains(table)) << table.toStdString();
    EXPECT_EQ(db.scalar("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'public'"), db.srv().user);
    EXPECT_EQ(db.rows("SELECT element_name, x, y FROM dm_elements"), QStringList{QStringLiteral("ДМ.100|1|2")});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM positions_files WHERE position_id = 1000 AND octet_length(content) > 0"), "1");
}
