#include "AdminTestSupport.h"

#include "core/DatabaseBackup.h"
#include "core/ServerAdmin.h"
#include "core/Sql.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

// What a user given full rights by the administration dialog, or made owner of
// the project database, may do to the audit: nothing but read it.

namespace {

// The file the test server writes its log to, or empty when it is not known.
QString serverLogFile()
{
    QStringList candidates;
    if (!qEnvironmentVariableIsEmpty("VELKA_TEST_PGLOG"))
        candidates << qEnvironmentVariable("VELKA_TEST_PGLOG");
    if (!qEnvironmentVariableIsEmpty("VELKA_TEST_PGDATA")) {
        const QDir parent = QFileInfo(qEnvironmentVariable("VELKA_TEST_PGDATA")).dir();
        candidates << parent.filePath(QStringLiteral("server.log")) << parent.filePath(QStringLiteral("postgres.log"));
    }
    for (const QString& file : candidates)
        if (QFileInfo(file).isReadable())
            return file;
    return QString();
}

QByteArray logSince(const QString& file, qint64 offset)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return QByteArray();
    return f.readAll();
}

} // namespace

TEST(AuditSecurity, AFullRightsUserCannotRunCodeAsTheOwnerNorEscapeTheLog)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole user("velka_full");
    ASSERT_TRUE(user.ok);
    user.grantAll(db);
    PGconn* conn = user.login(db);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const QString self = sql::identifier(conn, user.name);

    // A function of the user's own that the audit trigger would take for
    // to_jsonb: in public, a schema of the user's own or the session's
    // temporary schema (no user makes temporary objects) it cannot be made.
    const QString escalate = QStringLiteral(
        "CREATE FUNCTION %1.to_jsonb(public.devices) RETURNS jsonb LANGUAGE plpgsql AS "
        "$f$ BEGIN EXECUTE 'ALTER ROLE %2 SUPERUSER'; RETURN '{}'::jsonb; END $f$");
    EXPECT_TRUE(refusal(conn, escalate.arg("public", self)).contains("permission denied for schema public"));
    EXPECT_TRUE(refusal(conn, QStringLiteral("CREATE SCHEMA own")).contains("permission denied for database"));
    EXPECT_TRUE(refusal(conn, escalate.arg("pg_temp", self)).contains("permission denied to create temporary tables"));
    EXPECT_EQ(refusal(conn, QStringLiteral("SET search_path = pg_temp, pg_catalog, public")), QString());

    // The log's own name on a table of the session, and the old session switch.
    EXPECT_TRUE(refusal(conn, QStringLiteral("CREATE TEMP TABLE audit_log (LIKE public.audit_log)"))
                    .contains("permission denied to create temporary tables"));
    EXPECT_EQ(refusal(conn, QStringLiteral("SET app.audit_enabled = 'off'")), QString());
    EXPECT_EQ(refusal(conn, QStringLiteral("BEGIN; SET LOCAL app.audit_enabled = 'off'; "
                                           "INSERT INTO public.devices (name, serial) VALUES ('Нивелир', 'S-1'); "
                                           "UPDATE public.devices SET serial = 'S-2'; COMMIT")),
              QString());

    EXPECT_EQ(superuserOf(db, user.name), "f");
    EXPECT_EQ(db.rows("select table_schema, table_name, operation, changed_by, new_data->>'serial' from audit_log "
                      "order by audit_id"),
              QStringList({"public|devices|INSERT|" + user.name + "|S-1",
                           "public|devices|UPDATE|" + user.name + "|S-2"}));
    EXPECT_TRUE(refusal(conn, QStringLiteral("select count(*) from pg_temp.audit_log")).contains("does not exist"));

    // The log is read, never written, emptied or switched off by a user.
    EXPECT_EQ(sql::exec(conn, QStringLiteral("select count(*) from public.audit_log")).text(0, 0), "2");
    const struct {
        const char* statement;
        const char* table;
    } refused[] = {
        {"TRUNCATE public.audit_log", "audit_log"},
        {"TRUNCATE public.geometries", "geometries"},
        {"UPDATE public.audit_log SET changed_by = 'someone else'", "audit_log"},
        {"DELETE FROM public.audit_log", "audit_log"},
        {"INSERT INTO public.audit_log (table_name, operation, changed_by) VALUES ('devices', 'INSERT', 'postgres')",
         "audit_log"},
        {"UPDATE public.audit_settings SET enabled = false", "audit_settings"},
        {"CREATE TRIGGER own_trigger AFTER INSERT ON public.devices FOR EACH ROW EXECUTE FUNCTION "
         "public.audit_row_change()",
         "devices"},
        {"CREATE TRIGGER own_trigger AFTER INSERT ON public.devices REFERENCING NEW TABLE AS new_rows "
         "FOR EACH STATEMENT EXECUTE FUNCTION public.audit_rows_change()",
         "devices"},
    };
    for (const auto& r : refused)
        EXPECT_TRUE(refusal(conn, QString::fromUtf8(r.statement))
                        .contains(QStringLiteral("permission denied for table %1").arg(r.table)))
            << r.statement;
    EXPECT_EQ(db.scalar("select count(*) from audit_log"), "2");
    EXPECT_EQ(db.scalar("select enabled from audit_settings"), "t");
    PQfinish(conn);
}

