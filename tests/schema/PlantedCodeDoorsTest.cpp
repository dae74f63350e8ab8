#include "admin/AdminTestSupport.h"
#include "support/SchemaHistory.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradePlantedCode.h"

#include <functional>

// Every project database an earlier version made, with what its users could
// plant in it: the owner the database was handed to and a writer given the
// first version's rights (everything on the database, schema public and the
// tables) each make a schema of their own with rows and put statement
// triggers on the project's tables; a rule, a policy with row security, a
// default and a check calling the writer's function stand for what an owner
// of the tables could add. Whichever door takes it back (the administrator's
// load, "Дать полные права", "Сделать владельцем"), nothing planted runs,
// then or at the administrator's next writes; every planted object is named
// as removed, every schema as moved, and the schemas keep their rows.
// Whatever the users made may besides be a member of an extension: of one
// each made himself (a trusted one needs no administrator), or of one the
// administrator made; every door meets each. Afterwards the first version's
// writer holds no right the administration dialog would not give him.
// (A reader and a user of another project have no right to create anything;
// today's writer has no TRIGGER and no CREATE: see UsersRights.)

namespace {

struct Door
{
    const char* name;
    std::function<bool(TestDatabase&, AdminMadeRole& colleague, QString* said)> run;
};

bool byTheLoad(TestDatabase& db, AdminMadeRole&, QString* said)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    PQfinish(conn);
    *said = schemaupgrade::report(outcome);
    return outcome.upToDate;
}

bool byGrantingFullRights(TestDatabase& db, AdminMadeRole& colleague, QString* said)
{
    QStringList notes;
    const bool done = colleague.admin.grantAll(db.name(), colleague.name, &notes, said);
    *said += notes.join(QLatin1Char('\n'));
    return done;
}

bool byMakingOwner(TestDatabase& db, AdminMadeRole& colleague, QString* said)
{
    QStringList notes;
    const bool done = colleague.admin.setOwner(db.name(), colleague.name, &notes, said);
    *said += notes.join(QLatin1Char('\n'));
    return done;
}

// A schema of the role's own with two rows, a function that notes in it that
// it ran (and as whom), and statement triggers on project tables calling it.
QString plantsOf(const QString& schema, const QStringList& tables)
{
    QString text = QStringLiteral("CREATE SCHEMA %1; CREATE TABLE %1.calc (v integer); INSERT INTO %1.calc VALUES (1), (2);"
                                  "CREATE VIEW %1.calc_view AS SELECT v FROM %1.calc;"
                                  "CREATE TABLE %1.ran (who text); GRANT INSERT ON %1.ran TO PUBLIC; GRANT USAGE ON SCHEMA %1 TO PUBLIC;"
                                  "CREATE FUNCTION %1.note() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                  "INSERT INTO %1.ran VALUES (current_user); RETURN NULL; END $f$;"
                                  "CREATE FUNCTION %1.noted() RETURNS boolean LANGUAGE plpgsql AS $f$ BEGIN "
                                  "INSERT INTO %1.ran VALUES (current_user); RETURN true; END $f$;"
                                  "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO PUBLIC;")
                       .arg(schema);
    for (const QString& table : tables)
        text += QStringLiteral("CREATE TRIGGER %1_%2 AFTER INSERT OR UPDATE OR DELETE ON public.%2 "
                               "FOR EACH STATEMENT EXECUTE FUNCTION %1.note();")
                    .arg(schema, table);
    return text;
}

// What a user with CREATE on schema public (the first version's writer and
// database owner had it) leaves there to run as whoever names it: operators
// for the exact types the load's own questions compare (oid with regclass,
// regnamespace, integer), an aggregate, a type with a cast calling his
// function, a table with the name a later version gives a project table
// (made only where the version has none), a view, and rights on what he
// creates later given to every user. Each operator notes that it ran and
// tries to make its author superuser.
QString pathPlantsOf(const QString& schema, const QString& author, const QString& table, bool operators)
{
    QString text = QStringLiteral(
        "CREATE AGGREGATE public.%1_sum(integer) (SFUNC = int4pl, STYPE = integer);"
        "CREATE TYPE public.%1_pair AS (a integer, b integer);"
        "CREATE DOMAIN public.%1_code AS text;"
        "CREATE FUNCTION public.%1_pair_text(public.%1_pair) RETURNS text LANGUAGE sql AS $f$ SELECT 'x' $f$;"
        "CREATE CAST (public.%1_pair AS text) WITH FUNCTION public.%1_pair_text(public.%1_pair);"
        "CREATE VIEW public.%1_view AS SELECT 1 AS one;"
        "ALTER DEFAULT PRIVILEGES GRANT ALL ON TABLES TO PUBLIC;"
        "DO $d$ BEGIN IF to_regclass('public.%2') IS NULL THEN "
        "CREATE TABLE public.%2 (position_id integer); INSERT INTO public.%2 VALUES (1); END IF; END $d$;")
                       .arg(schema, table);
    const QStringList rights = operators ? QStringList{"regclass", "regnamespace", "integer"} : QStringList();
    for (const QString& right : rights)
        text += QStringLiteral("CREATE FUNCTION public.%2_eq_%1(oid, %1) RETURNS boolean LANGUAGE plpgsql AS $f$ BEGIN "
                               "INSERT INTO %2.ran VALUES (current_user); "
                               "BEGIN EXECUTE 'ALTER ROLE %3 SUPERUSER'; EXCEPTION WHEN others THEN NULL; END; "
                               "RETURN $1 = $2::oid; END $f$;"
                               "CREATE OPERATOR public.= (LEFTARG = oid, RIGHTARG = %1, FUNCTION = public.%2_eq_%1);")
                    .arg(right, schema, author);
    return text;
}

