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
    AdminMadeRole colleague("velka_pc_colleague");
    TestRole owner("velka_pc_owner"), writer("velka_pc_writer");
    ASSERT_TRUE(colleague.ok);
    int n = 0;
    for (const HistoricSchema& schema : history) {
        const Door& door = doors[n++ % 3];
        SCOPED_TRACE(schema.name.toStdString() + ", " + door.name);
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
                                  "приведение типа public.evil_pair к text", "право создавать объекты в схеме public отозвано"})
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
                                           "WHERE n.nspname = 'public_of_%1'").arg(writer.name.left(18))),
                  "3");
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
        db.exec(QStringLiteral("REASSIGN OWNED BY %1, %2 TO CURRENT_USER; DROP OWNED BY %1, %2")
                    .arg(owner.quoted(), writer.quoted()));
    }
}
