#include "AdminTestSupport.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradePublicGrants.h"
#include "core/Sql.h"

#include <functional>

// A project database an earlier version handed to its owner, with everything
// the owner and any user with CONNECT could then leave open, is taken back
// alike through every door the administrator has: the project's load, and the
// administration dialog's "Сделать владельцем" and "Дать полные права". Each
// rule is then asked of the server, and tried from psql by the users.

namespace {

struct Door
{
    const char* name;
    // Takes the database back as the administrator; false with why.
    std::function<bool(TestDatabase&, AdminMadeRole& former, AdminMadeRole& colleague, QString* why)> run;
};

bool byTheLoad(TestDatabase& db, AdminMadeRole&, AdminMadeRole&, QString* why)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    PQfinish(conn);
    *why = schemaupgrade::report(outcome);
    return outcome.upToDate;
}

bool byMakingOwner(TestDatabase& db, AdminMadeRole&, AdminMadeRole& colleague, QString* why)
{
    QStringList notes;
    return colleague.admin.setOwner(db.name(), colleague.name, &notes, why);
}

bool byGrantingFullRights(TestDatabase& db, AdminMadeRole&, AdminMadeRole& colleague, QString* why)
{
    QStringList notes;
    return colleague.admin.grantAll(db.name(), colleague.name, &notes, why);
}

// What the owner, and a user with nothing but CONNECT, could leave behind.
void leaveOpen(TestDatabase& db, AdminMadeRole& former, TestRole& stranger)
{
    const QString dbName = TestRole::quote(db.name());
    const QString self = TestRole::quote(former.name);
    db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(dbName, self));
    ASSERT_EQ(psql(db.name(), former.name, former.password,
                   QStringLiteral("GRANT CREATE, CONNECT, TEMPORARY ON DATABASE %1 TO PUBLIC;").arg(dbName)
                       + trapsOf(former.name, QStringLiteral("velka"))
                       + QStringLiteral("GRANT USAGE ON SCHEMA velka TO PUBLIC;"
                                        "ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO PUBLIC;"
                                        "ALTER DEFAULT PRIVILEGES IN SCHEMA velka GRANT ALL ON TABLES TO PUBLIC;"
                                        "GRANT SELECT ON public.positions_files, public.audit_log TO PUBLIC;")),
              QString());
    // Anyone who may connect may set default rights for himself and make schemas.
    ASSERT_EQ(psql(db.name(), stranger.name, QStringLiteral("secret"),
                   QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO PUBLIC;"
                                  "ALTER DEFAULT PRIVILEGES GRANT USAGE ON SEQUENCES TO PUBLIC;")
                       + trapsOf(stranger.name, QStringLiteral("planted"))),
              QString());
    ASSERT_EQ(psql(db.name(), former.name, former.password,
                   QStringLiteral("ALTER DATABASE %1 SET search_path = velka, public;"
                                  "ALTER DATABASE %1 SET default_transaction_read_only = on;")
                       .arg(dbName)),
              QString());
}

} // namespace

