/*
 * Takes ProjectContext from its disconnected defaults through connecting, probing, the audit
 * switch and saving the project, with a test database where a server is needed. The connection
 * fields are filled first, by hand or through pointAt, because connectDatabase and checkConnection
 * work from them. HostTranscript collects what the context prints, so the messages to the user are
 * pinned down as well as the return values. The database tests use two sides: the context's own
 * session, and the separate one behind db.exec, which prepares rows, ends the context's session or
 * holds a lock against it.
 */
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// The server process behind the context's connection, or 0 without one. The same number before and
// after a call shows that the session was kept, a different one that it was replaced.
int backendPid(ProjectContext& ctx)
{
    return ctx.Connection ? PQbackendPID(ctx.Connection) : 0;
}

// A login role of the test's own, dropped with the object.
struct TestRole
{
    QString name;
    explicit TestRole(const QString& n, const QString& password) : name(n)
    {
        // Roles belong to the whole server, not to one database, so a role left over from an
        // earlier run would make CREATE ROLE fail.
        TestDatabase::execMaintenance(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(name));
        // Both texts are put into the statement as they are: a single quote in the password must
        // already be doubled by the caller.
        TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(name, password));
    }
    ~TestRole()
    {
        TestDatabase::execMaintenance(QStringLiteral("DROP OWNED BY \"%1\" CASCADE").arg(name));
        TestDatabase::execMaintenance(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(name));
    }
};

} // namespace

TEST(ProjectContext, StartsDisconnectedWithBuiltInsAndDefaults)
{
    ProjectContext ctx;
    EXPECT_FALSE(ctx.Connected);
    // The built-in maps have negative ids; the two default colormap ids checked below, -2 and -3,
    // are among them.
    EXPECT_EQ(ctx.LevelMapNames.keys(), (QList<int>{-3, -2, -1}));
    EXPECT_EQ(ctx.LevelMapNames.value(-2), QStringLiteral("Карта деформаций"));
    EXPECT_TRUE(ctx.ModuleDir.endsWith('/')) << ctx.ModuleDir.toStdString();
    EXPECT_TRUE(ctx.TemplateDir.endsWith("templates"));
    EXPECT_EQ(ctx.enumerator(ProjectContext::GGS).prefix, QStringLiteral(" ГГС"));
    EXPECT_EQ(ctx.tsgEnumerator(), EnumeratorSettings(QStringLiteral("ТСГ"), 1, 1));
    // The working enumerator must be an object of its own: if it pointed at the default, changing
    // one would change the other.
    EXPECT_NE(ctx.Enumerators[0], &ctx.DefaultEnumerators[0]);
    EXPECT_EQ(ctx.DeformationColormapID, -2);
    EXPECT_EQ(ctx.TemperatureColormapID, -3);
    // Every key is written even while its value is empty, and the string ends with a blank.
    EXPECT_EQ(ctx.connectionString(), QStringLiteral("hostaddr= port= dbname= user= password= "));
    EXPECT_TRUE(ctx.numberPattern().match("-12.5").hasMatch());
}

// The folder keeps its trailing slash, and the template path is that folder plus "templates", with
// no slash at the end.
TEST(ProjectContext, ModuleFolderFromTheModuleFile)
{
    ProjectContext ctx;
    ctx.initModuleFolders("/opt/velka/libvelka.so");
    EXPECT_EQ(ctx.ModuleDir, "/opt/velka/");
    EXPECT_EQ(ctx.TemplateDir, "/opt/velka/templates");
}

TEST(ProjectContext, EmptyParametersNeverConnect)
{
    // libpq would otherwise fall back to a local socket and the system user.
    ProjectContext ctx;
    HostTranscript out;
    EXPECT_FALSE(ctx.checkConnection());
    EXPECT_FALSE(ctx.connectDatabase());
    EXPECT_EQ(ctx.Connection, nullptr);
    EXPECT_FALSE(ctx.Connected);
    // The refusal itself is silent. The explanation for the user comes from checkConnectionOr and
    // checkConnectionAndPosition, tested further down.
    EXPECT_EQ(out.text(), QString());
}

TEST(ProjectContext, ServerKindsOtherThanPostgresNeverConnect)
{
    ProjectContext ctx;
    ctx.Connected = true;
    ctx.SQLType = 1;
    EXPECT_FALSE(ctx.connectDatabase());
    // For type 1 the call returns false and leaves Connected as it was set above; type 5 below
    // returns false and clears it.
    EXPECT_TRUE(ctx.Connected);
    ctx.SQLType = 5;
    EXPECT_FALSE(ctx.connectDatabase());
    EXPECT_FALSE(ctx.Connected);
}

