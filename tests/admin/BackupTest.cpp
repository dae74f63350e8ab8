/*
 * Drives a database backup at several levels: the pg_dump argument and environment builders, a
 * single run of the program, a list of candidate programs, and the user's command that asks for
 * the file first. Real servers and programs check that a dump restores whole; small shell scripts
 * stand in where a particular failure, delay or output is needed. The remembered program, the
 * project context, the lock wait bound and the queued dialog answers are shared by the whole
 * process, so tests set them before a run and scoped helpers put several of them back. Answers to
 * boxes and file dialogs must be queued before the call that shows them, because that call does
 * not return until they are answered.
 */
#include "AdminTestSupport.h"

#include "core/AdminCommands.h"
#include "core/DatabaseBackup.h"
#include "core/LockWaitBound.h"
#include "core/SchemaUpgrade.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"
#include "support/OutsideProgramWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// A file that cannot be opened reads the same as an empty one, so tests that care about existence
// check it separately.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper but not the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A shell script standing in for pg_dump.
QString fakeProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the buffered script to disk, and Linux refuses to execute a file still open
    // for writing.
    f.close();
    // The execute bits are added to the permissions the file already has, so it stays readable for
    // the shell that interprets it.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

// Replaces the process-wide remembered program for one scope. A null string stands for nothing
// remembered. The old value is copied before the constructor body overwrites it, and the
// destructor restores it even when an ASSERT leaves the test early or the code under test has
// remembered another program.
class RememberedProgram
{
public:
    explicit RememberedProgram(const QString& program) : saved(rememberedPgDumpPath())
    {
        rememberedPgDumpPath() = program;
    }
    ~RememberedProgram() { rememberedPgDumpPath() = saved; }
    const QString saved;
};

// Runs psql on a script file against a database; the exit code.
int restoreWithPsql(const TestDatabase::Server& s, const QString& database, const QString& file, QByteArray* errors)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the child's environment, which keeps it off the command line and
    // stops psql from prompting for it.
    env.insert("PGPASSWORD", s.password);
    psql.setProcessEnvironment(env);
    // -X skips the user's psqlrc, which could change behaviour. Without ON_ERROR_STOP psql would
    // carry on after a failed statement and still exit with 0, and a broken dump would look
    // restored.
    psql.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", s.port, "-U", s.user,
                        "--dbname=dbname=" + database, "-f", file});
    psql.waitForFinished(kOutsideProgramMs);
    *errors = psql.readAllStandardError();
    // A psql ended by a signal has no useful exit code; -1 keeps it from matching the 0 that
    // callers expect.
    return psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1;
}

// The text of the one error box a run of pg_dump into `file` showed, which
// ends the backup; empty when it showed another or none.
QString refusedRun(const QString& file)
{
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    // True means the backup is settled and no other program should be tried; it does not mean that
    // a copy was made.
    EXPECT_TRUE(runPgDump(file, nullptr, "pg_dump"));
    // The size is checked again below because EXPECT_EQ goes on after a failure, and ASSERT_EQ
    // cannot be used in a function that returns a value.
    EXPECT_EQ(boxes.size(), 1);
    return boxes.size() == 1 && boxes[0].title == "Ошибка" ? boxes[0].text : QString();
}

// Gives one string a row with the columns joined by '|', the shape db.rows is compared in. A NULL
// comes out as an empty string, and a failed query has no tuples and so gives an empty list, just
// like a query that found nothing.
QStringList rowsOf(PGconn* conn, const QString& query)
{
    QStringList out;
    PGresult* r = PQexec(conn, query.toUtf8().constData());
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cols;
        for (int j = 0; j < PQnfields(r); ++j)
            cols << QString::fromUtf8(PQgetvalue(r, i, j));
        out << cols.join('|');
    }
    PQclear(r);
    return out;
}

} // namespace

