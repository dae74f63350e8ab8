/*
 * Runs role deletion, database deletion and backup against a live PostgreSQL server and judges
 * each by separate catalogue queries as the administrator. The helpers return query rows as
 * '|'-joined strings, so a state read before an action can be compared whole with the one after
 * it, or fed back into a later query by lostOf and goneOf. A Scene owns the two test databases,
 * the roles and the administrator's connection, and drops what a test made besides. Ownership,
 * grants and row counts have to be read before dropRole, because once the role is gone the
 * catalogue no longer says what was his.
 */
#include "AdminTestSupport.h"

#include "core/AdminCommands.h"
#include "core/DatabaseBackup.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "projects/ProjectCreation.h"
#include "support/OutsideProgramWait.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

// The administrator's destructive doors against each kind of role, read from
// the catalogue before and after: deleting a user hands over every table with
// its rows, drops only what the question named, regrants what others held by
// the deleted user's grants and ends his sessions, or changes nothing at all;
// deleting a database names its tables and who keeps it open; a backup names
// no role and restores after any of them was deleted.

namespace {

// All rows of a query as the administrator in a database, each as its
// columns joined by '|'; names print with their schemas.
QStringList adminRows(const QString& database, const QString& query)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* conn = psqlAs(database, s.user, s.password);
    // With only pg_catalog on the path a regclass prints as public.devices rather than devices,
    // which keeps equal names in two schemas apart. For the same reason a query passed here must
    // write the schema of any user table it reads.
    const sql::Result r = sql::exec(conn, "SET search_path = pg_catalog; " + query);
    QStringList out;
    // A failed query skips the loop, so the caller gets an empty list. The expectation below marks
    // the test failed but does not stop it.
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
        QStringList columns;
        for (int j = 0; j < r.columns(); ++j)
            columns << r.text(i, j);
        // Callers split these strings on '|' again, so a column before the last must not contain
        // that character.
        out << columns.join('|');
    }
    EXPECT_TRUE(r.tuplesOk()) << r.error().toStdString();
    PQfinish(conn);
    return out;
}

// Makes an SQL string literal by doubling inner quotes: a'b becomes 'a''b'. The text is taken by
// value because replace() edits it in place. Backslashes pass unchanged, which fits the server's
// default standard_conforming_strings.
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace('\'', QLatin1String("''")) + QLatin1Char('\'');
}

// An SQL expression for the exact row count of the relation c, so the query around it must alias
// pg_class as c. Plain SQL cannot take a table name from a column; query_to_xml runs a query text
// built for each catalogue row, and xpath picks the number out of its result. For three rows the
// XML is a row element holding n = 3, and the expression yields '3'.
const char* const kRows = "(xpath('/row/n/text()', query_to_xml(format('select count(*) as n from %s', c.oid::regclass), "
                          "false, true, '')))[1]::text";

// Every table outside the system's schemas with its rows: "schema.name|rows".
QStringList tablesWithRows(const QString& database)
{
    // The kinds are ordinary tables, partitioned tables and materialized views; plain views,
    // sequences and indexes hold no rows of their own to lose and are left out. The order makes
    // two readings comparable as lists.
    return adminRows(database, QStringLiteral("select c.oid::regclass::text, %1 from pg_class c join pg_namespace n on n.oid = "
                                              "c.relnamespace where c.relkind in ('r', 'p', 'm') and n.nspname !~ '^pg_' and "
                                              "n.nspname <> 'information_schema' order by 1")
                                   .arg(QLatin1String(kRows)));
}

// What the role owns in the database: "classid|objid|objsubid|description".
QStringList ownedIn(const QString& database, const QString& role)
{
    // pg_shdepend records owners across the whole cluster, so dbid narrows the list to the current
    // database. The database itself is a shared object recorded under dbid 0 and does not appear
    // here. An unknown role gives an empty list, not an error.
    return adminRows(database, QStringLiteral("select classid, objid, objsubid, pg_describe_object(classid, objid, objsubid) "
                                              "from pg_shdepend where deptype = 'o' and dbid = (select oid from pg_database "
                                              "where datname = current_database()) and refobjid = (select oid from pg_roles "
                                              "where rolname = %1) order by 4")
                                   .arg(literal(role)));
}

