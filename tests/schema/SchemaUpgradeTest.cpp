#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeAudit.h"
#include "core/SchemaUpgradeAuditDigest.h"
#include "core/SchemaUpgradeAuditStatements.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/SchemaUpgradeDrawingStore.h"
#include "core/SchemaUpgradeDrawingWrites.h"
#include "core/SchemaUpgradeHoldRights.h"
#include "core/SchemaUpgradeHolds.h"
#include "core/SchemaUpgradeKeptDrawings.h"
#include "core/SchemaUpgradePositionCounts.h"
#include "core/SchemaUpgradeProjectSchema.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradeRights.h"
#include "core/Sql.h"
#include "support/RowByRowAudit.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A project database made before one name per position and row versions:
// loading it brings it up to date without losing a row.
namespace {

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A copy of the template database does not carry the database's own rights,
// which the schema script sets when a project is created.
void likeANewProject(TestDatabase& db)
{
    db.exec(schemaupgrade::publicRightsStep().statements);
}

const char* const kFamilies[] = {"dm", "ts", "rp", "tss", "ggs", "tsg", "igs"};

void makeOlder(TestDatabase& db)
{
    likeANewProject(db);
    for (const char* f : kFamilies) {
        db.exec(QStringLiteral("ALTER TABLE %1_elements DROP CONSTRAINT %1_elements_position_name_key").arg(f));
        db.exec(QStringLiteral("DROP TRIGGER %1_elements_row_version ON %1_elements").arg(f));
        db.exec(QStringLiteral("ALTER TABLE %1_elements DROP COLUMN row_version").arg(f));
    }
    db.exec("DROP FUNCTION element_row_version()");
    db.exec("DROP SEQUENCE element_row_version_seq");
}

} // namespace

TEST(SchemaUpgrade, AnOlderDatabaseKeepsEveryRowAndGetsOneNamePerPositionAndRowVersions)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    makeOlder(db);
    EXPECT_EQ(schemaupgrade::missingSteps(db.conn()).size(), 2);
    db.exec("INSERT INTO projects (name) VALUES ('П');"
            "INSERT INTO objects (project_id, object) SELECT project_id, 'О' FROM projects;"
            "INSERT INTO subobjects (object_id, subobject) SELECT object_id, 'С' FROM objects;"
            "INSERT INTO positions (subobject_id, position) SELECT subobject_id, p FROM subobjects, "
            "  (VALUES ('1'), ('2')) v(p);");
    const QString p1 = db.scalar("SELECT min(position_id) FROM positions");
    const QString p2 = db.scalar("SELECT max(position_id) FROM positions");
    // Two hosts wrote one name twice in one position; another position may hold it too.
    db.exec(QStringLiteral("INSERT INTO dm_elements (element_id, type_id, element_name, position_id, x) OVERRIDING "
                           "SYSTEM VALUE VALUES (10, 'dm', 'ДМ.101', %1, 1), (11, 'dm', 'ДМ.101', %1, 2), "
                           "(12, 'dm', 'ДМ.101', %1, 3), (13, 'dm', 'ДМ.101', %2, 4), (14, 'dm', 'ДМ.102', %1, 5);"
                           "INSERT INTO ts_elements (element_id, type_id, element_name, position_id) OVERRIDING "
                           "SYSTEM VALUE VALUES (20, 'ts', 'ТС.1', %1), (21, 'ts', 'ТС.1', %1);"
                           "INSERT INTO dm_meas (element_id, meas) VALUES (11, 0.5)")
                .arg(p1, p2));

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_EQ(outcome.applied.size(), 2);
    EXPECT_TRUE(schemaupgrade::report(outcome).contains(QStringLiteral("одно имя элемента каждого вида на позицию")));
    EXPECT_EQ(db.rows("SELECT element_id, element_name, x FROM dm_elements ORDER BY element_id"),
              (QStringList{"10|ДМ.101|1", "11|ДМ.101~11|2", "12|ДМ.101~12|3", "13|ДМ.101|4", "14|ДМ.102|5"}));
    EXPECT_EQ(db.rows("SELECT element_name FROM ts_elements ORDER BY element_id"), (QStringList{"ТС.1", "ТС.1~21"}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM dm_meas WHERE element_id = 11"), "1");
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());

    // From now on the database refuses a second name, and every change raises the row's version.
    sql::Result refused(PQexec(db.conn(), "UPDATE dm_elements SET element_name = 'ДМ.101' WHERE element_id = 14"));
    EXPECT_EQ(refused.sqlState(), "23505");
    const QString before = db.scalar("SELECT row_version FROM dm_elements WHERE element_id = 14");
    db.exec("UPDATE dm_elements SET x = 5 WHERE element_id = 14");
    EXPECT_EQ(db.scalar("SELECT row_version FROM dm_elements WHERE element_id = 14"), before);
    db.exec("UPDATE dm_elements SET x = 6 WHERE element_id = 14");
    EXPECT_GT(db.scalar("SELECT row_version FROM dm_elements WHERE element_id = 14").toLongLong(), before.toLongLong());
    // One statement may swap two names.
    db.exec("UPDATE dm_elements SET element_name = CASE element_id WHEN 10 THEN 'ДМ.102' ELSE 'ДМ.101' END "
            "WHERE element_id IN (10, 14)");

    // A second load finds nothing to do.
    const schemaupgrade::Outcome again = schemaupgrade::upgrade(db.conn());
    EXPECT_TRUE(again.upToDate);
    EXPECT_TRUE(again.applied.isEmpty());
    EXPECT_EQ(schemaupgrade::report(again), "");
}

