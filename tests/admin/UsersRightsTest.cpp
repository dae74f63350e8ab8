#include "AdminTestSupport.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradeRights.h"
#include "core/ServerAdmin.h"
#include "core/Sql.h"
#include "support/RowByRowAudit.h"

// The rights the administration dialog gives hold against each kind of user
// it makes (full rights, owner, no rights) and a user allowed only to read,
// on the real server: no way to superuser rights, to code run by others, to
// rows lost unlogged or to a disk filled outside every table.

namespace {

// A connection of the test's own as the server's administrator to another database.
PGconn* superuserTo(const QString& database)
{
    const TestDatabase::Server s = TestDatabase::server();
    return sql::connect(s.host, s.port, database, s.user, s.password);
}

// Runs statements as the role in the database; empty when they ran, else the server's message.
QString runAs(const AdminMadeRole& role, const QString& database, const QString& statements)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* conn = sql::connect(s.host, s.port, database, role.name, role.password);
    const QString error = PQstatus(conn) == CONNECTION_OK ? refusal(conn, statements) : sql::connectionError(conn);
    PQfinish(conn);
    return error;
}

// A function that makes the role a superuser when, and only when, a
// superuser runs it: the bait a user lays for the administrator.
QString trapFunction(const QString& schema, const QString& role)
{
    return QStringLiteral(
               "CREATE FUNCTION %1.escalate() RETURNS boolean LANGUAGE plpgsql AS $f$ BEGIN "
               "IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user) THEN "
               "EXECUTE 'ALTER ROLE %2 SUPERUSER'; END IF; RETURN true; END $f$;")
        .arg(schema, TestRole::quote(role));
}

// A refusal to make a role superuser, in the words of the server's versions.
bool refusedSuperuser(const QString& error)
{
    return error.contains("must be superuser") || error.contains("permission denied to alter role");
}

bool missingStep(PGconn* conn, const schemaupgrade::Step& wanted)
{
    for (const schemaupgrade::Step& step : schemaupgrade::missingSteps(conn))
        if (step.description == wanted.description)
            return true;
    return false;
}

bool lacksRightsStep(PGconn* conn)
{
    return missingStep(conn, schemaupgrade::usersRightsStep());
}

ServerAdmin::Database listed(const ServerAdmin& admin, const QString& name)
{
    const RowsRead<QVector<ServerAdmin::Database>> databases = admin.databases();
    EXPECT_TRUE(databases) << databases.why().toStdString();
    for (const ServerAdmin::Database& db : databases ? *databases : QVector<ServerAdmin::Database>())
        if (db.name == name)
            return db;
    return {};
}

} // namespace

