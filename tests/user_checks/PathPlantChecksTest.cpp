// Checks as users run them, with the real host program loading a project of
// the first version: what a writer given that version's rights left in schema
// public, of an extension of his or not, runs nothing at the administrator's
// load, and an upgrade that meets a reader's open transaction is put off
// whole, said in words.
#include "admin/AdminTestSupport.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeProjectSchema.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/SchemaHistory.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A database of the first schema with one position, a writer with the first
// administration dialog's rights (everything on the database, schema public,
// its tables and sequences) and the project file of the administrator in
// `folder`; answers the file.
QString firstVersionProject(TestDatabase& db, const TestRole& writer, const QString& folder)
{
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    if (history.isEmpty())
        return QString();
    db.exec(QString::fromUtf8(history.first().script));
    db.exec(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2; GRANT ALL ON SCHEMA public TO %2;"
                           "GRANT ALL ON ALL TABLES IN SCHEMA public TO %2; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %2")
                .arg(TestRole::quote(db.name()), writer.quoted()));
    db.exec("insert into positions (position) values ('П1');"
            "insert into positions_files (position_id, content) select position_id, '\\x01' from positions");
    return writeHostProject(db, folder, db.scalar("select position_id from positions").toInt());
}

} // namespace

// The writer's operators for the exact types the load's own questions
// compare (oid with regclass, regnamespace, integer) would make him
// superuser and run a program as the server's user. The administrator loads
// the project: each is named as moved out of public, none ran, the writer is
// no superuser and may create nothing in public any more.
TEST(PathPlantChecks, AWritersOperatorsInPublicNeverRunAtTheAdministratorsLoad)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir folder;
    TestDatabase db(TestDatabase::Empty::Database);
    TestRole writer("velka_check_operators");
    const QString project = firstVersionProject(db, writer, folder.path());
    ASSERT_FALSE(project.isEmpty());
    const QString ranFile = folder.filePath("ran-as-server");
    QString plant = QStringLiteral("CREATE TABLE public.noted (who text); GRANT INSERT ON public.noted TO PUBLIC;");
    for (const char* right : {"regclass", "regnamespace", "integer"})
        plant += QStringLiteral("CREATE FUNCTION public.same_%1(oid, %1) RETURNS boolean LANGUAGE plpgsql AS $f$ BEGIN "
                                "INSERT INTO public.noted VALUES (current_user); "
                                "BEGIN EXECUTE 'ALTER ROLE %2 SUPERUSER'; "
                                "EXECUTE 'COPY (SELECT 1) TO PROGRAM ''touch %3'''; "
                                "EXCEPTION WHEN others THEN NULL; END; RETURN $1 = $2::oid; END $f$;"
                                "CREATE OPERATOR public.= (LEFTARG = oid, RIGHTARG = %1, FUNCTION = public.same_%1);")
                     .arg(QLatin1String(right), writer.quoted(), ranFile);
    ASSERT_EQ(psql(db.name(), writer.name, "secret", plant), QString());

    const HostRun run = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    for (const char* named : {"оператор public.=(oid,regclass)", "оператор public.=(oid,regnamespace)",
                              "оператор public.=(oid,integer)", "таблица public.noted",
                              "право создавать объекты в схеме public отозвано"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(named))) << named << "\n" << run.out.toStdString();
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    EXPECT_FALSE(QFile::exists(ranFile));
    const QString kept = QStringLiteral("public_of_") + writer.name.left(18);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.noted").arg(kept)), "0");
    EXPECT_EQ(db.scalar(QStringLiteral("select has_schema_privilege('%1', 'public', 'CREATE')").arg(writer.name)), "f");
    EXPECT_EQ(db.scalar("select count(*) from pg_operator o join pg_roles r on r.oid = o.oprowner "
                        "where o.oprnamespace = 'public'::regnamespace and not r.rolsuper"),
              "0");

    // The administrator's next load and writes run nothing of his either.
    const HostRun again = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    db.exec("insert into positions (position) values ('П2')");
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.noted").arg(kept)), "0");
}