TEST(Backup, ArgumentsKeepTheDatabaseNameAName)
{
    const PgDumpConnection c{"127.0.0.1", "5433", "admin", "pw", "-x host=evil'q\\", {}, {}};
    EXPECT_EQ(pgDumpArguments(c), QStringList({"-h", "127.0.0.1", "-p", "5433", "-U", "admin", "--inserts",
                                               "--no-privileges", "--no-owner", "--lock-wait-timeout=30000ms",
                                               "--dbname=dbname='-x host=evil\\'q\\\\'"}));
    // A shortened bound of the sessions' waits is pg_dump's too.
    sql::setLockWaitMs(500);
    // Index 9 is the timeout: six entries for host, port and user come first, then --inserts,
    // --no-privileges and --no-owner at 6 to 8.
    EXPECT_EQ(pgDumpArguments(c).at(9), QStringLiteral("--lock-wait-timeout=500ms"));
    // The bound outlives this test body, so it is reset before other tests build arguments or open
    // sessions.
    sql::setLockWaitMs(0);
    // A schema or extension is named as it stands, whatever pg_dump's
    // patterns would read in it, each an argument of its own.
    const PgDumpConnection scoped{"127.0.0.1", "5433", "admin", "pw", "p", {"own.*", "a\"b"}, {"postgis"}};
    // mid(10) skips the ten fixed arguments. Double quotes make pg_dump take the star in own.*
    // literally, and a quote inside a name is doubled, so a"b becomes "a""b". The database still
    // comes last.
    EXPECT_EQ(pgDumpArguments(scoped).mid(10), QStringList({"--exclude-schema=\"own.*\"", "--exclude-schema=\"a\"\"b\"",
                                                            "--extension=\"postgis\"", "--dbname=dbname='p'"}));
    const QProcessEnvironment env = pgDumpEnvironment(QString());
    // The variable is set even for a null password, so a value inherited from the environment of
    // the calling process cannot reach pg_dump unnoticed.
    EXPECT_TRUE(env.contains("PGPASSWORD"));
    EXPECT_EQ(env.value("PGPASSWORD"), QString());
    EXPECT_EQ(pgDumpEnvironment("s3cret").value("PGPASSWORD"), "s3cret");
    // The password given above belongs to the child's environment alone; the environment of this
    // process must not have gained it.
    EXPECT_FALSE(qEnvironmentVariableIsSet("PGPASSWORD") && qEnvironmentVariable("PGPASSWORD") == "s3cret");
}

TEST(Backup, CandidatesStartWithTheRememberedProgram)
{
    {
        // The inner block ends this override before the next one is made, so the two cases do not
        // overlap.
        RememberedProgram none{QString()};
        const QStringList c = pgDumpCandidates();
        ASSERT_FALSE(c.isEmpty());
        EXPECT_EQ(c.first(), "pg_dump");
        // The list after the first entry depends on which servers are installed. With none the
        // loop has nothing to check, so just the form of the paths is tested, not their number.
        for (int i = 1; i < c.size(); ++i)
            EXPECT_TRUE(c[i].startsWith("/usr/lib/postgresql/") && c[i].endsWith("/bin/pg_dump")) << c[i].toStdString();
    }
    RememberedProgram remembered{"/opt/pg/bin/pg_dump"};
    // Only the first two entries are compared, since the installed versions that follow differ
    // between machines.
    EXPECT_EQ(pgDumpCandidates().mid(0, 2), QStringList({"/opt/pg/bin/pg_dump", "pg_dump"}));
}

TEST(Backup, WithoutConnectionNothingIsAsked)
{
    HostTranscript out;
    // Requests left by earlier tests would make the emptiness check at the end fail for the wrong
    // reason.
    HostFileAnswers::instance().clearRequests();
    cmdDbBackup();
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), "\nОшибка: База данных не подключена.\n");
    EXPECT_TRUE(HostFileAnswers::instance().requests().empty());
}