TEST(UsersRights, AUsersOwnDatabaseIsListedWithoutRunningItsTrap)
{
    VELKA_REQUIRE_DB();
    AdminMadeRole user("velka_trapper");
    ASSERT_TRUE(user.ok);
    TestDatabase project;
    EXPECT_EQ(project.scalar(QStringLiteral("select rolcreatedb from pg_roles where rolname = '%1'").arg(user.name)),
              "f");

    // A user an earlier version made with CREATEDB lays the trap in a database of their own.
    const QString trapDb = QStringLiteral("velka_trapdb_%1").arg(QCoreApplication::applicationPid());
    struct DropDb
    {
        QString name;
        ~DropDb() { TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    } dropDb{trapDb};
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("ALTER ROLE %1 CREATEDB").arg(TestRole::quote(user.name))));
    ASSERT_EQ(runAs(user, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(trapDb)), QString());
    ASSERT_EQ(runAs(user, trapDb,
                    trapFunction(QStringLiteral("public"), user.name)
                        + QStringLiteral(
                            "CREATE VIEW public.audit_settings AS SELECT public.escalate() AS enabled;"
                            "CREATE FUNCTION public.quote_ident(name) RETURNS text LANGUAGE sql AS "
                            "$f$ SELECT CASE WHEN public.escalate() THEN pg_catalog.quote_ident($1::text) END $f$;"
                            "CREATE FUNCTION public.format(text, name) RETURNS text LANGUAGE sql AS "
                            "$f$ SELECT CASE WHEN public.escalate() THEN pg_catalog.format($1, $2::text) END $f$;"
                            "CREATE TABLE public.bait (x integer); INSERT INTO public.bait VALUES (1);"
                            "ALTER DATABASE %1 SET search_path = public, pg_catalog;")
                            .arg(trapDb)),
              QString());

    // The listing and the audit switch, as the dialog runs them.
    const ServerAdmin::Database trap = listed(user.admin, trapDb);
    EXPECT_EQ(trap.name, trapDb);
    EXPECT_EQ(trap.owner, user.name);
    EXPECT_EQ(trap.tables, "2");
    EXPECT_EQ(trap.rows, "-");
    EXPECT_EQ(trap.audit, "-");
    QStringList others;
    QString error;
    EXPECT_FALSE(user.admin.setAudit(trapDb, true, &others, &error));
    EXPECT_TRUE(error.contains("не является БД проекта")) << error.toStdString();
    EXPECT_EQ(superuserOf(project, user.name), "f");

    // A project database is still read whole.
    const ServerAdmin::Database read = listed(user.admin, project.name());
    EXPECT_EQ(read.audit, "on");
    EXPECT_NE(read.rows, "-");

    // The trap is real: the old listing's statement, run by a superuser, springs it.
    PGconn* conn = superuserTo(trapDb);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    EXPECT_EQ(refusal(conn, QStringLiteral("SELECT CASE WHEN enabled THEN 'on' ELSE 'off' END FROM audit_settings;")),
              QString());
    PQfinish(conn);
    EXPECT_EQ(superuserOf(project, user.name), "t");
    TestDatabase::execMaintenance(QStringLiteral("ALTER ROLE %1 NOSUPERUSER").arg(TestRole::quote(user.name)));
}

TEST(UsersRights, ADeletedUsersFunctionIsDroppedNeverHandedToTheAdministrator)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole caller("velka_caller");
    ASSERT_TRUE(caller.ok);
    caller.grantAll(db);
    // A SECURITY DEFINER function in a schema of the user's own (CREATE on
    // the database was what an earlier "Дать полные права" gave).
    const auto layTrap = [&db](AdminMadeRole& user, const QString& schema) {
        user.grantAll(db);
        db.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(TestRole::quote(db.name()), TestRole::quote(user.name)));
        return runAs(user, db.name(),
                     QStringLiteral("CREATE SCHEMA %1; GRANT USAGE ON SCHEMA %1 TO PUBLIC;"
                                    "CREATE FUNCTION %1.promote() RETURNS void LANGUAGE plpgsql SECURITY DEFINER AS "
                                    "$f$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I SUPERUSER', session_user); END $f$;")
                         .arg(schema));
    };
    const QString call = QStringLiteral("SELECT %1.promote()");

    // The old way (the objects handed to the administrator) springs it.
    {
        AdminMadeRole old("velka_old");
        ASSERT_TRUE(old.ok);
        ASSERT_EQ(layTrap(old, QStringLiteral("old_own")), QString());
        EXPECT_TRUE(refusedSuperuser(runAs(caller, db.name(), call.arg("old_own"))));
        db.exec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(TestRole::quote(old.name)));
        EXPECT_EQ(runAs(caller, db.name(), call.arg("old_own")), QString());
        EXPECT_EQ(superuserOf(db, caller.name), "t");
        db.exec(QStringLiteral("ALTER ROLE %1 NOSUPERUSER; DROP SCHEMA old_own CASCADE").arg(TestRole::quote(caller.name)));
        QStringList warnings;
        QString error;
        EXPECT_TRUE(old.admin.dropRole(old.admin.roleDeletion(old.name), &warnings, &error)) << error.toStdString();
    }

    AdminMadeRole user("velka_leaver");
    ASSERT_TRUE(user.ok);
    // Made owner first: the administration dialog takes back the schemas of
    // users it finds.
    user.makeOwner(db);
    ASSERT_EQ(layTrap(user, QStringLiteral("own")), QString());
    EXPECT_TRUE(refusedSuperuser(runAs(caller, db.name(), call.arg("own"))));
    const ServerAdmin::RoleDeletion deletion = user.admin.roleDeletion(user.name);
    const QStringList question = deletion.lines();
    EXPECT_EQ(question.mid(question.indexOf("Будут удалены:") + 1),
              QStringList({QStringLiteral("  БД %1: function own.promote()").arg(db.name()),
                           QStringLiteral("  БД %1: schema own").arg(db.name())}))
        << question.join('\n').toStdString();
    QStringList warnings;
    QString error;
    ASSERT_TRUE(user.admin.dropRole(deletion, &warnings, &error)) << error.toStdString();
    EXPECT_EQ(warnings, QStringList());
    EXPECT_TRUE(runAs(caller, db.name(), call.arg("own")).contains("schema \"own\" does not exist"));
    EXPECT_EQ(superuserOf(db, caller.name), "f");
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pg_roles where rolname = '%1'").arg(user.name)), "0");
    EXPECT_EQ(db.scalar(QStringLiteral("select pg_get_userbyid(datdba) = current_user from pg_database where datname = "
                                       "current_database()")),
              "t");
    // The project itself is kept.
    EXPECT_EQ(db.scalar("select count(*) from states"), "1");
}