TEST(TakeBackDoors, EveryDoorTakesBackWhatTheLoadTakesBack)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    const Door doors[] = {
        {"the administrator's load", byTheLoad},
        {"Сделать владельцем", byMakingOwner},
        {"Дать полные права", byGrantingFullRights},
    };
    int n = 0;
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        // Each door's roles of their own: a role leaves with its rights when its database has gone.
        const QString suffix = QString::number(++n);
        TestDatabase db;
        AdminMadeRole former("velka_tb_former" + suffix), colleague("velka_tb_colleague" + suffix);
        TestRole stranger("velka_tb_stranger" + suffix);
        ASSERT_TRUE(former.ok && colleague.ok);
        former.makeOwner(db);
        db.exec("INSERT INTO positions (position) VALUES ('П1');"
                "INSERT INTO positions_files (position_id, content) SELECT position_id, '\\x0102' FROM positions");
        leaveOpen(db, former, stranger);
        if (HasFatalFailure())
            return;

        QString why;
        ASSERT_TRUE(door.run(db, former, colleague, &why)) << why.toStdString();

        const QString dbName = sql::literal(db.conn(), db.name());
        struct Rule
        {
            const char* what;
            QString query;
        };
        const Rule rules[] = {
            {"the database is the administrator's",
             "SELECT r.rolsuper FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba WHERE d.datname = current_database()"},
            {"schema public is the administrator's",
             "SELECT r.rolsuper FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner WHERE n.nspname = 'public'"},
            {"PUBLIC neither connects, creates nor makes temporary tables",
             QStringLiteral("SELECT NOT (has_database_privilege('public', %1, 'CONNECT') OR has_database_privilege('public', "
                            "%1, 'CREATE') OR has_database_privilege('public', %1, 'TEMPORARY'))")
                 .arg(dbName)},
            {"no schema of a user's",
             "SELECT NOT EXISTS (SELECT 1 FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner "
             "WHERE NOT r.rolsuper AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema')"},
            {"no session setting of the database",
             "SELECT NOT EXISTS (SELECT 1 FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase "
             "WHERE d.datname = current_database())"},
            {"no default right of PUBLIC, in a schema or everywhere",
             "SELECT NOT EXISTS (SELECT 1 FROM pg_default_acl d, aclexplode(d.defaclacl) a WHERE a.grantee = 0)"},
            {"no table right of PUBLIC but PostGIS's own",
             "SELECT NOT EXISTS (SELECT 1 FROM pg_class c, aclexplode(c.relacl) a "
             "WHERE c.relnamespace = 'public'::regnamespace AND a.grantee = 0 AND NOT EXISTS (SELECT 1 FROM pg_depend e "
             "WHERE e.classid = 'pg_class'::regclass AND e.objid = c.oid AND e.deptype = 'e'))"},
        };
        for (const Rule& rule : rules)
            EXPECT_EQ(db.scalar(rule.query), "t") << rule.what;

        // The users try from psql: the stranger, given CONNECT alone, creates
        // nothing; the administrator's psql runs nothing of theirs.
        db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                    .arg(TestRole::quote(db.name()), TestRole::quote(stranger.name)));
        EXPECT_TRUE(psql(db.name(), stranger.name, QStringLiteral("secret"), trapsOf(stranger.name, QStringLiteral("velka")))
                        .contains("permission denied for database"));
        EXPECT_TRUE(psql(db.name(), stranger.name, QStringLiteral("secret"), QStringLiteral("SELECT content FROM positions_files"))
                        .contains("permission denied"));
        EXPECT_EQ(asAdministrator(db.name(), QStringLiteral("select count(*) from audit_log; select count(*) from positions")),
                  QString());
        EXPECT_EQ(superuserOf(db, former.name), "f");
        EXPECT_EQ(superuserOf(db, stranger.name), "f");
        EXPECT_EQ(psql(db.name(), former.name, former.password, QStringLiteral("INSERT INTO public.devices (name) VALUES ('x')")),
                  QString());

        // The next load finds nothing left to take back, and says nothing.
        PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        const schemaupgrade::Outcome again = schemaupgrade::upgrade(conn);
        PQfinish(conn);
        EXPECT_TRUE(again.upToDate);
        EXPECT_EQ(schemaupgrade::report(again), QString());
    }
}

// A writer's load takes back nothing that is not his, and claims nothing: the
// owner's grants to PUBLIC are named as waiting for the owner or the
// administrator, with no line of the server's.
TEST(TakeBackDoors, AWritersLoadSaysWhatWaitsAndClaimsNothing)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole owner("velka_tbw_owner"), writer("velka_tbw_writer");
    ASSERT_TRUE(owner.ok && writer.ok);
    owner.makeOwner(db);
    writer.grantAll(db);
    ASSERT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("GRANT SELECT ON positions_files, audit_log TO PUBLIC")),
              QString());

    PGconn* conn = writer.login(db);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    int notices = 0;
    PQsetNoticeReceiver(conn, [](void* count, const PGresult*) { ++*static_cast<int*>(count); }, &notices);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    PQfinish(conn);
    EXPECT_FALSE(outcome.upToDate);
    EXPECT_FALSE(outcome.applied.contains(schemaupgrade::publicGrantsStep().description));
    EXPECT_TRUE(outcome.missing.contains(schemaupgrade::publicGrantsStep().description));
    EXPECT_EQ(notices, 0);
    const QString report = schemaupgrade::report(outcome);
    EXPECT_FALSE(report.contains("WARNING")) << report.toStdString();
    EXPECT_FALSE(report.contains("обновлена")) << report.toStdString();
    EXPECT_TRUE(report.contains("Это может добавить только владелец проекта или администратор сервера. Загрузите проект одним из них"))
        << report.toStdString();
    EXPECT_EQ(db.scalar("SELECT has_table_privilege('public', 'public.positions_files', 'SELECT')"), "t");

    // The owner's load takes them back.
    PGconn* ownerConn = owner.login(db);
    const schemaupgrade::Outcome mended = schemaupgrade::upgrade(ownerConn);
    PQfinish(ownerConn);
    EXPECT_TRUE(mended.applied.contains(schemaupgrade::publicGrantsStep().description));
    EXPECT_EQ(db.scalar("SELECT has_table_privilege('public', 'public.positions_files', 'SELECT') OR "
                        "has_table_privilege('public', 'public.audit_log', 'SELECT')"),
              "f");
}