TEST(Backup, DumpRestoresIntoAFreshDatabaseWithTheSameRows)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // OVERRIDING SYSTEM VALUE lets the insert choose the identity value itself. The doubled quotes
    // store a name that contains real quotes, which the dump has to escape again.
    db.exec("INSERT INTO projects (project_id, name, owner, location, code) OVERRIDING SYSTEM VALUE "
            "VALUES (7, 'Проект ''Север''', 'Иванов', 'Якутск', 'P-7')");
    // A line break and a backslash inside the values show whether text survives both the INSERT
    // statements of the dump and psql's reading of them.
    db.exec("INSERT INTO devices (name, serial, description) VALUES ('Нивелир', 'SN-1', 'строка\nвторая'), "
            "('Тахеометр', 'SN-2', 'с \\ обратной чертой')");
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    // With nothing remembered the first candidate is plain "pg_dump"; the check further down then
    // shows that the successful run stored it.
    RememberedProgram none{QString()};

    QTemporaryDir dir;
    const QString file = dir.filePath("копия.sql");
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().push(file);
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    HostTranscript out;
    cmdDbBackup();

    ASSERT_EQ(HostFileAnswers::instance().requests().size(), 1u);
    EXPECT_EQ(HostFileAnswers::instance().requests().front().caption, "Сохранить резервную копию базы данных");
    EXPECT_EQ(HostFileAnswers::instance().requests().front().filter, "SQL Dump (*.sql)");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Успех");
    EXPECT_EQ(boxes[0].text, "Резервное копирование успешно завершено.\nФайл: " + file);
    EXPECT_EQ(out.text(), QString("\nВыполняется резервное копирование базы данных '%1'...\n\nРезервная копия базы данных создана: %2\n")
                              .arg(db.name(), file));
    EXPECT_EQ(rememberedPgDumpPath(), "pg_dump");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"копия.sql"}));  // no temporary left
    // The whole database with its audit log: readable by its owner only.
    EXPECT_EQ(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray dump = readFile(file);
    EXPECT_TRUE(dump.startsWith("--")) << dump.left(200).toStdString();
    EXPECT_TRUE(dump.contains("INSERT INTO public.devices")) << "plain SQL with INSERT statements";

    const QString fresh = db.name() + "_restored";
    // template0 holds nothing added locally. A database made from template1 might already contain
    // objects that the dump creates, and the restore would then stop on them.
    ASSERT_TRUE(TestDatabase::execMaintenance(QString("CREATE DATABASE \"%1\" TEMPLATE template0").arg(fresh)));
    QByteArray errors;
    // Because psql stops at the first error, exit code 0 means that the whole script went through.
    EXPECT_EQ(restoreWithPsql(db.srv(), fresh, file, &errors), 0) << errors.toStdString();
    const TestDatabase::Server s = db.srv();
    const QByteArray conninfo = QString("hostaddr=%1 port=%2 user=%3 password=%4 dbname=%5")
                                    .arg(s.host, s.port, s.user, s.password, fresh).toUtf8();
    PGconn* restored = PQconnectdb(conninfo.constData());
    ASSERT_EQ(PQstatus(restored), CONNECTION_OK);
    // Each query orders its rows where several can come back, so both databases can be compared as
    // lists. Row 9999 is asked for by itself because pg_dump copies from an extension's table just
    // the rows the extension marks as the user's own.
    for (const char* query : {"select project_id, name, owner, location, code from projects order by 1",
                              "select device_id, name, serial, description from devices order by 1",
                              "select table_name, operation, old_data::text, new_data::text from audit_log order by audit_id",
                              "select srid, auth_name, proj4text from spatial_ref_sys where srid = 9999"}) {
        EXPECT_EQ(rowsOf(restored, query), db.rows(query)) << query;
    }
    // One project and two devices were inserted, giving three logged changes. A larger number
    // would mean that the audit triggers had also fired while the rows were being restored.
    EXPECT_EQ(rowsOf(restored, "select count(*) from audit_log"), QStringList({"3"}));
    // The same triggers, those on PostGIS's own table included (pg_dump leaves
    // them out), and the same number of rows in every table.
    const char* triggers = "select c.relname, t.tgname, pg_get_triggerdef(t.oid) from pg_trigger t join pg_class c on "
                           "c.oid = t.tgrelid where not t.tgisinternal order by 1, 2";
    EXPECT_EQ(rowsOf(restored, triggers), db.rows(triggers));
    // The equality above would also hold if both databases lacked this trigger, so its presence is
    // checked on its own.
    EXPECT_TRUE(db.rows(triggers).join('\n').contains("spatial_ref_sys|spatial_ref_sys_audit_update|"));
    // Counts the rows of every ordinary table in public without naming any: format builds a count
    // query for each table name, query_to_xml runs it, and xpath takes the number out of the
    // result.
    const char* counts = "select c.relname, (xpath('/row/n/text()', query_to_xml(format('select count(*) as n from "
                         "public.%I', c.relname), false, true, '')))[1]::text from pg_class c where c.relnamespace = "
                         "'public'::regnamespace and c.relkind = 'r' order by 1";
    EXPECT_EQ(rowsOf(restored, counts), db.rows(counts));
    // The restored database logs a change of the projection.
    PQclear(PQexec(restored, "update spatial_ref_sys set proj4text = proj4text || ' ' where srid = 4326"));
    // The appended space makes the update a real change of one row. It has to come after the
    // comparison of row counts, because it adds a row to the restored audit log.
    EXPECT_EQ(rowsOf(restored, "select operation from audit_log where table_name = 'spatial_ref_sys'"),
              QStringList({"UPDATE"}));
    // The session is closed before the database it is connected to is dropped.
    PQfinish(restored);
    TestDatabase::execMaintenance(QString("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(fresh));
}

// What users made, moved out of their reach by the upgrade (a schema of a
// writer's with a SECURITY DEFINER function and a table whose trigger runs
// his code, his extension), stays out of the copy: restored by the
// administrator, nothing of theirs is his and nothing of theirs runs while
// the rows are restored; the project restores whole. A schema's name that
// pg_dump would read as a pattern is left out as it stands.
TEST(Backup, UsersMovedOutSchemasAreLeftOutOfTheCopy)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    TestRole writer("velka_backup_writer");
    // ALL on the database includes CREATE, which the writer needs for a schema and an extension of
    // their own.
    db.exec(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2; GRANT ALL ON SCHEMA public TO %2")
                .arg(TestRole::quote(db.name()), writer.quoted()));
    // Run in the writer's own session so that the writer owns these objects. The similar schemas
    // made below through db.exec belong to the administrator, and the copy must tell the two kinds
    // apart.
    ASSERT_EQ(psql(db.name(), writer.name, "secret",
                   "CREATE EXTENSION isn; CREATE SCHEMA \"own.*\"; CREATE TABLE \"own.*\".ran (who text);"
                   "CREATE TABLE \"own.*\".kept (v integer); INSERT INTO \"own.*\".kept VALUES (1);"
                   "CREATE FUNCTION \"own.*\".note() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                   "INSERT INTO \"own.*\".ran VALUES (current_user); RETURN NEW; END $f$;"
                   "CREATE TRIGGER noted BEFORE INSERT ON \"own.*\".kept FOR EACH ROW EXECUTE FUNCTION \"own.*\".note();"
                   "CREATE FUNCTION \"own.*\".promote() RETURNS void LANGUAGE sql SECURITY DEFINER AS $f$ SELECT 1 $f$;"),
              QString());
    // Its name is the beginning of the writer's "own.*", so a loose reading of that name as a
    // pattern could take this schema out of the copy as well.
    db.exec("CREATE SCHEMA own; CREATE TABLE own.kept (v integer)");
    db.exec("CREATE SCHEMA history_of_works; CREATE TABLE history_of_works.kept (v integer)");
    // The upgrade must run before the dump, since it is what moves the writer's objects out of
    // reach. Without it the backup would have nothing marked to leave out.
    const schemaupgrade::Outcome taken = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(taken.upToDate) << schemaupgrade::report(taken).toStdString();
    db.exec("INSERT INTO devices (name) VALUES ('Нивелир')");
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);

    QTemporaryDir dir;
    const QString file = dir.filePath("копия.sql");
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    ASSERT_TRUE(runPgDump(file, nullptr, "pg_dump"));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(boxes[0].title, "Успех") << boxes[0].text.toStdString();
    const QByteArray dump = readFile(file);
    // The search covers the whole file, so a table, row, function or trigger that still named the
    // schema would be found too.
    EXPECT_FALSE(dump.contains("own.*")) << "the writer's schema, moved out, is left out";
    EXPECT_FALSE(dump.contains("EXTENSION IF NOT EXISTS isn")) << "the writer's extension is left out";
    EXPECT_TRUE(dump.contains("CREATE SCHEMA own;")) << "the administrator's schema is kept";
    EXPECT_TRUE(dump.contains("CREATE SCHEMA history_of_works;")) << "\"_of_\" in an administrator's name is no user's";
    EXPECT_TRUE(dump.contains("CREATE EXTENSION IF NOT EXISTS postgis"));

    const QString fresh = db.name() + "_restored";
    ASSERT_TRUE(TestDatabase::execMaintenance(QString("CREATE DATABASE \"%1\" TEMPLATE template0").arg(fresh)));
    QByteArray errors;
    EXPECT_EQ(restoreWithPsql(db.srv(), fresh, file, &errors), 0) << errors.toStdString();
    const TestDatabase::Server s = db.srv();
    const QByteArray conninfo = QString("hostaddr=%1 port=%2 user=%3 password=%4 dbname=%5")
                                    .arg(s.host, s.port, s.user, s.password, fresh).toUtf8();
    PGconn* restored = PQconnectdb(conninfo.constData());
    ASSERT_EQ(PQstatus(restored), CONNECTION_OK);
    // Counts functions that run with their owner's rights outside public and the pg_ schemas. The
    // writer's promote() would make this 1, and after a restore by the administrator it would run
    // as the administrator.
    EXPECT_EQ(rowsOf(restored, "select count(*) from pg_proc where prosecdef and pronamespace <> 'public'::regnamespace "
                               "and pronamespace::regnamespace::text !~ '^pg_'"),
              QStringList({"0"}));
    EXPECT_EQ(rowsOf(restored, "select name from devices"), QStringList({"Нивелир"}));
    EXPECT_EQ(rowsOf(restored, "select count(*) from pg_extension where extname = 'isn'"), QStringList({"0"}));
    PQfinish(restored);
    TestDatabase::execMaintenance(QString("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(fresh));
}

// A session the server ended: the checks before a backup say so in the
// system's words instead of passing for "nothing left out", and a run of
// pg_dump whose trailer (the rights the copy keeps) cannot be read writes no
// copy that would restore with rights the project did not give.
TEST(Backup, ALostSessionIsSaidAndNoCopyIsWritten)
{
    VELKA_REQUIRE_DB();
    const QString lost = QStringLiteral("Соединение с сервером базы данных потеряно: ");
    // Ends the session from another connection. The client's PGconn is not told; it finds out when
    // it next uses the connection, which is the moment these checks are about.
    const auto ended = [](TestDatabase& db, PGconn* conn) {
        db.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(conn)));
    };
    {
        TestDatabase db;
        const TestDatabase::Server s = db.srv();
        PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        ended(db, conn);
        QString unchecked;
        // An empty result is also what a user who can read everything gets, so the error text is
        // what separates "nothing unreadable" from "no answer".
        EXPECT_EQ(unreadableForBackup(conn, &unchecked), QString());
        EXPECT_TRUE(unchecked.startsWith("сервер не ответил, какие таблицы может прочитать пользователь:\n" + lost))
            << unchecked.toStdString();
        QString unread;
        EXPECT_EQ(backupTrailer(conn, &unread), QByteArray());
        EXPECT_TRUE(unread.startsWith("сервер не ответил, какие триггеры и права проекта должна сохранить копия:\n"))
            << unread.toStdString();
        // A connection whose session is gone still holds client memory and has to be finished.
        PQfinish(conn);
    }

    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    RememberedProgram none{QString()};
    // Ends just the project's session. pg_dump logs in by itself with the stored credentials, so a
    // failure here comes from what the backup asks over the project's connection.
    ended(db, projectContext().Connection);
    QTemporaryDir dir;
    const QString said = refusedRun(dir.filePath("копия.sql"));
    EXPECT_TRUE(said.startsWith(
        "Не удалось создать бэкап: сервер не ответил, какие триггеры и права проекта должна сохранить копия:\n" + lost))
        << said.toStdString();
    // The empty listing rules out a leftover temporary file as well as the copy itself.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // A run that ended in an error must not make its program the first choice for the next backup.
    EXPECT_EQ(rememberedPgDumpPath(), QString());
}