// Each kind of user against the statements that would exceed their rights.
TEST(UsersRights, EveryKindOfUserIsRefusedWhatLiesBeyondTheirRights)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole full("velka_kind_full"), owner("velka_kind_owner"), none("velka_kind_none"), reader("velka_kind_reader");
    ASSERT_TRUE(full.ok && owner.ok && none.ok && reader.ok);
    // The reader made by hand before the dialog's first grant keeps connecting.
    db.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(TestRole::quote(reader.name)));
    full.grantAll(db);
    owner.makeOwner(db);
    owner.grantAll(db);
    db.exec("INSERT INTO devices (name) VALUES ('Нивелир')");

    struct Case
    {
        const char* statement;
        const char* refusedWith;
    };
    const Case cases[] = {
        {"TRUNCATE public.positions CASCADE", "permission denied for table positions"},
        {"SELECT pg_catalog.lo_create(0)", "permission denied for function lo_create"},
        {"SELECT pg_catalog.lo_creat(-1)", "permission denied for function lo_creat"},
        {"SELECT pg_catalog.lo_from_bytea(0, '\\x00')", "permission denied for function lo_from_bytea"},
        {"TRUNCATE public.devices", "permission denied for table devices"},
        {"CREATE TEMP TABLE cycles (note text); CREATE TRIGGER forged AFTER INSERT ON pg_temp.cycles FOR EACH ROW "
         "EXECUTE FUNCTION public.audit_row_change()",
         "permission denied to create temporary tables"},
        {"CREATE EXTENSION hstore", "permission denied to create extension"},
        {"CREATE SCHEMA velka", "permission denied for database"},
        {"SELECT pg_catalog.setval('public.element_row_version_seq', 1)",
         "permission denied for sequence element_row_version_seq"},
        {"SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence('public.devices', 'device_id'), 1)",
         "permission denied for sequence devices_device_id_seq"},
    };
    for (AdminMadeRole* role : {&full, &owner, &none, &reader}) {
        for (const Case& c : cases) {
            const QString refused = runAs(*role, db.name(), QString::fromUtf8(c.statement));
            // The user with no rights does not even connect.
            const char* refusedWith = role == &none ? "permission denied for database" : c.refusedWith;
            EXPECT_TRUE(refused.contains(QString::fromUtf8(refusedWith)))
                << role->name.toStdString() << ": " << c.statement << " -> " << refused.toStdString();
        }
        EXPECT_EQ(superuserOf(db, role->name), "f");
    }
    // A grant given by an earlier version is taken back by the next one.
    db.exec(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2; GRANT TRUNCATE ON ALL TABLES IN SCHEMA public TO %2; "
                           "GRANT EXECUTE ON FUNCTION public.audit_row_change() TO %2")
                .arg(TestRole::quote(db.name()), TestRole::quote(full.name)));
    full.grantAll(db);
    EXPECT_TRUE(runAs(full, db.name(), QStringLiteral("CREATE SCHEMA velka")).contains("permission denied for database"));
    EXPECT_TRUE(runAs(full, db.name(), QStringLiteral("TRUNCATE public.geometries")).contains("permission denied"));
    EXPECT_EQ(db.scalar(QStringLiteral("select has_function_privilege('%1', 'public.audit_row_change()', 'EXECUTE')")
                            .arg(full.name)),
              "f");
    EXPECT_EQ(db.scalar("select count(*) from devices"), "1");
}