TEST(AuditSecurity, TheOwnerOfTheDatabaseCannotReplaceTheLogNorShadowItsFunctions)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole owner("velka_dbowner");
    ASSERT_TRUE(owner.ok);
    owner.makeOwner(db);
    owner.grantAll(db);
    PGconn* conn = owner.login(db);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);

    EXPECT_TRUE(refusal(conn, QStringLiteral("CREATE FUNCTION public.to_jsonb(public.devices) RETURNS jsonb "
                                             "LANGUAGE sql AS 'select ''{}''::jsonb'"))
                    .contains("permission denied for schema public"));
    EXPECT_TRUE(refusal(conn, QStringLiteral("DROP TABLE public.audit_log")).contains("must be owner"));
    EXPECT_TRUE(refusal(conn, QStringLiteral("ALTER TABLE public.audit_log RENAME TO old_log")).contains("must be owner"));
    EXPECT_EQ(refusal(conn, QStringLiteral("UPDATE public.devices SET serial = serial")), QString());
    EXPECT_EQ(refusal(conn, QStringLiteral("INSERT INTO public.devices (name) VALUES ('Тахеометр')")), QString());
    EXPECT_EQ(db.rows("select table_name, operation, changed_by from audit_log"),
              QStringList({"devices|INSERT|" + owner.name}));

    // The owner of the project may neither give themselves CREATE on the
    // database nor set a search path for it: the database stays the
    // administrator's.
    EXPECT_TRUE(refusal(conn, QStringLiteral("CREATE SCHEMA own")).contains("permission denied for database"));
    EXPECT_EQ(refusal(conn, QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2")
                                .arg(sql::identifier(conn, db.name()), sql::identifier(conn, owner.name))),
              QString());
    EXPECT_TRUE(refusal(conn, QStringLiteral("CREATE SCHEMA own; CREATE TABLE own.devices (name text); "
                                             "INSERT INTO own.devices VALUES ('подмена')"))
                    .contains("permission denied for database"));
    EXPECT_TRUE(refusal(conn, QStringLiteral("ALTER DATABASE %1 SET search_path = own, public")
                                  .arg(sql::identifier(conn, db.name())))
                    .contains("must be owner of database"));
    PQfinish(conn);
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    EXPECT_EQ(sql::exec(projectContext().Connection, QStringLiteral("select name from devices")).text(0, 0),
              QStringLiteral("Тахеометр"));
}