// A new project has both already.
TEST(SchemaUpgrade, ANewProjectDatabaseHasEveryStep)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
}

// An audit that spelt binary values out in hex before sizing them (and could
// not log one over 128 MB) is replaced by the one that sizes them in place;
// what it logs stays the same, and the function stays closed to other users.
TEST(SchemaUpgrade, AnOlderAuditOfBinaryColumnsIsReplaced)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    db.exec(schemaupgrade::usersRightsStep().statements);
    const QVector<schemaupgrade::Step> missing = schemaupgrade::missingSteps(db.conn());
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0].description, schemaupgrade::binaryAuditStep().description);
    EXPECT_EQ(missing[1].description, schemaupgrade::auditDigestStep().description);

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    EXPECT_EQ(db.scalar("SELECT has_function_privilege('public', 'public.audit_row_change()', 'EXECUTE')"), "f");
    db.exec("INSERT INTO positions (position) VALUES ('П1');"
            "INSERT INTO positions_files (position_id, content) SELECT position_id, '\\x010203'::bytea FROM positions;"
            "UPDATE positions_files SET content = '\\x0102'::bytea");
    EXPECT_EQ(db.rows("SELECT operation, old_data->>'content', new_data->>'content' FROM audit_log "
                      "WHERE table_name = 'positions_files' ORDER BY audit_id"),
              (QStringList{"INSERT||<3 байт, SHA-256 " + sha256("\x01\x02\x03") + ">",
                           "UPDATE|<3 байт, SHA-256 " + sha256("\x01\x02\x03") + ">|<2 байт, SHA-256 " + sha256("\x01\x02")
                               + ">"}));
}