// pg_dump gave up waiting for a table a writer keeps locked (its bound is
// the argument above): the one who keeps it is named, run alone and through
// the command the user runs, and no copy is written.
TEST(Backup, ATableKeptLockedTooLongNamesWhoKeepsIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    TestRole writer("velka_backup_locker");
    // UPDATE on the table is enough for PostgreSQL to let the writer take the exclusive lock
    // below.
    db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT UPDATE ON positions TO %2")
                .arg(TestRole::quote(db.name()), writer.quoted()));
    PGconn* locking = psqlAs(db.name(), writer.name, "secret");
    // The transaction is left open on purpose: the lock lasts until the connection is finished at
    // the end of the test.
    ASSERT_TRUE(sql::exec(locking, "BEGIN; LOCK TABLE positions IN ACCESS EXCLUSIVE MODE").commandOk());
    QTemporaryDir dir;
    // The script prints what pg_dump says when its lock wait runs out, so the test need not sit
    // through the real bound. The lock itself is real, because the message must name the session
    // that holds it.
    const QString gaveUp = fakeProgram(dir, "waiting_pg_dump",
                                       "echo 'pg_dump: error: query failed: ERROR:  canceling statement due to "
                                       "statement timeout' >&2; echo 'pg_dump: detail: Query was: LOCK TABLE "
                                       "public.positions IN ACCESS SHARE MODE' >&2; exit 1");
    const std::pair<const char*, std::function<void(const QString& copy)>> doors[] = {
        {"pg_dump", [&](const QString& copy) { EXPECT_TRUE(runPgDump(copy, nullptr, gaveUp)); }},
        {"VELKA_DB_BACKUP",
         [&](const QString& copy) {
             // Remembering the script makes it the first candidate of the command. Its failure
             // settles the backup, so no installed pg_dump is tried after it and a single queued
             // answer is enough.
             RememberedProgram remembered{gaveUp};
             HostFileAnswers::instance().push(copy);
             cmdDbBackup();
         }},
    };
    for (const auto& [door, run] : doors) {
        SCOPED_TRACE(door);
        // A separate file for each way in keeps the check for a missing copy from being affected
        // by the other run.
        const QString copy = dir.filePath(QStringLiteral("copy-%1.sql").arg(QLatin1String(door)));
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        run(copy);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith("Не удалось создать бэкап: таблицы проекта заняты другим сеансом ("))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(writer.name)) << boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(copy));
    }
    PQfinish(locking);
}