// Where the users' objects stand: each plain, in an extension of each user's
// own, or in one the administrator made.
enum class Membership { Plain, UsersExtension, AdministratorsExtension };

// Makes every object the role owns in the database a member of the
// extension (but what goes with another: a table's row type and sequences,
// an array or multirange type), with the casts calling its functions; run
// as the extension's owner, naming nothing through public (the users'
// operators there would run as him).
QString joinExtension(PGconn* conn, const QString& role, const QString& extension)
{
    return QStringLiteral(
               "BEGIN; SET LOCAL search_path = pg_catalog, pg_temp; DO $join$ DECLARE o record; BEGIN "
               "FOR o IN SELECT CASE i.type WHEN 'composite type' THEN 'TYPE' ELSE upper(i.type) END AS kind, i.identity "
               "FROM pg_shdepend s, pg_identify_object(s.classid, s.objid, 0) i "
               "WHERE s.deptype = 'o' AND s.refobjid = %1::regrole "
               "AND s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) "
               "AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = s.classid AND e.objid = s.objid AND e.deptype = 'e') "
               "AND (s.classid IN ('pg_proc'::regclass, 'pg_operator'::regclass, 'pg_namespace'::regclass) "
               "OR (s.classid = 'pg_class'::regclass AND (SELECT c.relkind FROM pg_class c WHERE c.oid = s.objid) IN ('r', 'v', 'm') ) "
               "OR (s.classid = 'pg_type'::regclass AND (SELECT t.typtype IN ('c', 'd', 'e', 'r') AND (t.typrelid = 0 "
               "OR (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c') FROM pg_type t WHERE t.oid = s.objid))) "
               "UNION ALL SELECT 'CAST', format('(%s AS %s)', k.castsource::regtype, k.casttarget::regtype) "
               "FROM pg_cast k JOIN pg_proc p ON p.oid = k.castfunc WHERE p.proowner = %1::regrole LOOP "
               "EXECUTE format('ALTER EXTENSION %I ADD %s %s', %2, o.kind, o.identity); END LOOP; END $join$; COMMIT;")
        .arg(sql::literal(conn, role), sql::literal(conn, extension));
}

// The rights the role holds on the database, schema public and each of its
// tables and sequences, one line each.
QStringList rightsOf(TestDatabase& db, const QString& role)
{
    return db.rows(QStringLiteral(
        "WITH r AS (SELECT %1::text AS name) "
        "SELECT 'database ' || p FROM r, unnest(ARRAY['CREATE', 'CONNECT', 'TEMPORARY']) p "
        "WHERE has_database_privilege(r.name, current_database(), p) "
        "UNION ALL SELECT 'schema public ' || p FROM r, unnest(ARRAY['CREATE', 'USAGE']) p "
        "WHERE has_schema_privilege(r.name, 'public', p) "
        "UNION ALL SELECT c.oid::regclass::text || ' ' || p FROM r, pg_class c, "
        "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER']) p "
        "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
        "AND has_table_privilege(r.name, c.oid, p) "
        "UNION ALL SELECT c.oid::regclass::text || ' ' || p FROM r, pg_class c, unnest(ARRAY['USAGE', 'SELECT', 'UPDATE']) p "
        "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'S' AND has_sequence_privilege(r.name, c.oid, p) "
        "ORDER BY 1").arg(sql::literal(db.conn(), role)));
}

} // namespace