// The rights others hold in the database by the role's grants:
// "grantee|privilege|table" (no table: the database).
QStringList grantedBy(const QString& database, const QString& role)
{
    // aclexplode turns each access list into one row per right, with its grantor. Grantee 0 is
    // PUBLIC and is left out, as are the role's rights to himself. An object whose access list is
    // null has had no explicit grant and adds no rows. Only relations, sequences included, and the
    // database are covered, not schemas or functions.
    return adminRows(database, QStringLiteral("select pg_get_userbyid(a.grantee), a.privilege_type, o.name from (select "
                                              "c.oid::regclass::text as name, c.relacl as acl from pg_class c union all "
                                              "select '', d.datacl from pg_database d where d.datname = current_database()) o, "
                                              "aclexplode(o.acl) a, pg_roles r where r.rolname = %1 and a.grantor = r.oid "
                                              "and a.grantee not in (0, r.oid) order by 1, 2, 3")
                                   .arg(literal(role)));
}

// Of the rights ("grantee|privilege|table", no table: the database), those
// the grantee no longer holds.
QStringList lostOf(const QString& database, const QStringList& grants)
{
    // VALUES needs at least one row, so an empty list is answered without a query.
    if (grants.isEmpty())
        return {};
    QStringList values;
    for (const QString& grant : grants) {
        // A right on the database ends in an empty field: "w|CONNECT|" splits into w, CONNECT and
        // an empty string, so p[2] exists for it too.
        const QStringList p = grant.split('|');
        values << QStringLiteral("(%1, %2, %3)").arg(literal(p[0]), literal(p[1]), literal(p[2]));
    }
    // Asks whether the right is effective now, whoever its grantor is, so a right granted again by
    // the administrator counts as kept; so does one held through PUBLIC or a membership. The order
    // of the CASE matters: an empty name must be caught before the cast to regclass, which would
    // fail on it, and sequences need their own function because has_table_privilege rejects USAGE.
    return adminRows(database, QStringLiteral("select g || '|' || p || '|' || t from (values %1) v(g, p, t) where not case "
                                              "when t = '' then has_database_privilege(g, current_database(), p) when "
                                              "(select relkind from pg_class where oid = t::regclass) = 'S' then "
                                              "has_sequence_privilege(g, t, p) else has_table_privilege(g, t, p) end")
                                   .arg(values.join(", ")));
}

// Of the objects ("classid|objid|objsubid|description"), those that are gone.
QStringList goneOf(const QString& database, const QStringList& objects)
{
    // As in lostOf, an empty VALUES list would be a syntax error.
    if (objects.isEmpty())
        return {};
    QStringList values;
    for (const QString& object : objects) {
        const QStringList id = object.split('|');
        // The first three fields are numbers from the catalogue and go in bare; the description
        // can hold quotes and needs literal().
        values << QStringLiteral("(%1::oid, %2::oid, %3, %4)").arg(id[0], id[1], id[2], literal(id[3]));
    }
    // The lookup is by object id, so an object that only changed its owner or name still counts as
    // present. What comes back is the description saved before the deletion, since a dropped
    // object can no longer be described.
    return adminRows(database, QStringLiteral("select d from (values %1) v(c, o, s, d) where pg_describe_object(c, o, s) "
                                              "is null").arg(values.join(", ")));
}

// One kind of role in two project databases (and any other it made), with
// whatever else the kind brings.
struct Scene
{
    // A failed connection is reported but does not stop the test. The body runs after all members
    // are built, so s is already filled although it is declared further down.
    Scene() { EXPECT_TRUE(admin.connect({s.host, s.port, s.user, s.password, sql::connectionSecurity()}, nullptr)); }
    // The body runs before the members are destroyed, so the session is closed and the extra
    // databases are dropped while the roles that may own them still exist. FORCE ends sessions
    // still open in those databases.
    ~Scene()
    {
        if (live)
            PQfinish(live);
        for (const QString& database : made)
            TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(TestRole::quote(database)));
    }
    // The returned reference stays good when further roles are added: the vector may move its
    // pointers, but the roles themselves stay where they are. The kinds below rely on this when
    // they keep references in afterwards.
    AdminMadeRole& role(const QString& base)
    {
        roles.push_back(std::make_unique<AdminMadeRole>(base));
        return *roles.back();
    }
    // Statements as the role, as psql sends them; empty when they ran.
    static QString as(const AdminMadeRole& who, const QString& database, const QString& statements)
    {
        return psql(database, who.name, who.password, statements);
    }
    // Built anew at each call, so a database added to made during preparation is included in every
    // later loop.
    QStringList databases() const { return QStringList({a.name(), b.name()}) + made; }

    const TestDatabase::Server s = TestDatabase::server();
    TestDatabase a, b;
    QStringList made;  // databases the scene made besides, dropped at its end
    ServerAdmin admin;
    std::vector<std::unique_ptr<AdminMadeRole>> roles;
    QString deleted;         // the role deleted
    PGconn* live = nullptr;  // a session of his that is to end
    std::function<void(Scene&)> afterwards;  // what the kind checks besides
};

