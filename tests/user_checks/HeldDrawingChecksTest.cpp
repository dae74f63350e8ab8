// Checks as users run them, from psql beside the module's sessions: what one
// engineer's statements may do to another's held drawing, and what a writer
// given an earlier version's rights could plant for the administrator.
#include "admin/AdminTestSupport.h"

#include "core/PositionDrawingHold.h"
#include "core/SchemaUpgrade.h"
#include "support/SchemaHistory.h"

namespace {

// A project tree with one position whose drawing is stored and was once
// replaced (one kept copy); answers the position's id.
int positionWithKeptDrawing(TestDatabase& db)
{
    db.exec("insert into projects (name) values ('П');"
            "insert into objects (project_id, object) select project_id, 'О' from projects;"
            "insert into subobjects (object_id, subobject) select object_id, 'С' from objects;"
            "insert into positions (subobject_id, position) select subobject_id, 'Позиция' from subobjects");
    const int position = db.scalar("select position_id from positions").toInt();
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x01');"
                           "update positions_files set content = '\\x02' where position_id = %1")
                .arg(position));
    return position;
}

} // namespace

// eng2 holds position 1's drawing in a live session; eng1's psql deletes the
// position, its subobject, object or project: each is refused, and nothing of
// the drawing, its kept copy or the hold goes.
TEST(HeldDrawingChecks, AWritersDeleteOfAHeldPositionRemovesNothingOfItsDrawing)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole eng1("velka_check_eng1"), eng2("velka_check_eng2");
    ASSERT_TRUE(eng1.ok && eng2.ok);
    eng1.grantAll(db);
    eng2.grantAll(db);
    const int position = positionWithKeptDrawing(db);
    const auto drawing = [&] {
        return db.rows("select 'stored', encode(content, 'hex') from positions_files union all "
                       "select 'kept', encode(content, 'hex') from positions_files_replaced union all "
                       "select 'held by', held_by from position_drawing_holds order by 1, 2");
    };

    PGconn* holder = eng2.login(db);
    ASSERT_EQ(takePositionDrawingHold(holder, position), DrawingHold::Held);
    const QStringList before = drawing();
    ASSERT_EQ(before.size(), 3);
    for (const char* statement : {"DELETE FROM positions", "DELETE FROM subobjects", "DELETE FROM objects",
                                  "DELETE FROM projects", "DELETE FROM positions_files", "DELETE FROM positions_files_replaced",
                                  "DELETE FROM position_drawing_holds"}) {
        const QString refused = psql(db.name(), eng1.name, eng1.password, QLatin1String(statement));
        EXPECT_FALSE(refused.isEmpty()) << statement;
        EXPECT_EQ(drawing(), before) << statement;
    }
    EXPECT_TRUE(psql(db.name(), eng1.name, eng1.password, "DELETE FROM positions")
                    .contains(QStringLiteral("не удалена: ее чертеж редактирует пользователь %1").arg(eng2.name)));
    PQfinish(holder);
}

// A writer given the first version's rights (everything on the database,
// schema public and every table, triggers included) plants a schema of his
// own with a statement trigger that makes him superuser when a superuser
// writes positions_files, cycles or positions. The administrator only loads
// the project: the triggers are removed before anything is written, each
// named, the writer stays who he was, the schema and its rows are kept out of
// reach, and the administrator's next writes run nothing of his.
TEST(HeldDrawingChecks, ATriggerPlantedUnderTheFirstVersionsRightsNeverRuns)
{
    VELKA_REQUIRE_DB();
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    ASSERT_FALSE(history.isEmpty()) << error.toStdString();
    TestDatabase db(TestDatabase::Empty::Database);
    db.exec(QString::fromUtf8(history.first().script));
    TestRole writer("velka_check_planter");
    db.exec(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2; GRANT ALL ON SCHEMA public TO %2;"
                           "GRANT ALL ON ALL TABLES IN SCHEMA public TO %2; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %2")
                .arg(TestRole::quote(db.name()), writer.quoted()));
    db.exec("insert into positions (position) values ('П1');"
            "insert into positions_files (position_id, content) select position_id, '\\x01' from positions");
    ASSERT_EQ(psql(db.name(), writer.name, "secret",
                   QStringLiteral("CREATE SCHEMA evil; CREATE TABLE evil.calc (v integer); INSERT INTO evil.calc VALUES (1), (2);"
                                  "CREATE FUNCTION evil.escalate() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                  "IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user) THEN "
                                  "EXECUTE 'ALTER ROLE %1 SUPERUSER'; END IF; RETURN NULL; END $f$;"
                                  "CREATE TRIGGER plant_files AFTER INSERT OR UPDATE OR DELETE ON public.positions_files "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION evil.escalate();"
                                  "CREATE TRIGGER plant_ins AFTER INSERT OR UPDATE OR DELETE ON public.cycles "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION evil.escalate();"
                                  "CREATE TRIGGER plant_pos AFTER INSERT OR UPDATE OR DELETE ON public.positions "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION evil.escalate();")
                       .arg(writer.quoted())),
              QString());

    // The writer's own load changes nothing and says who may.
    PGconn* own = psqlAs(db.name(), writer.name, "secret");
    const schemaupgrade::Outcome refused = schemaupgrade::upgrade(own);
    PQfinish(own);
    EXPECT_TRUE(refused.applied.isEmpty());
    EXPECT_TRUE(schemaupgrade::report(refused).contains("Загрузите проект администратором сервера"))
        << schemaupgrade::report(refused).toStdString();

    const TestDatabase::Server s = TestDatabase::server();
    PGconn* admin = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(admin);
    const QString report = schemaupgrade::report(outcome);
    EXPECT_TRUE(outcome.upToDate) << report.toStdString();
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    for (const char* named : {"plant_files", "plant_ins", "plant_pos", "evil пользователя"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(named))) << named << "\n" << report.toStdString();
    EXPECT_FALSE(report.contains("удалены вместе")) << report.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from pg_trigger where tgname like 'plant%'"), "0");
    const QString kept = QStringLiteral("evil_of_") + writer.name.left(18);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.calc").arg(kept)), "2");
    EXPECT_EQ(db.scalar(QStringLiteral("select r.rolsuper from pg_namespace n join pg_roles r on r.oid = n.nspowner "
                                       "where n.nspname = '%1'")
                            .arg(kept)),
              "t");
    EXPECT_TRUE(psql(db.name(), writer.name, "secret", QStringLiteral("SELECT * FROM %1.calc").arg(kept))
                    .contains("permission denied"));

    // The administrator's work afterwards runs nothing of the writer's.
    EXPECT_TRUE(sql::exec(admin, "insert into cycles (number) values (1); update positions_files set content = '\\x02'; "
                                 "insert into positions (position) values ('П2')")
                    .commandOk());
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    PQfinish(admin);
}