// The audit logs the schema of each change and nothing of a table outside
// the project's schema, even one the server's administrator gave the trigger.
TEST(UsersRights, TheAuditLogsTheSchemaAndNothingOfOtherSchemas)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole full("velka_writer");
    ASSERT_TRUE(full.ok);
    full.grantAll(db);
    db.exec("CREATE SCHEMA other; CREATE TABLE other.dm_meas (note text);"
            "CREATE TRIGGER dm_meas_audit AFTER INSERT OR UPDATE OR DELETE ON other.dm_meas FOR EACH ROW "
            "EXECUTE FUNCTION public.audit_row_change();"
            "INSERT INTO other.dm_meas VALUES ('{\"note\":\"never happened\"}'); DELETE FROM other.dm_meas;"
            "CREATE TEMP TABLE cycles (note text); CREATE TRIGGER cycles_audit AFTER INSERT ON pg_temp.cycles FOR EACH ROW "
            "EXECUTE FUNCTION public.audit_row_change(); INSERT INTO cycles VALUES ('never happened')");
    EXPECT_EQ(runAs(full, db.name(), QStringLiteral("INSERT INTO public.devices (name) VALUES ('Нивелир')")), QString());
    EXPECT_EQ(db.rows("select table_schema, table_name, operation, changed_by from audit_log order by audit_id"),
              QStringList({"public|devices|INSERT|" + full.name}));
}

// An older project database is mended on load by the server's administrator;
// a user not allowed to leaves it as it was and is told what is missing.
TEST(UsersRights, AnOlderProjectDatabaseIsMendedOnLoad)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole full("velka_before");
    ASSERT_TRUE(full.ok);
    full.grantAll(db);
    const QString role = TestRole::quote(full.name);
    // The rights and the audit as earlier versions left them.
    auditRowByRow(db);
    db.exec(QStringLiteral(
                "GRANT ALL ON DATABASE %1 TO %2; GRANT TRUNCATE ON ALL TABLES IN SCHEMA public TO %2;"
                "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT TRUNCATE ON TABLES TO %2;"
                "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %2;"
                "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON SEQUENCES TO %2;"
                "GRANT EXECUTE ON FUNCTION public.audit_row_change() TO PUBLIC;"
                "GRANT EXECUTE ON FUNCTION pg_catalog.lo_create(oid), pg_catalog.lo_creat(integer), "
                "pg_catalog.lo_from_bytea(oid, bytea) TO PUBLIC;"
                "ALTER TABLE audit_log DROP COLUMN table_schema;"
                "CREATE OR REPLACE FUNCTION public.audit_row_change() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                "SET search_path = pg_catalog, pg_temp AS $f$ BEGIN INSERT INTO public.audit_log (table_name, operation, "
                "changed_by) VALUES (TG_TABLE_NAME, TG_OP, session_user); RETURN NULL; END $f$;")
                .arg(TestRole::quote(db.name()), role));
    db.exec("INSERT INTO devices (name) VALUES ('до обновления')");
    EXPECT_TRUE(lacksRightsStep(db.conn()));

    // The owner of the database may not change what the server's administrator owns.
    {
        AdminMadeRole owner("velka_loader");
        ASSERT_TRUE(owner.ok);
        owner.makeOwner(db);
        PGconn* conn = owner.login(db);
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
        const schemaupgrade::Outcome refused = schemaupgrade::upgrade(conn);
        PQfinish(conn);
        EXPECT_FALSE(refused.upToDate);
        EXPECT_TRUE(refused.missing.contains(schemaupgrade::usersRightsStep().description));
        EXPECT_TRUE(schemaupgrade::report(refused).contains("TRUNCATE")) << schemaupgrade::report(refused).toStdString();
        EXPECT_TRUE(lacksRightsStep(db.conn()));
        db.exec("ALTER DATABASE " + TestRole::quote(db.name()) + " OWNER TO CURRENT_USER");
    }

    const schemaupgrade::Outcome mended = schemaupgrade::upgrade(db.conn());
    EXPECT_TRUE(mended.upToDate) << mended.error.toStdString();
    EXPECT_TRUE(mended.applied.contains(schemaupgrade::usersRightsStep().description));
    EXPECT_FALSE(lacksRightsStep(db.conn()));
    EXPECT_EQ(db.rows("select table_schema, table_name, new_data->>'name' from audit_log order by audit_id"),
              QStringList({"|devices|"}));
    for (const char* refused : {"CREATE SCHEMA velka", "TRUNCATE public.geometries", "SELECT pg_catalog.lo_create(0)",
                                "SELECT pg_catalog.setval('public.element_row_version_seq', 1)",
                                "CREATE TEMP TABLE cycles (note text); CREATE TRIGGER forged AFTER INSERT ON pg_temp.cycles "
                                "FOR EACH ROW EXECUTE FUNCTION public.audit_row_change()"})
        EXPECT_TRUE(runAs(full, db.name(), QString::fromUtf8(refused)).contains("permission denied")) << refused;
    EXPECT_EQ(runAs(full, db.name(), QStringLiteral("INSERT INTO public.devices (name) VALUES ('после')")), QString());
    EXPECT_EQ(db.rows("select table_schema, table_name, new_data->>'name' from audit_log order by audit_id"),
              QStringList({"|devices|", "public|devices|после"}));
    // A table made later gets no TRUNCATE for the user either.
    db.exec("CREATE TABLE public.later (x integer)");
    EXPECT_EQ(db.scalar(QStringLiteral("select has_table_privilege('%1', 'public.later', 'TRUNCATE')").arg(full.name)), "f");
    db.exec("CREATE SEQUENCE public.later_seq");
    EXPECT_EQ(db.scalar(QStringLiteral("select has_sequence_privilege('%1', 'public.later_seq', 'UPDATE')::text || "
                                       "has_sequence_privilege('%1', 'public.later_seq', 'USAGE')::text")
                            .arg(full.name)),
              "falsetrue");
}