// A project database a second administrator made as the project wizard
// makes one: his database, his schema public, his tables.
void madeBy(Scene& x, const AdminMadeRole& creator)
{
    // Everything below logs in as the creator, not as the test's administrator, so the database
    // and its objects belong to him.
    const projectCreation::ServerLogin login{x.s.host, x.s.port, creator.name, creator.password};
    // The process id keeps test programs running at the same time apart. Within one process the
    // name is fixed, so only one Scene at a time can hold such a database.
    const QString database = QStringLiteral("velka_dd_made_%1").arg(QCoreApplication::applicationPid());
    // Listed before it is created, so the Scene drops it even if a step below fails. A failing
    // ASSERT here returns from madeBy only; the caller carries on.
    x.made << database;
    QString error;
    ASSERT_TRUE(projectCreation::createDatabase(login, database, &error)) << error.toStdString();
    ASSERT_TRUE(projectCreation::runSchemaScript(login, database, QStringLiteral(VELKA_SOURCE_DIR "/resources/database.sql"),
                                                 &error))
        << error.toStdString();
}

} // namespace

// Each kind of role deleted through "Удалить выбранного пользователя" as
// the dialog does it: the question first, then the deletion it asked.
TEST(DestructiveDoors, DeletingAnyKindOfUserLosesNothingTheQuestionDidNotName)
{
    VELKA_REQUIRE_DB();
    // Each prepare builds its situation in a fresh Scene and must set deleted. It may also set
    // live, for a session that has to end, and afterwards, for checks that fit only its kind.
    const struct
    {
        const char* kind;
        std::function<void(Scene&)> prepare;
    } kinds[] = {
        {"второй администратор, создавший БД проекта, и пишущий в ней",
         [](Scene& x) {
             AdminMadeRole& second = x.role("velka_dd_admin2");
             TestDatabase::execMaintenance(QStringLiteral("ALTER ROLE %1 SUPERUSER").arg(TestRole::quote(second.name)));
             madeBy(x, second);
             const QString made = x.made.value(0);
             AdminMadeRole& writer = x.role("velka_dd_w2");
             QString error;
             QStringList notes;
             // Granted over the second administrator's own connection to a database he owns, so
             // these rights hang on a role that is about to disappear.
             EXPECT_TRUE(second.admin.grantAll(made, writer.name, &notes, &error)) << error.toStdString();
             EXPECT_EQ(Scene::as(writer, made, "INSERT INTO devices (name) VALUES ('Нивелир')"), QString());
             x.deleted = second.name;
             // made is copied, while writer is a reference into the Scene's roles, which live
             // until the Scene ends. y is the same Scene as x.
             x.afterwards = [made, &writer](Scene& y) {
                 EXPECT_EQ(Scene::as(writer, made, "INSERT INTO devices (name) VALUES ('Тахеометр')"), QString());
                 // "t|0" reads as: the database belongs to the administrator running this query,
                 // and no relation in public has another owner.
                 EXPECT_EQ(adminRows(made, "select pg_get_userbyid(datdba) = current_user, (select count(*) from "
                                           "pg_class where relnamespace = 'public'::regnamespace and relowner <> "
                                           "(select oid from pg_roles where rolname = current_user)) from pg_database "
                                           "where datname = current_database()"),
                           QStringList({"t|0"}));
                 (void)y;
             };
         }},
        {"владелец проекта, давший права читающему и пишущему",
         [](Scene& x) {
             AdminMadeRole& owner = x.role("velka_dd_owner");
             AdminMadeRole& reader = x.role("velka_dd_reader");
             AdminMadeRole& writer = x.role("velka_dd_writer");
             owner.makeOwner(x.a);
             // Run as the owner, so that he is the recorded grantor grantedBy looks for. USAGE on
             // the sequences also brings lostOf to its sequence branch.
             EXPECT_EQ(Scene::as(owner, x.a.name(),
                                 QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2, %3; GRANT SELECT ON ALL TABLES IN "
                                                "SCHEMA public TO %2; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES "
                                                "IN SCHEMA public TO %3; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %3")
                                     .arg(TestRole::quote(x.a.name()), TestRole::quote(reader.name),
                                          TestRole::quote(writer.name))),
                       QString());
             x.deleted = owner.name;
             x.afterwards = [&reader, &writer](Scene& y) {
                 EXPECT_EQ(Scene::as(reader, y.a.name(), "SELECT count(*) FROM devices"), QString());
                 EXPECT_EQ(Scene::as(writer, y.a.name(), "INSERT INTO devices (name) VALUES ('Нивелир')"), QString());
             };
         }},
        {"пишущий с таблицами и функцией в двух БД, на его таблицу смотрит представление администратора",
         [](Scene& x) {
             AdminMadeRole& writer = x.role("velka_dd_objects");
             writer.grantAll(x.a);
             writer.grantAll(x.b);
             const QString who = TestRole::quote(writer.name);
             // Owning the schema lets the writer create a table in it himself, and gives him an
             // owned object that is not a table.
             x.a.exec(QStringLiteral("CREATE SCHEMA wo_s AUTHORIZATION %1").arg(who));
             EXPECT_EQ(Scene::as(writer, x.a.name(), "CREATE TABLE wo_s.calc (v int); INSERT INTO wo_s.calc SELECT "
                                                     "generate_series(1, 3)"),
                       QString());
             // The view depends on the writer's table: dropping that table would either be refused
             // or, with CASCADE, take the view along. It can survive only if the table passes to
             // another owner.
             x.a.exec("CREATE VIEW public.admins_view AS SELECT v FROM wo_s.calc");
             // PostgreSQL changes or drops a role's objects only in the database it is connected
             // to, so a deletion that visited only a would be stopped by what he owns in b. The
             // function adds an object without rows.
             x.b.exec(QStringLiteral("CREATE TABLE public.wo_tab (v int); INSERT INTO public.wo_tab VALUES (1), (2); "
                                     "ALTER TABLE public.wo_tab OWNER TO %1; CREATE FUNCTION public.wo_f() RETURNS int "
                                     "LANGUAGE sql AS 'SELECT 1'; ALTER FUNCTION public.wo_f() OWNER TO %1")
                         .arg(who));
             x.deleted = writer.name;
             // The three rows are those generate_series(1, 3) put into wo_s.calc, read through the
             // administrator's view.
             x.afterwards = [](Scene& y) { EXPECT_EQ(y.a.scalar("select count(*) from public.admins_view"), "3"); };
         }},
        {"читающий",
         [](Scene& x) {
             AdminMadeRole& reader = x.role("velka_dd_plainreader");
             // The plain case: he owns nothing and has granted nothing, and only the rights he
             // received stand in the way of dropping him.
             x.a.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                          .arg(TestRole::quote(x.a.name()), TestRole::quote(reader.name)));
             x.deleted = reader.name;
         }},
        {"пишущий, удерживающий чертеж в открытом сеансе",
         [](Scene& x) {
             AdminMadeRole& holder = x.role("velka_dd_holder");
             holder.grantAll(x.a);
             const QString position = insertPosition(x.a, QStringLiteral("Позиция"));
             x.live = sql::connect(x.s.host, x.s.port, x.a.name(), holder.name, holder.password);
             ASSERT_EQ(PQstatus(x.live), CONNECTION_OK);
             // No transaction is opened, so the row is committed at once and the session then sits
             // idle, holding the drawing by that row.
             ASSERT_TRUE(sql::exec(x.live, QStringLiteral("INSERT INTO position_drawing_holds (position_id) VALUES (%1)")
                                               .arg(position))
                             .commandOk());
             x.deleted = holder.name;
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        // A new Scene for each kind: its databases and roles go at the end of the pass, so one
        // kind leaves nothing for the next and the fixed name in madeBy can be used again.
        Scene x;
        kind.prepare(x);
        // A failed ASSERT inside prepare leaves only the lambda. The kind with a session sets
        // deleted last, so its failure shows up here as an empty name.
        ASSERT_FALSE(x.deleted.isEmpty());
        QMap<QString, QStringList> tables, owned, grants;
        for (const QString& database : x.databases()) {
            tables[database] = tablesWithRows(database);
            owned[database] = ownedIn(database, x.deleted);
            grants[database] = grantedBy(database, x.deleted);
        }

        // The same object supplies the question's text and is passed to dropRole below, so what is
        // carried out is what was asked.
        const ServerAdmin::RoleDeletion asked = x.admin.roleDeletion(x.deleted);
        const QString question = asked.lines().join('\n');
        // The searched text ends in a space on purpose. For wo_s.calc the query gives "wo_s.calc —
        // 3", and with the space after it a question saying 30 would not pass for 3.
        for (const QString& database : x.databases()) {
            // Every table of his is named with its rows.
            for (const QString& table : adminRows(database, QStringLiteral("select c.oid::regclass::text || ' — ' || %1 from "
                                                                           "pg_class c where c.relkind in ('r', 'p', 'm') and "
                                                                           "c.relowner = (select oid from pg_roles where "
                                                                           "rolname = %2) order by 1")
                                                                .arg(QLatin1String(kRows), literal(x.deleted))))
                EXPECT_TRUE(question.contains(QStringLiteral("БД %1: таблица %2 ").arg(database, table)))
                    << table.toStdString() << "\n" << question.toStdString();
            // So is everyone whose rights he gave.
            for (const QString& grant : grants[database])
                EXPECT_TRUE(question.contains(grant.section('|', 0, 0))) << grant.toStdString() << "\n" << question.toStdString();
        }
        // With a session open, the question must also say that sessions will be ended and name the
        // position he holds.
        if (x.live) {
            EXPECT_TRUE(question.contains("Сеансы пользователя будут завершены") && question.contains(": позиция "))
                << question.toStdString();
        }

        QStringList notes;
        QString error;
        // Stops on failure, because the checks below make sense only once the role is gone.
        ASSERT_TRUE(x.admin.dropRole(asked, &notes, &error)) << error.toStdString() << "\n" << question.toStdString();
        // Roles belong to the whole server, so asking in one database is enough.
        EXPECT_EQ(adminRows(x.a.name(), QStringLiteral("select count(*) from pg_roles where rolname = %1").arg(literal(x.deleted))),
                  QStringList({"0"}));
        // Whole strings are compared: a list with "public.devices|1" must come back the same, so a
        // missing table, a changed schema and a lost row all show. Objects other than tables may
        // disappear, but only if the question named them.
        for (const QString& database : x.databases()) {
            // No table and no row is lost.
            EXPECT_EQ(tablesWithRows(database), tables[database]) << database.toStdString();
            // What is gone was named in the question.
            for (const QString& gone : goneOf(database, owned[database]))
                EXPECT_TRUE(question.contains(QStringLiteral("БД %1: %2").arg(database, gone)))
                    << gone.toStdString() << "\n" << question.toStdString();
            // The rights others held by his grants stay, the administrator's now.
            EXPECT_EQ(lostOf(database, grants[database]), QStringList()) << database.toStdString();
        }
        if (x.live) {
            // His session has ended: its program hears that the connection is lost.
            EXPECT_FALSE(sql::exec(x.live, "SELECT 1").ok());
            // Checked after the statement above because libpq notices a closed connection only
            // when it next uses it; until then the status would still read CONNECTION_OK.
            EXPECT_NE(PQstatus(x.live), CONNECTION_OK);
        }
        // Runs while the remaining roles still exist, so they can log in and show that their
        // rights work in practice.
        if (x.afterwards)
            x.afterwards(x);
    }
}