TEST(ProjectContext, ConnectReadsProjectAuditAndSuperuser)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // OVERRIDING SYSTEM VALUE lets the test choose project_id itself, so that it knows which row
    // should be picked.
    db.exec("INSERT INTO projects (project_id, name, owner, location, code) OVERRIDING SYSTEM VALUE "
            "VALUES (1, 'first', 'o1', 'l1', 'c1'), (2, 'Second', 'o2', 'l2', 'c2')");
    ProjectContext ctx;
    db.pointAt(ctx);
    ASSERT_TRUE(ctx.connectDatabase());
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(ctx.ProjectID, 2);  // the last row read wins
    EXPECT_EQ(ctx.ProjectName, "Second");
    EXPECT_EQ(ctx.ProjectCode, "c2");
    EXPECT_TRUE(ctx.AuditEnabled);  // unset means on
    EXPECT_TRUE(ctx.Superuser);

    ProjectContext known;
    db.pointAt(known);
    // An id set before connecting is kept, though rows 1 and 2 exist. There is no row 7, so the
    // name stays empty.
    known.ProjectID = 7;
    ASSERT_TRUE(known.connectDatabase());
    EXPECT_EQ(known.ProjectID, 7);
    EXPECT_EQ(known.ProjectName, QString());
}

TEST(ProjectContext, ValuesWithBlanksQuotesAndEqualsReachTheServerIntact)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString password = QStringLiteral("p a's=s word");
    // The same password as above, with its quote doubled for the SQL literal TestRole puts it
    // into. The role name carries a blank and a quote too, so both values test the quoting of the
    // connection string.
    TestRole role(QStringLiteral("velka ctx'role"), QStringLiteral("p a''s=s word"));
    db.exec(QStringLiteral("GRANT SELECT ON projects TO \"velka ctx'role\""));
    ProjectContext ctx;
    db.pointAt(ctx);
    ctx.SQLUser = role.name;
    ctx.SQLPass = password;
    EXPECT_TRUE(ctx.checkConnection());

    ctx.SQLPass = "wrong";
    // A separate context has no live connection to reuse, so the wrong password has to go to the
    // server.
    ProjectContext wrong;
    db.pointAt(wrong);
    wrong.SQLUser = role.name;
    wrong.SQLPass = "wrong password";
    EXPECT_FALSE(wrong.checkConnection());
    EXPECT_FALSE(wrong.Connected);
}

TEST(ProjectContext, ProbeKeepsALiveConnectionAndReplacesABrokenOne)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    ASSERT_TRUE(ctx.checkConnection());
    const int pid = backendPid(ctx);
    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_EQ(backendPid(ctx), pid);

    // The server drops the session, as it does when it restarts.
    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    // The dead session is noticed and replaced within this one call: the caller just sees true,
    // and only the new pid shows that a reconnect took place.
    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_NE(backendPid(ctx), pid);
    EXPECT_TRUE(ctx.Connected);

    // An unreachable server is reported, not waited on for ever.
    ctx.SQLPort = "1";
    // The changed port matters only when a new connection is made, so the live session is ended to
    // force one.
    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backendPid(ctx)));
    EXPECT_FALSE(ctx.checkConnection());
    EXPECT_FALSE(ctx.Connected);
}

TEST(ProjectContext, TableAccessFailureNamesTheTable)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    TestRole role(QStringLiteral("velka_ctx_reader"), QStringLiteral("secret"));
    // objects is left out on purpose: projects and subobjects can be read, so the failure can come
    // only from the table between them.
    db.exec("GRANT SELECT ON projects, subobjects TO velka_ctx_reader");
    ProjectContext ctx;
    db.pointAt(ctx);
    ctx.SQLUser = role.name;
    ctx.SQLPass = "secret";
    HostTranscript out;
    EXPECT_FALSE(ctx.connectDatabase());
    EXPECT_FALSE(ctx.Connected);
    // The login succeeded and its connection stays open. Connected is a stricter state: it also
    // needs the table checks to pass.
    EXPECT_NE(ctx.Connection, nullptr);
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("Проверка прав доступа к 'objects': ОШИБКА (")))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().endsWith(")\n"));
    EXPECT_FALSE(out.text().contains("'subobjects'"));
}