// PostGIS's spatial_ref_sys, whose rows pg_dump reads without locking the
// table first (it would wait for it without end), kept by a writer: the
// backup is refused within the bound, naming who keeps it, before pg_dump
// runs, and no copy is written.
TEST(Backup, AnExtensionsTableKeptLockedIsNamedBeforePgDumpRuns)
{
    VELKA_REQUIRE_DB();
    // The sessions opened here wait half a second for a lock.
    struct ShortBound
    {
        // Set before the database and the context are created, since sessions take the bound when
        // they are opened. The destructor resets it even if an ASSERT returns early.
        ShortBound() { sql::setLockWaitMs(500); }
        ~ShortBound() { sql::setLockWaitMs(0); }
    } bound;
    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    TestRole writer("velka_backup_srs_locker");
    db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT UPDATE ON spatial_ref_sys TO %2")
                .arg(TestRole::quote(db.name()), writer.quoted()));
    PGconn* locking = psqlAs(db.name(), writer.name, "secret");
    ASSERT_TRUE(sql::exec(locking, "BEGIN; LOCK TABLE spatial_ref_sys IN ACCESS EXCLUSIVE MODE").commandOk());
    QTemporaryDir dir;
    const QString ran = dir.filePath("ran");
    // The script leaves a mark when it is executed. The missing mark checked below shows that the
    // refusal came before the program was started, not from its exit code.
    const QString program = fakeProgram(dir, "marking_pg_dump", QStringLiteral("touch '%1'; exit 1").arg(ran).toUtf8());
    const QString copy = dir.filePath("copy.sql");
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    EXPECT_TRUE(runPgDump(copy, nullptr, program));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Не удалось создать бэкап: данные заняты дольше допустимого ожидания"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(writer.name)) << boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(ran));
    EXPECT_FALSE(QFile::exists(copy));
    PQfinish(locking);
}