// A deletion one database refuses changes nothing in any: the writer's
// table in the other database stays his, he still logs in, and the
// administrator reads why, the server's details included.
TEST(DestructiveDoors, ARefusedDeletionChangesNothingAnywhereAndSaysWhy)
{
    VELKA_REQUIRE_DB();
    Scene x;
    AdminMadeRole& writer = x.role("velka_dd_refused");
    writer.grantAll(x.a);
    writer.grantAll(x.b);
    const QString who = TestRole::quote(writer.name);
    // The view uses the writer's function, so the server refuses to drop the function without
    // CASCADE. This is what makes the deletion fail in a.
    x.a.exec(QStringLiteral("CREATE FUNCTION public.wr_calc() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
                            "ALTER FUNCTION public.wr_calc() OWNER TO %1; CREATE VIEW public.uses_it AS SELECT public.wr_calc()")
                 .arg(who));
    // Nothing in b stands in the way, so b shows whether a refusal in a still leaves work done
    // elsewhere.
    x.b.exec(QStringLiteral("CREATE TABLE public.wr_tab (v int); INSERT INTO public.wr_tab VALUES (7); "
                            "ALTER TABLE public.wr_tab OWNER TO %1")
                 .arg(who));
    const QStringList ownedA = ownedIn(x.a.name(), writer.name), ownedB = ownedIn(x.b.name(), writer.name);
    // Lists every grantee on devices, the writer among them, so that rights taken away before the
    // refusal would show in the comparison below.
    const char* rights = "select a.grantee::regrole::text, a.privilege_type from pg_class c, aclexplode(c.relacl) a "
                         "where c.oid = 'public.devices'::regclass order by 1, 2";
    const QStringList grantsA = adminRows(x.a.name(), rights);
    QStringList notes;
    QString error;
    EXPECT_FALSE(x.admin.dropRole(x.admin.roleDeletion(writer.name), &notes, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Пользователь %1 не удален, ничего не изменено:\nБД %2: ")
                                     .arg(writer.name, x.a.name())))
        << error.toStdString();
    // The name of the view can come only from the server's explanation of what depends on the
    // function.
    EXPECT_TRUE(error.contains("uses_it")) << error.toStdString();
    EXPECT_EQ(ownedIn(x.a.name(), writer.name), ownedA);
    EXPECT_EQ(ownedIn(x.b.name(), writer.name), ownedB);
    EXPECT_EQ(adminRows(x.a.name(), rights), grantsA);
    // An empty answer means the statement ran: his login, his password and his access to the table
    // all still work. The value itself is not compared.
    EXPECT_EQ(psql(x.b.name(), writer.name, writer.password, "SELECT v FROM public.wr_tab"), QString());
}