// A table another session keeps whole (LOCK TABLE, a maintenance statement)
// is waited for within the bound, then named with who keeps it, in the
// system's words rather than the server's line.
TEST(ProjectContext, TableAccessKeptWholeNamesWhoKeepsIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The lock lasts as long as its transaction, so BEGIN stays open on the test's own session
    // until the ROLLBACK below. ACCESS EXCLUSIVE conflicts even with a plain SELECT, which the
    // weaker lock modes let through.
    db.exec("BEGIN; LOCK TABLE public.positions IN ACCESS EXCLUSIVE MODE");
    ProjectContext ctx;
    db.pointAt(ctx);
    HostTranscript out;
    EXPECT_FALSE(ctx.connectDatabase());
    db.exec("ROLLBACK");
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("Проверка прав доступа к 'positions': ОШИБКА (данные заняты дольше "
                                                     "допустимого ожидания: таблицу positions держит пользователь %1")
                                          .arg(db.srv().user)))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains("lock timeout")) << out.text().toStdString();
}

// The switch is the database's audit_settings row: it applies at once, to
// this connection and every other.
TEST(ProjectContext, AuditSwitchAppliesAtOnce)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    ASSERT_TRUE(ctx.connectDatabase());
    ASSERT_TRUE(ctx.AuditEnabled);
    PGconn* const kept = ctx.Connection;
    // Despite its name the method takes no value and flips the current state: on to off here, off
    // to on in the last step.
    ASSERT_TRUE(ctx.setAuditEnabled());
    EXPECT_FALSE(ctx.AuditEnabled);
    EXPECT_EQ(ctx.Connection, kept) << "no new connection is needed";
    EXPECT_EQ(db.scalar("SELECT enabled FROM audit_settings"), "f");
    // Written through the test's own session, which was open before the switch was flipped:
    // audit_log must stay empty for it too.
    db.exec("INSERT INTO devices (name) VALUES ('not logged')");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'devices'"), "0");

    ProjectContext reread;
    db.pointAt(reread);
    ASSERT_TRUE(reread.connectDatabase());
    EXPECT_FALSE(reread.AuditEnabled);

    ASSERT_TRUE(ctx.setAuditEnabled());
    EXPECT_TRUE(ctx.AuditEnabled);
    EXPECT_EQ(db.scalar("SELECT enabled FROM audit_settings"), "t");
}

// A session or database setting of the old switch is not the audit's state.
TEST(ProjectContext, AuditStateIsTheSwitchRow)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // A database setting reaches only sessions begun after it, so the context, connecting later,
    // starts with app.audit_enabled off. When the row says true, the context must still report on.
    db.exec(QStringLiteral("ALTER DATABASE \"%1\" SET app.audit_enabled = 'off'").arg(db.name()));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        db.exec(QStringLiteral("UPDATE audit_settings SET enabled = %1").arg(on ? "true" : "false"));
        ProjectContext ctx;
        db.pointAt(ctx);
        // Starts from the opposite value, so a connect that never touched the flag would fail the
        // check.
        ctx.AuditEnabled = !on;
        ASSERT_TRUE(ctx.connectDatabase());
        EXPECT_EQ(ctx.AuditEnabled, on);
    }
}

TEST(ProjectContext, SaveProjectInsertsThenUpdatesWithQuotedTexts)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    ctx.ProjectName = "O'Brien's site";
    // A text with %2 would be taken for a place marker if the statement were built by successive
    // QString::arg calls. The quote and the backslash beside it test the SQL quoting.
    ctx.ProjectOwner = "%2 owner";
    ctx.ProjectLocation = "back\\slash";
    ctx.ProjectCode = "K-1";
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // No connect call is needed first: the save opens the connection itself from the fields
    // pointAt filled.
    ctx.saveProjectToDb();
    // The insert gives the project an id no lower than the Unix time in seconds read just before
    // the save.
    EXPECT_GE(ctx.ProjectID, before);
    // A single arg call fills only the lowest marker, %1, so the owner's %2 stays in the expected
    // row as plain text.
    EXPECT_EQ(db.rows("SELECT project_id, name, owner, location, code FROM projects"),
              QStringList{QStringLiteral("%1|O'Brien's site|%2 owner|back\\slash|K-1").arg(ctx.ProjectID)});

    ctx.ProjectName = "Новое 'имя'";
    // ProjectID now names an existing row, so this save updates it and the count stays at 1.
    ctx.saveProjectToDb();
    EXPECT_EQ(db.scalar("SELECT name FROM projects"), QStringLiteral("Новое 'имя'"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM projects"), "1");
}

// A role that may read the project but not change it (the project settings'
// "Применить") is told so; the row stays as it was.
TEST(ProjectContext, ARefusedProjectWriteSaysWhy)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("INSERT INTO projects (project_id, name, owner, location, code) OVERRIDING SYSTEM VALUE "
            "VALUES (3, 'Северный', 'ООО', '', 'С-1')");
    TestRole role(QStringLiteral("velka_ctx_viewer"), QStringLiteral("secret"));
    db.exec("GRANT SELECT ON projects TO velka_ctx_viewer");
    ProjectContext ctx;
    db.pointAt(ctx);
    ctx.SQLUser = role.name;
    ctx.SQLPass = "secret";
    ctx.ProjectName = "Южный";
    HostTranscript out;
    ctx.saveProjectToDb();
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nОшибка записи в базу данных:\n"))) << out.text().toStdString();
    // The server's own line follows the module's heading, so this match depends on the server
    // giving its messages in English.
    EXPECT_TRUE(out.text().contains(QStringLiteral("permission denied for table projects"))) << out.text().toStdString();
    EXPECT_EQ(db.rows("SELECT project_id, name FROM projects"), QStringList{QStringLiteral("3|Северный")});
}