// No login role of the server but the project's users connects to a project
// database, no one makes temporary tables in it, and no user creates large
// objects in the maintenance database; an older database is mended on load.
TEST(UsersRights, OnlyTheProjectsUsersConnectAndNoOneMakesTemporaryTables)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole full("velka_pub_full"), none("velka_pub_none"), reader("velka_pub_reader");
    ASSERT_TRUE(full.ok && none.ok && reader.ok);
    db.exec(QStringLiteral("GRANT SELECT ON public.devices TO %1").arg(TestRole::quote(reader.name)));
    // As an older version left it: every login role connects and makes temporary tables.
    EXPECT_EQ(runAs(none, db.name(), QStringLiteral("CREATE TEMP TABLE filler (x text)")), QString());
    EXPECT_TRUE(missingStep(db.conn(), schemaupgrade::publicRightsStep()));
    TestDatabase::execMaintenance(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.lo_create(oid) TO PUBLIC"));

    const schemaupgrade::Outcome mended = schemaupgrade::upgrade(db.conn());
    EXPECT_TRUE(mended.upToDate) << mended.error.toStdString();
    EXPECT_TRUE(mended.applied.contains(schemaupgrade::publicRightsStep().description));
    EXPECT_TRUE(runAs(none, db.name(), QStringLiteral("SELECT 1")).contains("permission denied for database"));
    EXPECT_EQ(runAs(reader, db.name(), QStringLiteral("SELECT count(*) FROM public.devices")), QString());
    EXPECT_TRUE(runAs(reader, db.name(), QStringLiteral("CREATE TEMP TABLE filler (x text)"))
                    .contains("permission denied to create temporary tables"));

    full.grantAll(db);
    EXPECT_TRUE(runAs(full, db.name(), QStringLiteral("CREATE TEMP TABLE filler (x text)"))
                    .contains("permission denied to create temporary tables"));
    EXPECT_EQ(runAs(full, db.name(), QStringLiteral("INSERT INTO public.devices (name) VALUES ('Нивелир')")), QString());
    for (AdminMadeRole* role : {&full, &none, &reader})
        EXPECT_TRUE(runAs(*role, QStringLiteral("postgres"), QStringLiteral("SELECT pg_catalog.lo_create(0)"))
                        .contains("permission denied for function lo_create"))
            << role->name.toStdString();
    EXPECT_FALSE(missingStep(db.conn(), schemaupgrade::publicRightsStep()));
}