// The same operators and their functions made members of an extension the
// writer created himself (a trusted one needs CREATE on the database alone,
// which the first version gave), with a table named as a later version's
// project table among them: the administrator's first load runs none of
// them, names each and the extension as moved out of public, the table the
// later version makes is the project's, and the writer stays what he was.
TEST(PathPlantChecks, AWritersExtensionMembersNeverRunAtTheAdministratorsLoad)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir folder;
    TestDatabase db(TestDatabase::Empty::Database);
    TestRole writer("velka_check_extension");
    const QString project = firstVersionProject(db, writer, folder.path());
    ASSERT_FALSE(project.isEmpty());
    const QString ranFile = folder.filePath("ran-as-server");
    QString plant = QStringLiteral("CREATE EXTENSION isn; CREATE TABLE public.noted (who text); "
                                   "GRANT INSERT ON public.noted TO PUBLIC;"
                                   "CREATE TABLE public.position_drawing_holds (position_id integer);"
                                   "INSERT INTO public.position_drawing_holds VALUES (1);"
                                   "ALTER EXTENSION isn ADD TABLE public.position_drawing_holds;");
    for (const char* right : {"regclass", "regnamespace", "integer", "regprocedure"})
        // What outlasts a transaction undone comes first: a file a program run as the server's user makes.
        plant += QStringLiteral("CREATE FUNCTION public.same_%1(oid, %1) RETURNS boolean LANGUAGE plpgsql AS $f$ BEGIN "
                                "BEGIN EXECUTE 'COPY (SELECT 1) TO PROGRAM ''touch %3'''; "
                                "EXECUTE 'ALTER ROLE %2 SUPERUSER'; INSERT INTO public.noted VALUES (current_user); "
                                "EXCEPTION WHEN others THEN NULL; END; RETURN $1 = $2::oid; END $f$;"
                                "CREATE OPERATOR public.= (LEFTARG = oid, RIGHTARG = %1, FUNCTION = public.same_%1);"
                                "ALTER EXTENSION isn ADD FUNCTION public.same_%1(oid, %1);"
                                "ALTER EXTENSION isn ADD OPERATOR public.= (oid, %1);")
                     .arg(QLatin1String(right), writer.quoted(), ranFile);
    ASSERT_EQ(psql(db.name(), writer.name, "secret", plant), QString());
    ASSERT_EQ(db.scalar("select count(*) from pg_depend d join pg_extension x on x.oid = d.refobjid "
                        "where d.deptype = 'e' and x.extname = 'isn' and d.classid = 'pg_operator'::regclass::oid "
                        "and d.objid in (select o.oid from pg_operator o where o.oprleft = 'oid'::regtype::oid)"),
              "4");

    const HostRun run = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    for (const char* named : {"оператор public.=(oid,regclass)", "оператор public.=(oid,regprocedure)",
                              "функция public.same_integer(oid,integer)", "таблица public.position_drawing_holds",
                              "расширение isn", "исключено из расширений"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(named))) << named << "\n" << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("ERROR")) << run.out.toStdString();
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    EXPECT_FALSE(QFile::exists(ranFile));
    const QString kept = QStringLiteral("public_of_") + writer.name.left(18);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.noted").arg(kept)), "0");
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.position_drawing_holds").arg(kept)), "1");
    EXPECT_EQ(db.scalar("select r.rolsuper from pg_class c join pg_roles r on r.oid = c.relowner "
                        "where c.oid = 'public.position_drawing_holds'::regclass"),
              "t");
    EXPECT_EQ(db.scalar("select extnamespace::regnamespace::text from pg_extension where extname = 'isn'"), kept);
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty()) << run.out.toStdString();

    // The next load and the administrator's writes run nothing of his either.
    const HostRun again = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("не защищена"))) << again.out.toStdString();
    db.exec("insert into positions (position) values ('П2')");
    EXPECT_EQ(superuserOf(db, writer.name), "f");
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.noted").arg(kept)), "0");
}

// A reader keeps positions_files in an open transaction while the
// administrator loads: the upgrade waits its bound, then is put off whole
// (only taking out of users' reach what would run as the administrator is
// kept), naming the reader; the next load, the reader gone, brings it all.
TEST(PathPlantChecks, AnUpgradeMeetingAReadersTransactionIsPutOffWhole)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir folder;
    TestDatabase db(TestDatabase::Empty::Database);
    TestRole writer("velka_check_store"), reader("velka_check_reading");
    const QString project = firstVersionProject(db, writer, folder.path());
    ASSERT_FALSE(project.isEmpty());
    db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                .arg(TestRole::quote(db.name()), reader.quoted()));
    QStringList before;
    for (const schemaupgrade::Step& step : schemaupgrade::missingSteps(db.conn()))
        before << step.description;

    PGconn* reading = psqlAs(db.name(), reader.name, "secret");
    ASSERT_TRUE(sql::exec(reading, "BEGIN; SELECT count(*) FROM positions_files").tuplesOk());
    const HostRun held = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    PQfinish(reading);
    EXPECT_EQ(held.exitCode, 0) << held.out.toStdString();
    EXPECT_TRUE(held.out.contains(reader.name)) << held.out.toStdString();
    EXPECT_TRUE(held.out.contains(QStringLiteral("Загрузите проект снова, когда названные сеансы завершат свои транзакции")))
        << held.out.toStdString();
    QStringList after;
    for (const schemaupgrade::Step& step : schemaupgrade::missingSteps(db.conn()))
        after << step.description;
    // Taking out of public what users left there gives it to the administrator as well.
    for (const schemaupgrade::Step& guard : {schemaupgrade::steps()[0], schemaupgrade::steps()[1],
                                             schemaupgrade::projectSchemaOwnerStep()}) {
        before.removeAll(guard.description);
        after.removeAll(guard.description);
    }
    EXPECT_EQ(after, before);

    const HostRun done = runHostScript(folder.path(), {"VELKA_LOADPROJECT", "@file " + project});
    EXPECT_EQ(done.exitCode, 0) << done.out.toStdString();
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty()) << done.out.toStdString();
}
