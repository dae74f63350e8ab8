/*
 * Builds databases on a live PostgreSQL server, lets their owners act through psql, and checks
 * what is left for whom. A test first sets up rights, ownership and settings, then calls setOwner,
 * dropRole or schemaupgrade::upgrade, and afterwards asks three sources: the server's catalogs
 * through db.scalar, the lists and notes of ServerAdmin and schemaupgrade, and new psql sessions
 * of the roles concerned. An empty answer from psql stands for a statement that went through,
 * other text for the refusal. The order matters, since ALTER DATABASE ... SET reaches only
 * sessions begun after it.
 */
#include "AdminTestSupport.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeForeignSchemas.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePublicGrants.h"
#include "core/ServerAdmin.h"
#include "core/Sql.h"

#include <QSet>

// The project's owner, as "Сделать владельцем" makes them, manages who may
// work on the project and nothing of the database itself; a database an
// earlier version handed to its owner is taken back with what the owner set
// in it. Tried with the owner's own connections beside the program's.

namespace {

// Reads datdba, the owner PostgreSQL itself knows. The tests keep it apart from the project's
// owner, whom ServerAdmin::databases() lists: after setOwner the first is still the administrator
// and the second is the chosen user.
QString databaseOwner(TestDatabase& db)
{
    return db.scalar("select pg_get_userbyid(datdba) from pg_database where datname = current_database()");
}

} // namespace