// The counts of every position as earlier versions computed them, a lookup
// into each table a position: loading replaces the view with the one that
// counts each table in one pass, giving the same counts; a positions_counts
// of a database's own (a table) is left as it is.
TEST(SchemaUpgrade, AnOlderCountsViewIsReplacedWithTheSameCounts)
{
    VELKA_REQUIRE_DB();
    const char* const older =
        "CREATE OR REPLACE VIEW positions_counts AS SELECT p.position_id,"
        " (SELECT count(*) FROM dm_elements e WHERE e.position_id = p.position_id) AS dm_count,"
        " (SELECT count(*) FROM rp_elements e WHERE e.position_id = p.position_id) AS rp_count,"
        " (SELECT count(*) FROM ts_elements e WHERE e.position_id = p.position_id) AS ts_count,"
        " (SELECT count(*) FROM tss_elements e WHERE e.position_id = p.position_id) AS tss_count,"
        " (SELECT count(*) FROM tsg_elements e WHERE e.position_id = p.position_id) AS tsg_count,"
        " (SELECT count(*) FROM ggs_elements e WHERE e.position_id = p.position_id) AS ggs_count,"
        " (SELECT count(*) FROM igs_elements e WHERE e.position_id = p.position_id) AS igs_count,"
        " (SELECT count(*) FROM deformation_profiles d WHERE d.position_id = p.position_id) AS def_prof_count,"
        " (SELECT count(*) FROM termal_profiles t WHERE t.position_id = p.position_id) AS term_prof_count,"
        " (SELECT count(*) FROM contours c WHERE c.position_id = p.position_id) AS contour_count"
        " FROM positions p";
    TestDatabase db;
    likeANewProject(db);
    db.exec("INSERT INTO positions (position_id, position) OVERRIDING SYSTEM VALUE VALUES (1, 'П1'), (2, 'П2'), (3, 'П3');"
            "INSERT INTO states (state_id, note) VALUES ('exist', 'Существует') ON CONFLICT DO NOTHING;"
            "INSERT INTO dm_types (type_id, name) VALUES ('dm', 'ДМ') ON CONFLICT DO NOTHING;"
            "INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y) "
            " SELECT 'dm', 'ДМ' || m, 'exist', 1 + m % 2, m, m FROM generate_series(1, 5) m;"
            "INSERT INTO contours (position_id) VALUES (3), (3);");
    db.exec(older);
    const QString counts = QStringLiteral("SELECT * FROM positions_counts ORDER BY position_id");
    const QStringList before = db.rows(counts);
    ASSERT_EQ(before, (QStringList{"1|2|0|0|0|0|0|0|0|0|0", "2|3|0|0|0|0|0|0|0|0|0", "3|0|0|0|0|0|0|0|0|0|2"}));
    const QVector<schemaupgrade::Step> missing = schemaupgrade::missingSteps(db.conn());
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].description, schemaupgrade::positionCountsStep().description);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_EQ(db.rows(counts), before);
    EXPECT_EQ(db.scalar("SELECT definition LIKE '%GROUP BY%' FROM pg_views WHERE viewname = 'positions_counts'"), "t");

    db.exec("DROP VIEW positions_counts; CREATE TABLE positions_counts AS SELECT 1 AS position_id");
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
}