TEST(ProjectContext, PositionCheckReportsTheConnectionFirst)
{
    ProjectContext ctx;
    HostTranscript out;
    // The missing connection is reported and the missing position is not. With empty parameters
    // the advice is to load a project; the next test, with a server filled in, gets the advice to
    // check that server.
    EXPECT_FALSE(ctx.checkConnectionAndPosition());
    EXPECT_EQ(out.text(), QStringLiteral("Не установлено соединение с базой данных: команда не выполнена, в базу данных "
                                         "ничего не записано. Проект не загружен: загрузите его (VELKA_LOADPROJECT) и "
                                         "выполните команду снова."));
}

// A command that finds the server gone says, in one line, that it wrote nothing
// and what to do; the text it was given keeps its line breaks around the whole.
TEST(ProjectContext, NoConnectionSaysNothingWasWrittenAndWhatToDo)
{
    ProjectContext ctx;
    // A numeric address, because connectionString() writes the host under hostaddr, which takes no
    // host names.
    ctx.SQLHost = QStringLiteral("127.0.0.1");
    // A port no server listens on: the reserved TCP port 0 cannot be connected to.
    ctx.SQLPort = QStringLiteral("0");
    ctx.SQLDatabase = QStringLiteral("velka");
    HostTranscript out;
    EXPECT_FALSE(ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")));
    EXPECT_EQ(out.text(), QStringLiteral("\nНе установлено соединение с базой данных: команда не выполнена, в базу данных "
                                         "ничего не записано. Проверьте, что сервер базы данных 127.0.0.1:0 запущен и "
                                         "доступен по сети, и выполните команду снова.\n"));
}

TEST(ProjectContext, PositionCheckWithConnection)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    HostTranscript out;
    // The check connects by itself, so the position is the only thing left to complain about.
    EXPECT_FALSE(ctx.checkConnectionAndPosition());
    EXPECT_EQ(out.text(), QStringLiteral("Не выбрана текущая позиция с базой данных"));
    // The test inserts no position 3: a chosen id is enough, and the check does not look for its
    // row.
    ctx.PositionID = 3;
    EXPECT_TRUE(ctx.checkConnectionAndPosition());
}

TEST(ProjectContext, DatabaseWithoutProjectsTable)
{
    VELKA_REQUIRE_DB();
    // The process id in the name keeps test programs running at the same time from using one
    // database.
    const QString name = QStringLiteral("t_noprojects_%1").arg(QCoreApplication::applicationPid());
    // Created directly from the server's template, this database has none of the tables that
    // TestDatabase provides.
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE DATABASE %1").arg(name)));
    {
        ProjectContext ctx;
        const TestDatabase::Server s = TestDatabase::server();
        ctx.SQLHost = s.host;
        ctx.SQLPort = s.port;
        ctx.SQLUser = s.user;
        ctx.SQLPass = s.password;
        ctx.SQLDatabase = name;
        HostTranscript out;
        EXPECT_FALSE(ctx.connectDatabase());
        EXPECT_TRUE(out.text().startsWith(QStringLiteral("Проверка прав доступа к 'projects': ОШИБКА")));
        // The probe fails, so the connection is replaced, but it does open.
        EXPECT_TRUE(ctx.checkConnection());
    }
    // PostgreSQL refuses to drop a database that still has sessions; FORCE ends them first.
    TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
}