// Tries the owner's limits first, then the powers he does have, and looks at the catalogs last, so
// that the closing checks cover whatever the attempts in between could have changed.
TEST(ProjectOwner, TheOwnerManagesGrantsAndNothingOfTheDatabase)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole owner("velka_powner"), colleague("velka_colleague"), full("velka_pfull");
    ASSERT_TRUE(owner.ok && colleague.ok && full.ok);
    // Granted by the administrator before there is an owner. The REVOKE tried further down depends
    // on this: a role takes back only grants made in its own name, so this one must come from
    // somebody else. The colleague is given nothing here and has to start shut out.
    full.grantAll(db);
    QStringList notes;
    QString error;
    ASSERT_TRUE(owner.admin.setOwner(db.name(), owner.name, &notes, &error)) << error.toStdString();
    // A new database has no former owner's settings or schemas to take back, so setOwner has
    // nothing to tell. The takeover of the third database in the next test is the opposite case.
    EXPECT_EQ(notes, QStringList());
    const TestDatabase::Server s = TestDatabase::server();
    // Making a user the project's owner leaves datdba with the administrator. The "must be owner
    // of database" refusals below rest on this.
    EXPECT_EQ(databaseOwner(db), s.user);
    const RowsRead<QVector<ServerAdmin::Database>> databases1 = owner.admin.databases();
    ASSERT_TRUE(databases1) << databases1.why().toStdString();
    for (const ServerAdmin::Database& listed : *databases1)
        if (listed.name == db.name())
            EXPECT_EQ(listed.owner, owner.name);

    const QString dbName = TestRole::quote(db.name());
    const QString self = TestRole::quote(owner.name);
    struct Case
    {
        // refusedWith is only a part of the server's message, looked for with contains, so the
        // names of databases and roles that PostgreSQL adds need not be spelt out.
        QString statement, refusedWith;
    };
    // The first two cases need CREATE on the database, the four ALTER DATABASE cases need its
    // ownership, and the last two need CREATE on schema public. Those two would put a count and an
    // = beside the built-in ones, where a search_path naming public before pg_catalog would find
    // them first.
    const Case cases[] = {
        {QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2; CREATE SCHEMA velka").arg(dbName, self),
         "permission denied for database"},
        {trapsOf(owner.name, s.user), "permission denied for database"},
        {QStringLiteral("ALTER DATABASE %1 SET search_path = evil, public").arg(dbName), "must be owner of database"},
        {QStringLiteral("ALTER DATABASE %1 SET role = %2").arg(dbName, self), "must be owner of database"},
        {QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(dbName),
         "must be owner of database"},
        {QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(dbName, self), "must be owner of database"},
        {QStringLiteral("CREATE FUNCTION public.count(\"any\") RETURNS bigint LANGUAGE sql AS 'select 0::bigint'"),
         "permission denied for schema public"},
        {QStringLiteral("CREATE OPERATOR public.= (leftarg = integer, rightarg = integer, function = int4eq)"),
         "permission denied for schema public"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(psql(db.name(), owner.name, owner.password, c.statement).contains(c.refusedWith))
            << c.statement.toStdString();
    // Sent from the postgres database because PostgreSQL does not drop the database a session is
    // connected to; this way the refusal is about ownership and not about the open connection.
    EXPECT_TRUE(psql(QStringLiteral("postgres"), owner.name, owner.password, QStringLiteral("DROP DATABASE %1").arg(dbName))
                    .contains("must be owner of database"));

    // Taking the administrator's grants away leaves them (PostgreSQL only warns).
    EXPECT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2").arg(dbName, TestRole::quote(full.name))),
              QString());
    // An empty answer needs both rights at once: CONNECT, which the owner has just tried to
    // revoke, and SELECT on the table.
    EXPECT_EQ(psql(db.name(), full.name, full.password, QStringLiteral("SELECT count(*) FROM public.devices")),
              QString());

    // What the owner may do: let a colleague in and out.
    EXPECT_NE(psql(db.name(), colleague.name, colleague.password, QStringLiteral("SELECT 1")), QString());
    // The owner does not own the database in PostgreSQL's sense, so these grants work through the
    // grant option he holds. They are recorded as his own, which is why his REVOKE below takes
    // effect while the one against the administrator's grant did not.
    EXPECT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON public.devices TO %2")
                       .arg(dbName, TestRole::quote(colleague.name))),
              QString());
    EXPECT_EQ(psql(db.name(), colleague.name, colleague.password, QStringLiteral("SELECT count(*) FROM public.devices")),
              QString());
    EXPECT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2").arg(dbName, TestRole::quote(colleague.name))),
              QString());
    // SELECT 1 needs no table right, so the refusal can only concern connecting. The colleague's
    // SELECT on devices was not revoked, but it is of no use without CONNECT. It also shows that
    // PUBLIC has no CONNECT, which PostgreSQL gives by default on a new database.
    EXPECT_TRUE(psql(db.name(), colleague.name, colleague.password, QStringLiteral("SELECT 1"))
                    .contains("permission denied for database"));

    // The administrator's own psql session after all of it runs nothing of the owner's.
    EXPECT_EQ(asAdministrator(db.name(), QStringLiteral("select count(*) from audit_log; select count(*) from projects")),
              QString());
    // Asked after the administrator's session on purpose: only a superuser can make another role
    // superuser, so a "t" here would mean that something of the owner's had run with the
    // administrator's rights.
    EXPECT_EQ(superuserOf(db, owner.name), "f");
    // Rows of pg_db_role_setting with this setdatabase cover both ALTER DATABASE ... SET and ALTER
    // ROLE ... IN DATABASE ... SET, so zero rules out either kind.
    EXPECT_EQ(db.scalar("select count(*) from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                        "where d.datname = current_database()"),
              "0");
    EXPECT_EQ(databaseOwner(db), s.user);
}