// A database made before drawings were held: loading it adds the holds, the
// person behind a logged change, and the table of replaced drawings, which
// whoever may store a drawing may write (the server stamping who); rows logged
// before keep an empty person.
TEST(SchemaUpgrade, AnOlderDatabaseGetsDrawingHoldsAndThePersonBehindAChange)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    const QString writer = QStringLiteral("velka_holds_writer_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1").arg(writer)));
    struct Dropped
    {
        QString role;
        ~Dropped()
        {
            TestDatabase::execMaintenance(QStringLiteral("DROP OWNED BY %1").arg(role));
            TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(role));
        }
    } dropped{writer};
    db.exec("DROP TRIGGER positions_files_held_write ON positions_files; DROP FUNCTION positions_files_held_write();"
            "DROP TABLE position_drawing_holds; DROP TABLE positions_files_replaced;"
            "ALTER TABLE audit_log DROP COLUMN changed_from;"
            "GRANT SELECT, INSERT, UPDATE ON positions_files TO " + writer + ";"
            "INSERT INTO positions (position) VALUES ('П1');"
            "INSERT INTO positions_files (position_id, content) SELECT position_id, '\\x01'::bytea FROM positions");
    const QVector<schemaupgrade::Step> missing = schemaupgrade::missingSteps(db.conn());
    ASSERT_EQ(missing.size(), 4);
    EXPECT_EQ(missing[0].description, schemaupgrade::drawingHoldsStep().description);
    // The stamps of the holds come with their table, the server's keeping of the hold after them.
    EXPECT_EQ(missing[1].description, schemaupgrade::drawingHoldRightsStep().description);
    EXPECT_EQ(missing[2].description, schemaupgrade::heldDrawingWritesStep().description);
    EXPECT_EQ(missing[3].description, schemaupgrade::keptDrawingsStep().description);

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT has_table_privilege(%1, 'public.position_drawing_holds', 'INSERT') AND "
                                       "has_table_privilege(%1, 'public.positions_files_replaced', 'INSERT')")
                            .arg(sql::literal(db.conn(), writer))),
              "t");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM audit_log WHERE changed_from IS NOT NULL"), "0");

    db.exec("SET application_name = 'Velka ivanov@pc-1';"
            "UPDATE positions_files SET content = '\\x0102'::bytea");
    EXPECT_EQ(db.rows("SELECT operation, changed_from FROM audit_log WHERE table_name = 'positions_files' "
                      "AND changed_from IS NOT NULL"),
              QStringList{"UPDATE|Velka ivanov@pc-1"});
    db.exec("INSERT INTO position_drawing_holds (position_id) SELECT position_id FROM positions");
    EXPECT_EQ(db.rows("SELECT held_by = session_user, held_from, backend_pid = pg_backend_pid() FROM position_drawing_holds"),
              QStringList{"t|Velka ivanov@pc-1|t"});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'position_drawing_holds'"), "1");
}

// A database made before the digest of stored drawings was kept: loading it
// hashes the drawings stored so far; afterwards the server keeps the digest in
// step with every write, an older host's that does not name it included, and
// no writer can set it out of step.
TEST(SchemaUpgrade, AnOlderDatabaseGetsTheDigestOfItsStoredDrawings)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    // Such a database logged its rows one by one.
    auditRowByRow(db);
    db.exec("ALTER TABLE positions_files DROP COLUMN content_digest CASCADE;"
            "INSERT INTO positions (position) VALUES ('П1'), ('П2');"
            "INSERT INTO positions_files (position_id, content) SELECT position_id, "
            "CASE WHEN position = 'П1' THEN '\\x0102'::bytea END FROM positions");
    const QVector<schemaupgrade::Step> missing = schemaupgrade::missingSteps(db.conn());
    ASSERT_EQ(missing.size(), 3);
    EXPECT_EQ(missing[0].description, schemaupgrade::storedDrawingDigestStep().description);
    EXPECT_EQ(missing[1].description, schemaupgrade::auditStatementsStep().description);
    EXPECT_EQ(missing[2].description, schemaupgrade::drawingStoreStep().description);

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    EXPECT_EQ(db.rows("SELECT p.position, f.content_digest IS NULL, f.content_digest = encode(sha256(f.content), 'hex') "
                      "FROM positions_files f JOIN positions p USING (position_id) ORDER BY 1"),
              (QStringList{"П1|f|t", "П2|t|"}));
    EXPECT_EQ(db.scalar("SELECT content_digest FROM positions_files WHERE content IS NOT NULL"),
              sha256(QByteArray("\x01\x02", 2)));

    db.exec("UPDATE positions_files SET content = '\\x03'::bytea");
    EXPECT_EQ(db.rows("SELECT DISTINCT content_digest FROM positions_files"), QStringList{sha256("\x03")});
    const sql::Result refused =
        sql::exec(db.conn(), QStringLiteral("UPDATE positions_files SET content_digest = 'x'"));
    EXPECT_FALSE(refused.commandOk());
    EXPECT_EQ(db.rows("SELECT DISTINCT content_digest FROM positions_files"), QStringList{sha256("\x03")});
}