// "Удалить выбранную БД": the question's tables and rows are the catalogue's,
// and a database a writer keeps open is not dropped; the refusal names him.
TEST(DestructiveDoors, ADatabaseIsDeletedOnlyAsNamedAndNotUnderAnOpenSession)
{
    VELKA_REQUIRE_DB();
    Scene x;
    AdminMadeRole& holder = x.role("velka_dd_dbholder");
    holder.grantAll(x.a);
    const QString position = insertPosition(x.a, QStringLiteral("Позиция"));
    // Taken before the session below opens, while the tables hold just the rows prepared so far.
    const QStringList listed = x.admin.tablesOf(x.a.name());
    QStringList expected;
    for (const QString& row : tablesWithRows(x.a.name())) {
        const qint64 n = row.section('|', 1).toLongLong();
        // Russian picks the noun by the last digit, except for 11 to 14. So 1 and 21 take
        // "строка", 2 and 22 take "строки", and 5, 11 and 112 take "строк": for 112 the last digit
        // is 2, but 112 % 100 is 12, which fails both bounds.
        const QString word = n % 10 == 1 && n % 100 != 11 ? "строка"
                             : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14) ? "строки" : "строк";
        expected << QStringLiteral("%1 — %2 %3").arg(row.section('|', 0, 0)).arg(n).arg(word);
    }
    // Both lists are sorted because only the content is checked here, not the order in which
    // tablesOf gives it.
    QStringList sorted = listed;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);

    PGconn* live = sql::connect(x.s.host, x.s.port, x.a.name(), holder.name, holder.password);
    ASSERT_EQ(PQstatus(live), CONNECTION_OK);
    ASSERT_TRUE(sql::exec(live, QStringLiteral("INSERT INTO position_drawing_holds (position_id) VALUES (%1)").arg(position))
                    .commandOk());
    QString error;
    // The session must still be open at this point, as it is the reason for the refusal.
    EXPECT_FALSE(x.admin.dropDatabase(x.a.name(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("БД %1 не удалена: к ней подключены\n").arg(x.a.name())));
    EXPECT_TRUE(error.contains(QStringLiteral("\n  пользователь %1, программа «%2»").arg(holder.name, sql::applicationName())))
        << error.toStdString();
    // The position inserted above is still there, so the refusal came before anything was lost.
    EXPECT_EQ(x.a.scalar("select count(*) from positions"), "1");
    // This connection is a local one, not x.live, so the Scene's destructor would not close it.
    PQfinish(live);
}