// Takes the same handed-over state back in three ways: db by the load, other by deleting its
// owner, third by making another user owner. Each way needs a database of its own, because the
// first takeover would leave nothing for the next.
TEST(ProjectOwner, ADatabaseAnEarlierVersionHandedToItsOwnerIsTakenBackWithItsSettings)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    // The owner as an earlier version made them, with the traps they could then lay.
    const auto handOver = [&s](TestDatabase& db, AdminMadeRole& owner) {
        owner.grantAll(db);
        db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(TestRole::quote(db.name()), TestRole::quote(owner.name)));
        const QString dbName = TestRole::quote(db.name());
        const QString self = TestRole::quote(owner.name);
        // One batch, with the settings last. The schema named after s.user matters without any
        // setting, since PostgreSQL's default search_path looks first in a schema called like the
        // session's user; evil is reached through the search_path set here. The settings fill at
        // least two catalog rows: search_path and role share the database's row, work_mem has one
        // for the role in this database.
        EXPECT_EQ(psql(db.name(), owner.name, owner.password,
                       QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2;").arg(dbName, self)
                           + trapsOf(owner.name, s.user) + trapsOf(owner.name, QStringLiteral("evil"))
                           + QStringLiteral("ALTER DATABASE %1 SET search_path = evil, public;"
                                            "ALTER DATABASE %1 SET role = %2;"
                                            "ALTER ROLE %2 IN DATABASE %1 SET work_mem = '64MB';")
                                 .arg(dbName, self)),
                  QString());
    };

    TestDatabase db;
    AdminMadeRole owner("velka_oldowner");
    ASSERT_TRUE(owner.ok);
    handOver(db, owner);
    // The module's own sessions run as who logged in, whatever the database sets.
    {
        PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
        // ALTER DATABASE ... SET role would make a new session start as the owner, so current_user
        // would be his name. This has to be asked before the load, which removes the setting.
        EXPECT_EQ(sql::exec(conn, QStringLiteral("select current_user")).text(0, 0), s.user);
        PQfinish(conn);
    }

    // Loaded by the administrator: the database is theirs again, its settings gone.
    {
        PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
        const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
        PQfinish(conn);
        EXPECT_TRUE(outcome.upToDate) << outcome.error.toStdString();
        // Steps are recognised by their description, taken from the step itself, so rewording one
        // does not break the check.
        EXPECT_TRUE(outcome.applied.contains(schemaupgrade::databaseOwnerStep().description));
        EXPECT_TRUE(schemaupgrade::report(outcome).contains("настройки, оставленные в ней прежним владельцем, сброшены"));
    }
    EXPECT_EQ(databaseOwner(db), s.user);
    EXPECT_EQ(db.scalar("select count(*) from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                        "where d.datname = current_database()"),
              "0");
    // audit_log is written without its schema on purpose: the name is looked up along the search
    // path, where the owner's own audit_log could have been found first.
    EXPECT_EQ(asAdministrator(db.name(), QStringLiteral("select count(*) from audit_log")), QString());
    EXPECT_EQ(superuserOf(db, owner.name), "f");
    const RowsRead<QVector<ServerAdmin::Database>> databases2 = owner.admin.databases();
    ASSERT_TRUE(databases2) << databases2.why().toStdString();
    for (const ServerAdmin::Database& listed : *databases2)
        if (listed.name == db.name())
            EXPECT_EQ(listed.owner, owner.name);
    EXPECT_EQ(psql(db.name(), owner.name, owner.password, QStringLiteral("INSERT INTO public.devices (name) VALUES ('x')")),
              QString());
    // handOver let the owner grant himself CREATE on the database. The refusal shows that this
    // grant went together with the ownership, while the INSERT above shows that his rights to work
    // on the project stayed.
    EXPECT_TRUE(psql(db.name(), owner.name, owner.password, QStringLiteral("CREATE SCHEMA again"))
                    .contains("permission denied for database"));

    // Deleting such an owner, or making another user owner, says so and resets the same.
    TestDatabase other;
    AdminMadeRole leaving("velka_leaving");
    ASSERT_TRUE(leaving.ok);
    handOver(other, leaving);
    // As the dialog asks: the question's lines, then the deletion of what they named.
    const ServerAdmin::RoleDeletion deletion = leaving.admin.roleDeletion(leaving.name);
    const QStringList owned = deletion.lines();
    ASSERT_FALSE(owned.isEmpty());
    // The expected text stops before the number of tables, so a change of the schema does not
    // break it.
    EXPECT_TRUE(owned.join('\n').contains(QStringLiteral("\n  БД %1 целиком (таблиц: ").arg(other.name())))
        << owned.join('\n').toStdString();
    QStringList warnings;
    QString error;
    // Takes the same deletion object whose lines were shown. PostgreSQL refuses to drop a role
    // that still owns a database, so success also means that other was handed over first.
    ASSERT_TRUE(leaving.admin.dropRole(deletion, &warnings, &error)) << error.toStdString();
    EXPECT_EQ(databaseOwner(other), s.user);
    // Dropping a role removes the settings kept for that role, but not those of the database as a
    // whole, so search_path and role have to be reset separately.
    EXPECT_EQ(other.scalar("select count(*) from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                           "where d.datname = current_database()"),
              "0");

    TestDatabase third;
    AdminMadeRole former("velka_former"), next("velka_next");
    ASSERT_TRUE(former.ok && next.ok);
    handOver(third, former);
    QStringList notes;
    ASSERT_TRUE(next.admin.setOwner(third.name(), next.name, &notes, &error)) << error.toStdString();
    // The dialog takes back what the load takes back, and says so.
    ASSERT_FALSE(notes.isEmpty());
    // The takeover must be the first note; the one on renamed schemas is searched for anywhere in
    // the list and must occur exactly once.
    EXPECT_EQ(notes.first(), QStringLiteral("БД %1 передана администратору сервера; все настройки, оставленные в "
                                            "ней прежним владельцем %2, сброшены.")
                                 .arg(third.name(), former.name));
    // The former owner's schemas are named as moved, with their new names.
    EXPECT_TRUE(notes.filter(QStringLiteral("БД %1: %2: evil пользователя %3 (таблицы audit_log) переименована в evil_of_%3")
                                 .arg(third.name(), schemaupgrade::foreignSchemasStep().description, former.name))
                    .size()
                == 1)
        << notes.join('\n').toStdString();
    // The administrator, not next: the new project owner does not get the database itself either.
    EXPECT_EQ(databaseOwner(third), s.user);
    EXPECT_EQ(asAdministrator(third.name(), QStringLiteral("select count(*) from audit_log")), QString());
    EXPECT_EQ(superuserOf(third, former.name), "f");
    EXPECT_EQ(third.scalar("select count(*) from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                           "where d.datname = current_database()"),
              "0");
}

// An owner of an earlier version made the database read-only for every
// session and put a schema of his first on its path: the administrator's load
// still takes it back, with its own session settings, leaves no setting and
// no schema of the owner's, and the administrator's session then stores and
// reads as usual, psql's included.
TEST(ProjectOwner, AReadOnlyDatabaseIsTakenBackWithTheOwnersSchemas)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    TestDatabase db;
    AdminMadeRole owner("velka_ro_owner");
    ASSERT_TRUE(owner.ok);
    owner.grantAll(db);
    const QString dbName = TestRole::quote(db.name());
    const QString self = TestRole::quote(owner.name);
    db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(dbName, self));
    // Naming pg_catalog after evil matters: when search_path leaves it out, PostgreSQL searches it
    // first, but here names in evil win even over built-in ones. The table kept, with its row,
    // gives the schema contents beyond the traps.
    ASSERT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2;").arg(dbName, self)
                       + trapsOf(owner.name, QStringLiteral("evil"))
                       + QStringLiteral("CREATE TABLE evil.kept (x integer); INSERT INTO evil.kept VALUES (1);"
                                        "ALTER DATABASE %1 SET default_transaction_read_only = on;"
                                        "ALTER DATABASE %1 SET search_path = evil, pg_catalog, public;")
                             .arg(dbName)),
              QString());
    // Goes through although the database is now read-only by default, as that setting does not
    // touch sessions already open. The row is needed later: the INSERT ... SELECT from positions
    // after the load would succeed with an empty table too, but store nothing.
    db.exec("INSERT INTO positions (position) VALUES ('П1')");

    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    EXPECT_TRUE(outcome.upToDate) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.applied.contains(schemaupgrade::databaseOwnerStep().description));
    EXPECT_TRUE(outcome.applied.contains(schemaupgrade::foreignSchemasStep().description));
    // The load's session stores at once.
    EXPECT_TRUE(sql::exec(conn, QStringLiteral("INSERT INTO positions_files (position_id, content) SELECT position_id, "
                                               "'\\x01' FROM positions"))
                    .commandOk())
        << sql::connectionError(conn).toStdString();
    PQfinish(conn);

    EXPECT_EQ(databaseOwner(db), s.user);
    EXPECT_EQ(db.scalar("select count(*) from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                        "where d.datname = current_database()"),
              "0");
    // Counts by owner and not by name, so a schema that was renamed but still belonged to the
    // owner would be caught.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pg_namespace where nspowner = (select oid from pg_roles "
                                       "where rolname = %1)")
                            .arg(sql::literal(db.conn(), owner.name))),
              "0");
    EXPECT_EQ(asAdministrator(db.name(), QStringLiteral("select count(*) from audit_log; insert into devices (name) "
                                                        "values ('x')")),
              QString());
    EXPECT_EQ(superuserOf(db, owner.name), "f");
    // No step is left over: the takeover and the rest of the upgrade were finished by a single
    // load.
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    // The owner keeps the project.
    EXPECT_EQ(psql(db.name(), owner.name, owner.password, QStringLiteral("INSERT INTO public.devices (name) VALUES ('y')")),
              QString());
}