TEST(Backup, WrongPasswordReportsPgDumpErrorAndKeepsTheOldFile)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    // pg_dump logs in anew with this password, while the checks made over the existing session
    // still succeed, so the failure comes from pg_dump itself.
    projectContext().SQLPass = "wrong password";  // the open connection keeps working
    RememberedProgram none{QString()};

    QTemporaryDir dir;
    const QString file = dir.filePath("backup.sql");
    writeFile(file, "previous backup");
    const QString fresh = dir.filePath("new.sql");
    // One target already exists and the other does not: the first must keep its old content and
    // the second must not appear.
    for (const QString& target : {file, fresh}) {
        HostFileAnswers::instance().push(target);
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        cmdDbBackup();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "Ошибка pg_dump");
        EXPECT_TRUE(boxes[0].text.startsWith("Не удалось создать бэкап.\n\nДетали:\npg_dump: error:"))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains("password authentication failed")) << boxes[0].text.toStdString();
    }
    EXPECT_EQ(readFile(file), "previous backup");
    // Finding just the old file shows that neither new.sql nor a temporary file was left by the
    // two failed runs.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"backup.sql"}));
    EXPECT_EQ(rememberedPgDumpPath(), QString());
}

TEST(Backup, DatabaseNameThatLooksLikeOptionsIsDumped)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    // The name mixes an option, connection settings and quotes. The process id keeps test runs
    // going on at the same time from asking for the same database.
    const QString name = QString("-t x host=nowhere dbname='q' %1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(
        QString("CREATE DATABASE %1 TEMPLATE template0").arg(TestRole::quote(name))));
    QTemporaryDir dir;
    const QString file = dir.filePath("odd.sql");
    // Called below the level that shows boxes, so the outcome is read from the returned status and
    // no answers are queued.
    const PgDumpResult r = dumpDatabase("pg_dump", {s.host, s.port, s.user, s.password, name, {}, {}}, file, nullptr);
    EXPECT_EQ(r.status, PgDumpStatus::Succeeded) << r.errorOutput.toStdString();
    // pg_dump writes this phrase at the end of a dump, so finding it shows that the file was not
    // cut short.
    EXPECT_TRUE(readFile(file).contains("PostgreSQL database dump complete"));
    TestDatabase::execMaintenance(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(TestRole::quote(name)));
}