// A deletion the server refuses is said in the system's words: a database
// another administrator deleted meanwhile, one the dialog's user does not own,
// and one the server refuses for a reason not known here (a template), whose
// message comes as details.
TEST(DestructiveDoors, ARefusedDatabaseDeletionIsSaidInTheSystemsWords)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    TestRole creator("velka_dd_creator");
    // CREATEDB lets the role create databases but gives no right to drop one that belongs to
    // somebody else.
    TestDatabase::execMaintenance(QStringLiteral("ALTER ROLE %1 CREATEDB").arg(creator.quoted()));
    ServerAdmin administrator, notOwner;
    ASSERT_TRUE(administrator.connect({s.host, s.port, s.user, s.password, sql::connectionSecurity()}, nullptr));
    ASSERT_TRUE(notOwner.connect({s.host, s.port, creator.name, QStringLiteral("secret"), sql::connectionSecurity()}, nullptr));
    // Without before, nothing is done to the database first. Without details the whole message
    // must equal said; with them said is only its beginning, since the server's own text follows.
    const struct
    {
        const char* tag;
        const char* before;  // what happens to the database before the deletion (%1 its name)
        bool asAdministrator;
        const char* said;
        const char* details;
    } cases[] = {
        {"gone", "DROP DATABASE %1", true, "ее уже нет на сервере (ее удалили в другом сеансе).", nullptr},
        {"not owner", nullptr, false, "удалить ее может только ее владелец или администратор сервера.", nullptr},
        {"template", "ALTER DATABASE %1 IS_TEMPLATE true", true, "сервер отказал.\nПодробности (сообщение сервера): ",
         "cannot drop a template database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString name = QStringLiteral("velka_dd_refused_%1").arg(QCoreApplication::applicationPid());
        const QString quoted = TestRole::quote(name);
        // template0 accepts no connections, so copying it cannot fail because someone is connected
        // to the template, as can happen with template1.
        ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(quoted)));
        if (c.before)
            ASSERT_TRUE(TestDatabase::execMaintenance(QString::fromUtf8(c.before).arg(quoted)));
        QString error;
        EXPECT_FALSE((c.asAdministrator ? administrator : notOwner).dropDatabase(name, &error));
        const QString said = QStringLiteral("БД %1 не удалена: ").arg(name) + QString::fromUtf8(c.said);
        if (c.details) {
            EXPECT_TRUE(error.startsWith(said)) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(c.details))) << error.toStdString();
        } else {
            EXPECT_EQ(error, said);
        }
        // The template mark has to be cleared first, or the DROP would be refused as in the tested
        // case. Both results are ignored, because in the "gone" case the database no longer
        // exists. The next case uses the same name again.
        TestDatabase::execMaintenance(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(quoted));
        TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted));
    }
}