// A grant to PUBLIC of the database or of a table, made by the owner through
// his grant option, opens the project to every login role of the server
// until the next load by the administrator (or the owner), which takes it
// back; the users given rights keep them.
TEST(ProjectOwner, GrantsToPublicAreTakenBackAtTheLoad)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    TestDatabase db;
    AdminMadeRole owner("velka_pub_owner"), colleague("velka_pub_colleague");
    TestRole stranger("velka_pub_stranger");
    ASSERT_TRUE(owner.ok && colleague.ok);
    const QString dbName = TestRole::quote(db.name());
    // A new database gives PUBLIC both rights by default. Without this line the owner's GRANT
    // CONNECT below would change nothing, and the stranger could connect anyway.
    db.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(dbName));
    owner.makeOwner(db);
    colleague.grantAll(db);
    db.exec("INSERT INTO positions (position) VALUES ('П1');"
            "INSERT INTO positions_files (position_id, content) SELECT position_id, '\\x0102' FROM positions");
    ASSERT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC; GRANT SELECT ON positions_files TO PUBLIC; "
                                  "GRANT SELECT, INSERT ON positions TO PUBLIC")
                       .arg(dbName)),
              QString());
    // The stranger was never given a right by name, so reading the content works through PUBLIC
    // alone, for the connection as well as for the table.
    EXPECT_EQ(psql(db.name(), stranger.name, "secret", QStringLiteral("SELECT content FROM positions_files")), QString());
    const RowsRead<QVector<ServerAdmin::Database>> databases3 = owner.admin.databases();
    ASSERT_TRUE(databases3) << databases3.why().toStdString();
    for (const ServerAdmin::Database& listed : *databases3)
        if (listed.name == db.name())
            EXPECT_EQ(listed.reach, QStringLiteral("все пользователи сервера (PUBLIC)"));

    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    PQfinish(conn);
    EXPECT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
    EXPECT_TRUE(outcome.applied.contains(schemaupgrade::publicGrantsStep().description));
    EXPECT_TRUE(psql(db.name(), stranger.name, "secret", QStringLiteral("SELECT 1")).contains("permission denied"));
    // The name public stands here for PUBLIC, not for a role. The two answers are joined with OR,
    // so "f" requires both rights to be gone.
    EXPECT_EQ(db.scalar("SELECT has_table_privilege('public', 'public.positions_files', 'SELECT') OR "
                        "has_table_privilege('public', 'public.positions', 'INSERT')"),
              "f");
    EXPECT_EQ(psql(db.name(), colleague.name, colleague.password, QStringLiteral("SELECT content FROM positions_files")),
              QString());
    const RowsRead<QVector<ServerAdmin::Database>> databases4 = owner.admin.databases();
    ASSERT_TRUE(databases4) << databases4.why().toStdString();
    // With PUBLIC gone, reach lists users by name again. It is compared as a set, so "a, b" and
    // "b, a" are equally good.
    for (const ServerAdmin::Database& listed : *databases4)
        if (listed.name == db.name())
            EXPECT_EQ(listed.reach.split(QStringLiteral(", ")).toSet(),
                      (QSet<QString>{owner.name, colleague.name}));

    // The owner's own load takes back what he granted again.
    ASSERT_EQ(psql(db.name(), owner.name, owner.password,
                   QStringLiteral("GRANT SELECT ON positions_files TO PUBLIC")),
              QString());
    // Logs in as the owner, without the administrator: he made this grant himself, so PostgreSQL
    // lets him revoke it.
    PGconn* ownerConn = owner.login(db);
    const schemaupgrade::Outcome again = schemaupgrade::upgrade(ownerConn);
    PQfinish(ownerConn);
    EXPECT_TRUE(again.upToDate) << again.error.toStdString();
    EXPECT_EQ(db.scalar("SELECT has_table_privilege('public', 'public.positions_files', 'SELECT')"), "f");
}