// A database whose audit logged rows one by one (a row trigger on each table,
// its binary columns as arguments): loading it logs them by statement, the
// log's rows as before, and the tables an older step adds in the same load
// are logged by statement too.
TEST(SchemaUpgrade, AnOlderAuditOfOneRowAtATimeLogsByStatement)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    auditRowByRow(db);
    db.exec("DROP TRIGGER positions_files_held_write ON positions_files; DROP FUNCTION positions_files_held_write();"
            "DROP TABLE position_drawing_holds;"
            "INSERT INTO positions (position) VALUES ('П1');"
            "INSERT INTO positions_files (position_id, content) SELECT position_id, '\\x01'::bytea FROM positions");
    const auto logged = [&] {
        return db.rows("SELECT table_name, operation, old_data::text, new_data::text FROM audit_log ORDER BY audit_id");
    };
    const QStringList before = logged();
    ASSERT_EQ(before.size(), 2);
    const QVector<schemaupgrade::Step> missing = schemaupgrade::missingSteps(db.conn());
    ASSERT_EQ(missing.size(), 6);
    EXPECT_EQ(missing[0].description, schemaupgrade::drawingHoldsStep().description);
    EXPECT_EQ(missing[1].description, schemaupgrade::drawingHoldRightsStep().description);
    EXPECT_EQ(missing[2].description, schemaupgrade::auditStatementsStep().description);
    EXPECT_EQ(missing[3].description, schemaupgrade::drawingStoreStep().description);
    EXPECT_EQ(missing[4].description, schemaupgrade::heldDrawingWritesStep().description);
    EXPECT_EQ(missing[5].description, schemaupgrade::keptDrawingsStep().description);

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_trigger WHERE (tgtype & 1) = 1 "
                        "AND tgfoid = 'public.audit_row_change()'::regprocedure"),
              "0");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                        "WHERE c.relname = 'position_drawing_holds' AND g.tgfoid = 'public.audit_rows_change()'::regprocedure"),
              "3");
    EXPECT_EQ(db.scalar("SELECT has_function_privilege('public', 'public.audit_rows_change()', 'EXECUTE')"), "f");
    EXPECT_EQ(logged(), before);

    // What the load logs now is what the row triggers logged.
    db.exec("DELETE FROM audit_log;"
            "UPDATE positions_files SET content = '\\x0102'::bytea;"
            "INSERT INTO devices (name) VALUES ('Нивелир'), ('Тахеометр');"
            "UPDATE devices SET serial = 'S' WHERE name = 'Тахеометр';"
            "DELETE FROM devices;"
            "INSERT INTO position_drawing_holds (position_id) SELECT position_id FROM positions");
    // (The copy the server keeps of the drawing written over is a row of its own table.)
    EXPECT_EQ(db.rows("SELECT table_name, operation, old_data->>'content', new_data->>'content', "
                      "coalesce(new_data, old_data)->>'name', coalesce(new_data, old_data)->>'serial' "
                      "FROM audit_log WHERE table_name <> 'positions_files_replaced' ORDER BY audit_id"),
              (QStringList{"positions_files|UPDATE|<1 байт, SHA-256 " + sha256("\x01") + ">|<2 байт, SHA-256 "
                               + sha256("\x01\x02") + ">||",
                           "devices|INSERT|||Нивелир|", "devices|INSERT|||Тахеометр|", "devices|UPDATE|||Тахеометр|S",
                           "devices|DELETE|||Нивелир|", "devices|DELETE|||Тахеометр|S",
                           "position_drawing_holds|INSERT||||"}));
}