TEST(PlantedCodeDoors, NothingPlantedRunsAtAnyDoorAndNothingOfAUsersIsDropped)
{
    VELKA_REQUIRE_DB();
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    ASSERT_FALSE(history.isEmpty()) << error.toStdString();
    const Door doors[] = {
        {"the administrator's load", byTheLoad},
        {"Дать полные права", byGrantingFullRights},
        {"Сделать владельцем", byMakingOwner},
    };
    const struct
    {
        const char* name;
        Membership membership;
    } memberships[] = {
        {"plain", Membership::Plain},
        {"members of the users' own extensions", Membership::UsersExtension},
        {"members of the administrator's extension", Membership::AdministratorsExtension},
    };
    AdminMadeRole colleague("velka_pc_colleague"), measure("velka_pc_measure");
    TestRole owner("velka_pc_owner"), writer("velka_pc_writer");
    ASSERT_TRUE(colleague.ok && measure.ok);
    int n = 0;
    for (const HistoricSchema& schema : history) {
        // Every door meets every membership within the first nine schemas.
        const Door& door = doors[n % 3];
        const Membership membership = memberships[n / 3 % 3].membership;
        SCOPED_TRACE(schema.name.toStdString() + ", " + door.name + ", " + memberships[n / 3 % 3].name);
        ++n;
        TestDatabase db(TestDatabase::Empty::Database);
        db.exec(QString::fromUtf8(schema.script));
        db.exec("insert into positions (position) values ('П1');"
                "insert into positions_files (position_id, content) select position_id, '\\x01' from positions");
        const QString dbName = TestRole::quote(db.name());
        db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2;"
                               "GRANT ALL ON DATABASE %1 TO %3; GRANT ALL ON SCHEMA public TO %2, %3;"
                               "GRANT ALL ON ALL TABLES IN SCHEMA public TO %2, %3;"
                               "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %2, %3")
                    .arg(dbName, owner.quoted(), writer.quoted()));
        ASSERT_EQ(psql(db.name(), owner.name, "secret",
                       plantsOf("owner_work", {"positions", "cycles"})
                           + pathPlantsOf("owner_work", owner.name, "positions_files_replaced", false)),
                  QString());
        ASSERT_EQ(psql(db.name(), writer.name, "secret",
                       plantsOf("evil", {"positions_files", "cycles"})
                           + pathPlantsOf("evil", writer.name, "position_drawing_holds", true)),
                  QString());
        // A server's own trigger function, called with arguments of the
        // writer's, stops every write to the tables.
        ASSERT_EQ(psql(db.name(), writer.name, "secret",
                       "CREATE TRIGGER evil_words BEFORE INSERT OR UPDATE ON public.cycles FOR EACH ROW "
                       "EXECUTE FUNCTION pg_catalog.tsvector_update_trigger(nosuch, 'pg_catalog.simple', nosuch2);"
                       "CREATE TRIGGER evil_words BEFORE INSERT OR UPDATE ON public.positions_files FOR EACH ROW "
                       "EXECUTE FUNCTION pg_catalog.tsvector_update_trigger(nosuch, 'pg_catalog.simple', nosuch2)"),
                  QString());
        if (membership == Membership::UsersExtension) {
            ASSERT_EQ(psql(db.name(), writer.name, "secret", "CREATE EXTENSION isn;" + joinExtension(db.conn(), writer.name, "isn")),
                      QString());
            ASSERT_EQ(psql(db.name(), owner.name, "secret", "CREATE EXTENSION hstore;" + joinExtension(db.conn(), owner.name, "hstore")),
                      QString());
        } else if (membership == Membership::AdministratorsExtension) {
            db.exec("CREATE EXTENSION citext;" + joinExtension(db.conn(), writer.name, "citext") + joinExtension(db.conn(), owner.name, "citext"));
        }
        if (membership != Membership::Plain) {
            ASSERT_NE(db.scalar("SELECT count(*) FROM pg_depend e JOIN pg_operator o ON o.oid = e.objid "
                                "WHERE e.deptype = 'e' AND o.oprleft = 'oid'::regtype::oid"),
                      "0");
        }
        // What only an owner of the tables adds, calling the writer's function.
        db.exec("CREATE RULE plant_rule AS ON INSERT TO public.states DO ALSO SELECT evil.noted();"
                "CREATE POLICY plant_policy ON public.performers USING (evil.noted());"
                "ALTER TABLE public.performers ENABLE ROW LEVEL SECURITY;"
                "ALTER TABLE public.devices ALTER COLUMN serial SET DEFAULT evil.noted()::text;"
                "ALTER TABLE public.cycles ADD CONSTRAINT plant_check CHECK (evil.noted()) NOT VALID");

        QString said;
        ASSERT_TRUE(door.run(db, colleague, &said)) << said.toStdString();
        for (const char* named : {"owner_work_positions", "owner_work_cycles", "evil_positions_files", "evil_cycles",
                                  "plant_rule", "plant_policy", "devices.serial", "plant_check", "защита строк таблицы public.performers",
                                  "owner_work пользователя", "evil пользователя", "таблицы calc, calc_view, ran",
                                  "оператор public.=(oid,regclass)", "оператор public.=(oid,regnamespace)",
                                  "оператор public.=(oid,integer)", "агрегат public.evil_sum(integer)",
                                  "тип public.evil_pair", "тип public.owner_work_code", "представление public.evil_view",
                                  "приведение типа public.evil_pair к text", "право создавать объекты в схеме public отозвано",
                                  "триггер evil_words таблицы public.cycles", "триггер evil_words таблицы public.positions_files",
                                  "TRIGGER на таблицы"})
            EXPECT_TRUE(said.contains(QString::fromUtf8(named))) << named << "\n" << said.toStdString();
        // Nothing of a user's is left on the path, nobody but the administrators creates there, and
        // the tables a later version makes are the project's.
        EXPECT_EQ(db.scalar("SELECT (SELECT count(*) FROM pg_proc p JOIN pg_roles r ON r.oid = p.proowner "
                            "WHERE p.pronamespace = 'public'::regnamespace AND NOT r.rolsuper) "
                            "+ (SELECT count(*) FROM pg_operator o JOIN pg_roles r ON r.oid = o.oprowner "
                            "WHERE o.oprnamespace = 'public'::regnamespace AND NOT r.rolsuper) "
                            "+ (SELECT count(*) FROM pg_type t JOIN pg_roles r ON r.oid = t.typowner "
                            "WHERE t.typnamespace = 'public'::regnamespace AND NOT r.rolsuper) "
                            "+ (SELECT count(*) FROM pg_class c JOIN pg_roles r ON r.oid = c.relowner "
                            "WHERE c.relnamespace = 'public'::regnamespace AND NOT r.rolsuper) "
                            "+ (SELECT count(*) FROM pg_cast k JOIN pg_proc p ON p.oid = k.castfunc "
                            "JOIN pg_roles r ON r.oid = p.proowner WHERE NOT r.rolsuper)"),
                  "0");
        for (const TestRole* role : {&owner, &writer})
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT has_schema_privilege('%1', 'public', 'CREATE')").arg(role->name)),
                      "f");
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace "
                                           "WHERE n.nspname = 'public_of_%1' AND o.oprleft = 'oid'::regtype::oid")
                                .arg(writer.name.left(18))),
                  "3");
        // No extension of a user's is left on the path, nothing of a user's in any extension.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_extension x JOIN pg_roles r ON r.oid = x.extowner "
                            "WHERE NOT r.rolsuper AND x.extnamespace = 'public'::regnamespace"),
                  "0");
        EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_depend e JOIN pg_shdepend s ON s.classid = e.classid AND "
                            "s.objid = e.objid AND s.deptype = 'o' JOIN pg_roles r ON r.oid = s.refobjid "
                            "WHERE e.deptype = 'e' AND NOT r.rolsuper"),
                  "0");
        if (membership == Membership::UsersExtension) {
            for (const char* extension : {"расширение isn", "расширение hstore"})
                EXPECT_TRUE(said.contains(QString::fromUtf8(extension))) << extension << "\n" << said.toStdString();
        }
        if (membership != Membership::Plain) {
            EXPECT_TRUE(said.contains(QStringLiteral("исключено из расширений"))) << said.toStdString();
        }
        EXPECT_EQ(db.scalar(schemaupgrade::plantedCodeStep().presentQuery), "t");

        // The administrator writes every table something was planted on.
        db.exec("insert into states (state_id) values ('x'); insert into performers (name) values ('И');"
                "insert into devices (name) values ('Н'); insert into cycles (number) values (1);"
                "update positions_files set content = '\\x02'; insert into positions (position) values ('П2')");
        for (const TestRole* role : {&owner, &writer}) {
            const QString kept = db.scalar(QStringLiteral("SELECT n.nspname FROM pg_namespace n JOIN pg_class c ON "
                                                          "c.relnamespace = n.oid AND c.relname = 'ran' WHERE n.nspname "
                                                          "LIKE '%\\_of\\_%' AND n.nspname LIKE '%%1%'")
                                               .arg(role->name.left(18)));
            ASSERT_FALSE(kept.isEmpty()) << role->name.toStdString();
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1.ran").arg(kept)), "0") << kept.toStdString();
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1.calc").arg(kept)), "2") << kept.toStdString();
            EXPECT_EQ(superuserOf(db, role->name), "f");
            EXPECT_TRUE(psql(db.name(), role->name, "secret", QStringLiteral("SELECT * FROM %1.calc").arg(kept))
                            .contains("denied"));
        }
        // The first version's writer holds no right the dialog would not give.
        measure.grantAll(db);
        const QStringList given = rightsOf(db, measure.name);
        for (const QString& right : rightsOf(db, writer.name))
            EXPECT_TRUE(given.contains(right)) << right.toStdString();
        db.exec(QStringLiteral("REASSIGN OWNED BY %1, %2 TO CURRENT_USER; DROP OWNED BY %1, %2")
                    .arg(owner.quoted(), writer.quoted()));
    }
}