TEST(Backup, ProgramsThatDoNotStartOrDoNotFitLetTheNextOneTry)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.sql");
    // The capital letters check that the mismatch is recognised whatever the case; another test
    // uses small letters. The text on standard output is there to show that a failed run leaves
    // nothing at the target.
    const QString mismatch = fakeProgram(
        dir, "old_pg_dump",
        "echo 'partial' ; echo 'pg_dump: error: aborting because of server Version Mismatch' >&2; exit 1");
    QVector<SeenBox> boxes;

    // A program that does not start gives false without a word, so the search can go on. No answer
    // is queued because no box is expected.
    EXPECT_FALSE(runPgDump(file, nullptr, dir.filePath("missing_pg_dump")));
    EXPECT_TRUE(boxes.isEmpty());

    answerBox(&boxes);
    EXPECT_FALSE(runPgDump(file, nullptr, mismatch));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Конфликт версий");
    EXPECT_EQ(boxes[0].text, "Версия pg_dump не подходит для этого сервера.\n\nДетали:\n"
                             "pg_dump: error: aborting because of server Version Mismatch\n");
    EXPECT_FALSE(QFile::exists(file));

    // Only standard output reaches the file.
    const QString ok = fakeProgram(dir, "good_pg_dump", "echo 'to stderr' >&2; printf 'SELECT 1;\\n'; exit 0");
    RememberedProgram none{QString()};
    answerBox(&boxes);
    EXPECT_TRUE(runPgDump(file, nullptr, ok));
    // The list still holds the box of the mismatch above, so the newest entry is the one to look
    // at.
    EXPECT_EQ(boxes.last().title, "Успех");
    // Exact equality also shows that nothing is appended to the program's output when no project
    // is connected.
    EXPECT_EQ(readFile(file), "SELECT 1;\n");
    EXPECT_EQ(rememberedPgDumpPath(), ok);
}