// A session that keeps a table the load's step needs and then waits for the
// load (as the server's vacuum analysing a table does, or a user's LOCK) meets
// it in a deadlock. The server makes the load give way, here always: the other
// session waits a minute before it looks. The load commits what it did, lets
// the other go on and runs what is left once more, so the project is brought up
// to date and nothing is said of a deadlock.
TEST(SchemaUpgrade, AStepThatMeetsAnotherSessionInADeadlockIsRunAgain)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    likeANewProject(db);
    auditRowByRow(db);
    ASSERT_FALSE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* other = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    PGconn* loading = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    ASSERT_EQ(PQstatus(loading), CONNECTION_OK);
    ASSERT_TRUE(sql::exec(other, "BEGIN; SET LOCAL deadlock_timeout = '1min'; "
                                 "LOCK TABLE public.devices IN ACCESS SHARE MODE").commandOk());
    const QString loadingPid = QString::number(PQbackendPID(loading));

    schemaupgrade::Outcome outcome;
    std::atomic<bool> loadEnded{false};
    std::thread load([&] {
        outcome = schemaupgrade::upgrade(loading);
        loadEnded = true;
    });
    // The load's step waits for the table the other session keeps (as long as a loaded machine
    // may take to come to it, unless it ended without)...
    bool loadWaited = false;
    (void)waitUntil([&] {
        loadWaited = db.scalar("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + loadingPid
                               + " AND relation = 'public.devices'::regclass")
                     == "1";
        return loadWaited || loadEnded;
    });
    // ...and the other then waits for the load's turn on the positions.
    const bool sent = PQsendQuery(other, "LOCK TABLE public.positions IN SHARE ROW EXCLUSIVE MODE") == 1;
    while (PGresult* r = sent ? PQgetResult(other) : nullptr)
        PQclear(r);
    sql::exec(other, "COMMIT");
    load.join();
    PQfinish(other);
    PQfinish(loading);

    ASSERT_TRUE(loadWaited) << "the load never came to wait for the table the other session keeps";
    ASSERT_TRUE(sent);
    EXPECT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_FALSE(schemaupgrade::report(outcome).contains("deadlock")) << schemaupgrade::report(outcome).toStdString();
    EXPECT_TRUE(outcome.applied.contains(schemaupgrade::auditStatementsStep().description));
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
}

// Schema public holds the project whoever owns it (pg_database_owner in a
// database PostgreSQL 15 made): the load gives it to the administrator and
// never drops it; a user's schema, even one the project uses (a column's
// type), is not dropped either: it is moved out of the user's reach, named,
// and everything in it works as before.
TEST(SchemaUpgrade, TheSchemasThatHoldTheProjectAreNeverDropped)
{
    VELKA_REQUIRE_DB();
    const QString user = QStringLiteral("velka_schema_user_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1").arg(user)));
    struct Dropped
    {
        QString role;
        ~Dropped() { TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(role)); }
    } dropped{user};
    {
        TestDatabase db;
        likeANewProject(db);
        db.exec("ALTER SCHEMA public OWNER TO pg_database_owner;"
                "INSERT INTO positions (position) VALUES ('П1')");
        const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
        ASSERT_TRUE(outcome.upToDate) << outcome.error.toStdString();
        EXPECT_EQ(outcome.applied, QStringList{schemaupgrade::projectSchemaOwnerStep().description});
        EXPECT_EQ(db.scalar("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'public'"), db.srv().user);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM positions"), "1");
    }
    {
        TestDatabase db;
        likeANewProject(db);
        db.exec(QStringLiteral("CREATE SCHEMA planted AUTHORIZATION %1; CREATE DOMAIN planted.code AS text;"
                               "ALTER DOMAIN planted.code OWNER TO %1;"
                               "ALTER TABLE devices ADD COLUMN code planted.code;"
                               "INSERT INTO devices (name, code) VALUES ('Нивелир', 'N1')")
                    .arg(user));
        const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
        ASSERT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
        const QString moved = QStringLiteral("planted_of_") + user.left(18);
        EXPECT_TRUE(schemaupgrade::report(outcome).contains(
            QStringLiteral("planted пользователя %1 (без таблиц) переименована в %2").arg(user, moved)))
            << schemaupgrade::report(outcome).toStdString();
        EXPECT_EQ(db.rows("SELECT name, code FROM devices"), QStringList{QStringLiteral("Нивелир|N1")});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT r.rolsuper FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner "
                                           "WHERE n.nspname = '%1'")
                                .arg(moved)),
                  "t");
        db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE; DROP OWNED BY %2").arg(moved, user));
    }
}