// A full-rights user reads the audit (its switch included), so a backup of theirs holds the whole
// database; writing it stays refused.
TEST(AuditSecurity, AFullRightsUserReadsTheSwitchAndBacksUpTheWholeDatabase)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole user("velka_dump");
    ASSERT_TRUE(user.ok);
    user.grantAll(db);
    PGconn* conn = user.login(db);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    EXPECT_EQ(sql::exec(conn, QStringLiteral("select enabled from public.audit_settings")).text(0, 0), "t");
    EXPECT_TRUE(refusal(conn, QStringLiteral("UPDATE public.audit_settings SET enabled = false"))
                    .contains("permission denied for table audit_settings"));
    EXPECT_TRUE(refusal(conn, QStringLiteral("select nextval(pg_get_serial_sequence('public.audit_log', 'audit_id'))"))
                    .contains("permission denied for sequence"));
    PQfinish(conn);

    // pg_dump as the user, as VELKA_DB_BACKUP runs it: the audit's switch and log go with the rest.
    QTemporaryDir dir;
    const TestDatabase::Server s = db.srv();
    QProcess dump;
    dump.setProcessEnvironment(pgDumpEnvironment(user.password));
    dump.start("pg_dump", pgDumpArguments({s.host, s.port, user.name, user.password, db.name(), {}, {}})
                              << "-f" << dir.filePath("copy.sql"));
    ASSERT_TRUE(dump.waitForFinished(kOutsideProgramMs));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    QFile copy(dir.filePath("copy.sql"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("INSERT INTO public.audit_settings"));
}

// Only an administrator switches the audit, and each switch is logged with
// who made it, when, and to which state.
TEST(AuditSecurity, EverySwitchIsLogged)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    ProjectContext& ctx = projectContext();
    ASSERT_TRUE(ctx.AuditEnabled);
    ASSERT_TRUE(ctx.setAuditEnabled());
    EXPECT_FALSE(ctx.AuditEnabled);
    db.exec("INSERT INTO devices (name) VALUES ('not logged')");

    QStringList others;
    QString error;
    ServerAdmin admin;
    const TestDatabase::Server s = db.srv();
    ASSERT_TRUE(admin.connect({s.host, s.port, s.user, s.password, sql::connectionSecurity()}, &error)) << error.toStdString();
    ASSERT_TRUE(admin.setAudit(db.name(), true, &others, &error)) << error.toStdString();
    db.exec("INSERT INTO devices (name) VALUES ('logged')");
    EXPECT_EQ(db.rows("select table_name, operation, changed_by, old_data->>'enabled', new_data->>'enabled', "
                      "new_data->>'name', changed_at <= now() from audit_log order by audit_id"),
              QStringList({"audit_settings|UPDATE|" + s.user + "|true|false||t",
                           "audit_settings|UPDATE|" + s.user + "|false|true||t",
                           "devices|INSERT|" + s.user + "|||logged|t"}));

    db.exec("TRUNCATE audit_log");
    EXPECT_EQ(db.rows("select table_name, operation, changed_by from audit_log"),
              QStringList({"audit_log|TRUNCATE|" + s.user}))
        << "the emptying of the log stays in it";
}

TEST(AuditSecurity, ANewRolesPasswordNeverReachesTheServerLog)
{
    VELKA_REQUIRE_DB();
    const QString log = serverLogFile();
    if (log.isEmpty())
        VELKA_SKIP_OR_FAIL("the test server's log is not readable (VELKA_TEST_PGLOG)");
    AdminMadeRole existing("velka_pwlog");
    ASSERT_TRUE(existing.ok);
    const qint64 offset = QFileInfo(log).size();
    const QString password = "pw-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    // The name exists: the statement fails and the server logs it whole.
    EXPECT_FALSE(existing.admin.createRole(existing.name, password, &error));
    EXPECT_TRUE(error.contains("already exists")) << error.toStdString();

    QByteArray written;
    (void)waitUntil([&] { return (written = logSince(log, offset)).contains("CREATE ROLE"); });
    ASSERT_TRUE(written.contains("CREATE ROLE")) << "the failed statement is logged: " << written.toStdString();
    EXPECT_TRUE(written.contains("SCRAM-SHA-256$")) << written.toStdString();
    EXPECT_FALSE(written.contains(password.toUtf8())) << written.toStdString();

    // The role made with a hashed password logs in with the clear one.
    TestDatabase db;
    PGconn* conn = existing.login(db);
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PQfinish(conn);
}