// The owner's backup names no role, and restores as the manual says after
// each kind of user was deleted: only administrators connect to the copy
// until rights are given. A reader is told he may not back up.
TEST(DestructiveDoors, ABackupNamesNoRoleAndRestoresAfterEveryUserIsDeleted)
{
    VELKA_REQUIRE_DB();
    Scene x;
    AdminMadeRole& owner = x.role("velka_dd_bkowner");
    AdminMadeRole& writer = x.role("velka_dd_bkwriter");
    AdminMadeRole& reader = x.role("velka_dd_bkreader");
    owner.makeOwner(x.a);
    writer.grantAll(x.a);
    EXPECT_EQ(Scene::as(owner, x.a.name(),
                   QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                       .arg(TestRole::quote(x.a.name()), TestRole::quote(reader.name))),
              QString());
    EXPECT_EQ(Scene::as(writer, x.a.name(), "INSERT INTO devices (name) VALUES ('Нивелир')"), QString());

    // The reader: refused in words, before any file is asked.
    {
        ContextOnDatabase context(x.a, reader.name, reader.password);
        ASSERT_TRUE(context.connected);
        // Cleared so that the empty list checked below speaks for this command alone.
        HostFileAnswers::instance().clearRequests();
        QVector<SeenBox> boxes;
        // Arranged before the command runs, because the box opens during cmdDbBackup.
        answerBox(&boxes);
        cmdDbBackup();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Резервную копию базы данных '%1' может сделать только")
                                                 .arg(x.a.name())))
            << boxes[0].text.toStdString();
        // GRANT SELECT ON ALL TABLES does not cover sequences, and pg_dump must read those too, so
        // the sequence is what the reader lacks.
        EXPECT_TRUE(boxes[0].text.contains("audit_log_audit_id_seq")) << boxes[0].text.toStdString();
        EXPECT_TRUE(HostFileAnswers::instance().requests().empty());
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("копия.sql");
    QString unread;
    const QByteArray trailer = backupTrailer(x.a.conn(), &unread);
    ASSERT_EQ(unread, QString());
    // The dump runs under the owner's login, not the administrator's, so it shows that an owner's
    // rights are enough.
    const PgDumpResult dumped = dumpDatabase("pg_dump", {x.s.host, x.s.port, owner.name, owner.password, x.a.name(), {}, {}}, file,
                                             nullptr, trailer);
    ASSERT_EQ(dumped.status, PgDumpStatus::Succeeded) << dumped.errorOutput.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(f.readAll());
    // No line gives, takes or hands anything to a role (PUBLIC is no role).
    const QRegularExpression namesARole(QStringLiteral("^(GRANT|REVOKE) .*(TO|FROM) (?!PUBLIC;)|OWNER TO|SET SESSION AUTHORIZATION|"
                                                       "SET ROLE"),
                                        QRegularExpression::MultilineOption);
    // A line such as "GRANT SELECT ON TABLE t TO w;" matches, while "REVOKE ALL ON SCHEMA s FROM
    // PUBLIC;" does not, because of the lookahead. The multiline option lets ^ match at every line
    // start; the other alternatives match anywhere in a line. On failure 200 characters from the
    // first hit are printed.
    EXPECT_FALSE(dump.contains(namesARole)) << dump.mid(dump.indexOf(namesARole), 200).toStdString();
    // A role's name may still occur as data in the rows of audit_log. Such a row restores without
    // the role existing.
    for (const QString& role : {owner.name, writer.name, reader.name})
        for (const QString& line : dump.split('\n'))
            if (line.contains(role)) {
                EXPECT_TRUE(line.startsWith("INSERT INTO public.audit_log")) << line.toStdString();
            }

    int restores = 0;
    // The one file made above is restored after each deletion, so the last pass runs with all
    // three roles gone. The owner goes last, after the roles that had rights in his database.
    for (AdminMadeRole* gone : {&writer, &reader, &owner}) {
        QStringList notes;
        QString error;
        ASSERT_TRUE(x.admin.dropRole(x.admin.roleDeletion(gone->name), &notes, &error)) << error.toStdString();
        const QString fresh = QStringLiteral("%1_r%2").arg(x.a.name()).arg(++restores);
        ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(fresh)));
        QProcess psqlRun;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Passed through the environment so that psql does not stop to ask for a password.
        env.insert("PGPASSWORD", x.s.password);
        psqlRun.setProcessEnvironment(env);
        // Without ON_ERROR_STOP psql would go on after a failed statement and still exit with 0.
        // The -1 option puts the restore into one transaction, and -X keeps a personal psqlrc from
        // changing the run.
        psqlRun.start("psql", {"-X", "-q", "-h", x.s.host, "-p", x.s.port, "-U", x.s.user, "-v", "ON_ERROR_STOP=1", "-1",
                               "-d", fresh, "-f", file});
        ASSERT_TRUE(psqlRun.waitForFinished(kOutsideProgramMs));
        EXPECT_EQ(psqlRun.exitCode(), 0) << psqlRun.readAllStandardError().toStdString();
        // The last check on this connection joins three answers into "false00": PUBLIC may not
        // connect, the database's access list names no one but its owner, and relations in public
        // name no one but their owner and PUBLIC. A new database lets PUBLIC connect by default,
        // so the "false" has to come from the restored file.
        PGconn* restored = psqlAs(fresh, x.s.user, x.s.password);
        EXPECT_EQ(sql::exec(restored, "select count(*) from devices").text(0, 0), x.a.scalar("select count(*) from devices"));
        EXPECT_EQ(sql::exec(restored, "select count(*) from pg_class where relnamespace = 'public'::regnamespace and "
                                      "relkind = 'r'").text(0, 0),
                  x.a.scalar("select count(*) from pg_class where relnamespace = 'public'::regnamespace and relkind = 'r'"));
        // Nobody but the administrators connects, and no user holds a right.
        EXPECT_EQ(sql::exec(restored, "select has_database_privilege('public', current_database(), 'CONNECT')::text || "
                                      "(select count(*) from pg_database d, aclexplode(d.datacl) a where d.datname = "
                                      "current_database() and a.grantee <> d.datdba)::text || (select count(*) from "
                                      "pg_class c, aclexplode(c.relacl) a where c.relnamespace = 'public'::regnamespace "
                                      "and a.grantee not in (0, c.relowner))::text")
                      .text(0, 0),
                  "false00");
        PQfinish(restored);
        TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fresh));
    }
}