TEST(Backup, WhenNoProgramFitsTheUserChoosesOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.sql");
    const QString mismatch =
        fakeProgram(dir, "old_pg_dump", "echo 'pg_dump: error: server version mismatch' >&2; exit 1");
    QVector<SeenBox> boxes;
    // One answer for each expected box: first the version conflict, then the notice that a program
    // has to be chosen.
    answerBox(&boxes);
    answerBox(&boxes);
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().push(dir.filePath("not_a_program"));  // does not start: nothing more is said
    // Cleared so that the count checked at the end covers this run alone; a third box would show
    // up there.
    HostDialogDriver::instance().resetUnanswered();
    // The candidates are passed in directly, so versions of pg_dump installed on the machine
    // cannot step in. The missing one is skipped silently, the second reports its mismatch, and
    // then the user is asked.
    backupWithPrograms(file, nullptr, {dir.filePath("missing"), mismatch});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, "Конфликт версий");
    EXPECT_EQ(boxes[1].title, "Настройка pg_dump");
    EXPECT_TRUE(boxes[1].text.startsWith("Не удалось найти подходящую версию утилиты pg_dump автоматически.\n"));
    ASSERT_EQ(HostFileAnswers::instance().requests().size(), 1u);
    EXPECT_EQ(HostFileAnswers::instance().requests().front().caption, "Найти pg_dump.exe");
    EXPECT_EQ(HostFileAnswers::instance().requests().front().dir, "/usr/lib/postgresql");
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(Backup, CancellingStopsTheDumpAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("slow.sql");
    // A dump that would outlast any wait of a test: only the cancel ends it in time.
    const QString slow = fakeProgram(dir, "slow_pg_dump",
                                     QStringLiteral("echo 'first rows'; exec sleep %1").arg(2 * kOutsideProgramMs / 1000).toUtf8());
    // dumpDatabase returns only when the dump is over, so the click has to come from a timer
    // served by the event loop that runs meanwhile. It looks again every 50 ms because the
    // progress dialog may appear late.
    QTimer canceller;
    canceller.setInterval(50);
    QObject::connect(&canceller, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
                EXPECT_EQ(progress->labelText(), "Выполняется резервное копирование базы данных 'slowdb'...");
                if (auto* button = progress->findChild<QPushButton*>()) {
                    EXPECT_EQ(button->text(), "Отмена");
                    button->click();
                }
            }
    });
    canceller.start();
    QElapsedTimer clock;
    clock.start();
    // The script uses exec, so the sleep replaces the shell and stopping the process stops the
    // sleep as well. The address is not contacted, as the script ignores its arguments.
    const PgDumpResult r = dumpDatabase(slow, {"127.0.0.1", "1", "u", "p", "slowdb", {}, {}}, file, nullptr);
    EXPECT_EQ(r.status, PgDumpStatus::Cancelled);
    // The sleep lasts twice this bound, so finishing below it shows that the cancel ended the
    // program.
    EXPECT_LT(clock.elapsed(), kOutsideProgramMs);
    // The script lives in the same folder, so the listing is narrowed to names containing ".sql",
    // which would also catch a temporary file named after the target.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(".sql").isEmpty())
        << QDir(dir.path()).entryList(QDir::Files).join(',').toStdString();
}

TEST(Backup, UnwritableFolderIsReportedWithoutRunningPgDump)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("no/such/folder/out.sql");
    // No project is connected here, so a pg_dump that had been run would fail with a different
    // message. The text about the file shows that the target is tried first.
    EXPECT_TRUE(refusedRun(file).startsWith("Не удалось записать файл резервной копии:\n" + file));
}
