#include "AdminTestSupport.h"

#include "core/LockHolders.h"
#include "core/LockWaitBound.h"
#include "core/PositionDrawingHold.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/WriterRowLock.h"
#include "elements/InsertionNames.h"
#include "measures/MeasureImportWriter.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <atomic>
#include <thread>

// What writers wait for, tried with a reader's and a writer's psql sessions
// beside the module's: a user who may only read stalls no insertion, no
// import and the upgrade only for a few seconds, named; a writer who holds
// what another writer needs is named, and the wait ends.

namespace {

const int kDmKind = 0;

struct LockTeam
{
    // Roles are the cluster's: each test names its own (tag).
    LockTeam(TestDatabase& d, const QString& tag)
        : db(d), writer("velka_lk_writer_" + tag), second("velka_lk_second_" + tag), reader("velka_lk_reader_" + tag)
    {
        db.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(TestRole::quote(db.name())));
        writer.grantAll(db);
        second.grantAll(db);
        db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                    .arg(TestRole::quote(db.name()), reader.quoted()));
        db.exec("INSERT INTO positions (position_id, position) OVERRIDING SYSTEM VALUE VALUES (1, 'П1');"
                "INSERT INTO cycles (cycle_id, number) OVERRIDING SYSTEM VALUE VALUES (1, 1)");
    }
    PGconn* module(const AdminMadeRole& role) const { return role.login(db); }
    // The second writer's psql session, named as the module names an
    // engineer's at computer "field", in a transaction that keeps what the
    // statements take; empty refusal when they ran.
    PGconn* secondHolding(const char* statements, QString* refused) const
    {
        PGconn* holder = psqlAs(db.name(), second.name, second.password);
        *refused = refusal(holder, QStringLiteral("SET application_name = 'Velka engineer@field'; BEGIN; ")
                                       + QLatin1String(statements));
        return holder;
    }
    TestDatabase& db;
    AdminMadeRole writer, second;
    TestRole reader;
};

} // namespace

// The reader takes every lock he may (the advisory locks the module once
// used among them) and keeps his transaction open: the writer inserts and
// imports at once; the locks the writers take now are refused to him.
TEST(WriterLocks, AReaderStallsNoWriter)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "stall");
    PGconn* reader = psqlAs(db.name(), team.reader.name, QStringLiteral("secret"));
    ASSERT_EQ(PQstatus(reader), CONNECTION_OK);
    EXPECT_EQ(refusal(reader, QStringLiteral("SELECT pg_advisory_lock(hashtext('dm_elements'), 1); "
                                             "SELECT pg_advisory_lock(hashtext('dm_meas'), 1)")),
              QString());
    for (const char* statement : {"SELECT 1 FROM positions WHERE position_id = 1 FOR NO KEY UPDATE",
                                  "SELECT 1 FROM cycles WHERE cycle_id = 1 FOR NO KEY UPDATE"})
        EXPECT_TRUE(refusal(reader, QString::fromLatin1(statement)).contains("permission denied")) << statement;
    EXPECT_EQ(refusal(reader, QStringLiteral("BEGIN; SELECT count(*) FROM positions; SELECT count(*) FROM cycles")),
              QString());

    PGconn* writer = team.module(team.writer);
    QElapsedTimer took;
    took.start();
    {
        InsertionNameLock names(writer, kDmKind, 1);
        EXPECT_TRUE(names.ok()) << names.error().toStdString();
        EXPECT_TRUE(names.commit());
    }
    {
        QStringList told;
        MeasureImportWriter import(writer, {1}, [&told](const QString& text) { told << text; });
        EXPECT_TRUE(import.commit());
        EXPECT_EQ(told, QStringList());
    }
    // Well below the connection's bound a stalled writer would wait out, and
    // roomy for a loaded machine.
    EXPECT_LT(took.elapsed(), 20000);
    // The reader's own insertion is refused in the system's words.
    PGconn* readerModule = sql::connect(db.srv().host, db.srv().port, db.name(), team.reader.name, QStringLiteral("secret"));
    {
        InsertionNameLock names(readerModule, kDmKind, 1);
        EXPECT_FALSE(names.ok());
        EXPECT_TRUE(names.error().startsWith(QStringLiteral("нет прав на запись в проект (база данных %1)").arg(db.name())))
            << names.error().toStdString();
    }
    PQfinish(readerModule);
    PQfinish(writer);
    PQfinish(reader);
}

// A writer's session that holds what the other writer needs, however it
// holds it (the position's row alone, the row locked and referred to by an
// element it inserted, the element table locked whole): the other writer's
// wait ends, naming him, and nothing is written meanwhile.
TEST(WriterLocks, AWaitForAnotherWriterIsBoundedAndNamesHim)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "bound");
    struct Holding
    {
        const char* how;
        const char* statements;
        bool table;
    };
    const Holding holdings[] = {
        {"the position's row", "SELECT 1 FROM positions WHERE position_id = 1 FOR NO KEY UPDATE", false},
        {"the row, and an element under it",
         "SELECT 1 FROM positions WHERE position_id = 1 FOR NO KEY UPDATE; "
         "INSERT INTO dm_elements (element_name, position_id) VALUES ('ДМ.1', 1)",
         false},
        {"the element table whole", "LOCK TABLE dm_elements IN SHARE MODE", true},
        // As the module takes a row: under a savepoint, which the row then names.
        {"the row, under a savepoint",
         "SAVEPOINT kept; SELECT 1 FROM positions WHERE position_id = 1 FOR NO KEY UPDATE; RELEASE SAVEPOINT kept",
         false},
    };
    for (const Holding& holding : holdings) {
        SCOPED_TRACE(holding.how);
        QString refused;
        PGconn* holder = team.secondHolding(holding.statements, &refused);
        ASSERT_EQ(refused, QString());
        PGconn* writer = team.module(team.writer);
        ASSERT_TRUE(sql::exec(writer, QStringLiteral("BEGIN")).commandOk());
        const WriterRowLock lock =
            holding.table ? lockTableForWriting(writer, QStringLiteral("dm_elements"), 300)
                          : lockRowsForWriting(writer, QStringLiteral("positions"), QStringLiteral("position_id"), {1}, 300);
        EXPECT_FALSE(lock.locked);
        EXPECT_EQ(lock.error, QString());
        EXPECT_EQ(lock.holders, lockHoldersText({{team.second.name, QStringLiteral("Velka engineer@field")}}));
        // The transaction goes on.
        EXPECT_TRUE(sql::exec(writer, QStringLiteral("SELECT 1")).tuplesOk());
        sql::exec(writer, QStringLiteral("ROLLBACK"));
        refusal(holder, QStringLiteral("ROLLBACK"));
        PQfinish(holder);
        PQfinish(writer);
    }
}

// A reader's open transaction on a table a pending step changes holds back
// the upgrade for a few seconds, not without end: the administrator's load
// names the reader and says to load again (never that he must load as the
// owner, nor that the administrator must first remove what was planted), and
// leaves the step for a later load, which brings it once the reader is gone.
// The steps: the stored drawings' check, and the removal of a trigger planted
// on the cycles.
TEST(WriterLocks, TheUpgradeWaitsBrieflyAndNamesWhoHoldsTheTables)
{
    VELKA_REQUIRE_DB();
    const struct
    {
        const char* tag;
        const char* pending;
        const char* table;
    } cases[] = {
        {"upgrade", "ALTER TABLE positions_files DROP CONSTRAINT positions_files_digest_matches", "positions_files"},
        {"planted",
         "CREATE SCHEMA plant; CREATE FUNCTION plant.note() RETURNS trigger LANGUAGE plpgsql AS "
         "$f$ BEGIN RETURN NULL; END $f$; CREATE TRIGGER plant_cycles AFTER INSERT ON public.cycles "
         "FOR EACH STATEMENT EXECUTE FUNCTION plant.note()",
         "cycles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        TestDatabase db;
        LockTeam team(db, QLatin1String(c.tag));
        db.exec(QLatin1String(c.pending));
        PGconn* reader = psqlAs(db.name(), team.reader.name, QStringLiteral("secret"));
        ASSERT_EQ(refusal(reader, QStringLiteral("BEGIN; SELECT count(*) FROM %1").arg(QLatin1String(c.table))), QString());

        const TestDatabase::Server s = TestDatabase::server();
        PGconn* admin = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        QElapsedTimer took;
        took.start();
        const schemaupgrade::Outcome held = schemaupgrade::upgrade(admin);
        EXPECT_LT(took.elapsed(), 15000);
        EXPECT_FALSE(held.upToDate);
        EXPECT_TRUE(held.busy);
        EXPECT_FALSE(held.administratorOnly);
        EXPECT_TRUE(held.error.contains(QStringLiteral("заняты незавершенными транзакциями других сеансов (%1")
                                            .arg(lockHoldersText({{team.reader.name, QString()}}))))
            << held.error.toStdString();
        // The administrator is told to wait for them.
        const QString said = schemaupgrade::report(held);
        EXPECT_TRUE(said.contains(QStringLiteral("Загрузите проект снова, когда названные сеансы завершат свои транзакции")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("пользователем-владельцем"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("пока это не уберет"))) << said.toStdString();

        refusal(reader, QStringLiteral("COMMIT"));
        const schemaupgrade::Outcome later = schemaupgrade::upgrade(admin);
        EXPECT_TRUE(later.upToDate) << later.error.toStdString();
        PQfinish(admin);
        PQfinish(reader);
    }
}

// Two programs loading the project at once take the upgrade in turn: the
// later waits for the earlier's transaction, then finds done what it did,
// where both changing the database's rights side by side failed with "tuple
// concurrently updated". The first program is played by psql-like steps in
// the order the module takes them.
TEST(WriterLocks, TwoLoadsAtOnceUpgradeInTurn)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString dbName = TestRole::quote(db.name());
    db.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO PUBLIC").arg(dbName));
    db.exec("BEGIN");
    db.exec("LOCK TABLE public.positions IN SHARE ROW EXCLUSIVE MODE");
    db.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(dbName));

    const TestDatabase::Server s = TestDatabase::server();
    PGconn* second = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(second), CONNECTION_OK);
    const int secondPid = PQbackendPID(second);
    schemaupgrade::Outcome outcome;
    std::atomic<bool> loaded{false};
    std::thread load([&] {
        outcome = schemaupgrade::upgrade(second);
        loaded = true;
    });
    const QString waits = QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1").arg(secondPid);
    bool waited = false;
    (void)waitUntil([&] { return (waited = db.scalar(waits) != "0") || loaded; });
    if (!waited) {
        db.exec("COMMIT");
        load.join();
        PQfinish(second);
        FAIL() << "the upgrade never waited for the held table";
    }
    EXPECT_EQ(db.scalar(waits), "1");
    db.exec("COMMIT");
    load.join();
    EXPECT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
    EXPECT_EQ(outcome.error, QString());
    PQfinish(second);
}

// A writer who locks a table whole (LOCK TABLE in any mode that keeps writers
// out, as a maintenance statement does) holds back no insertion and no import
// beyond the connection's one bound for every wait (set low here): each ends
// naming him, and nothing is written meanwhile.
TEST(WriterLocks, ATableLockedWholeIsWaitedForWithinTheConnectionsBoundAndNamed)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "table");
    struct Holding
    {
        const char* statement;
        const char* door;
    };
    const Holding holdings[] = {
        {"LOCK TABLE dm_elements IN SHARE MODE", "insertion"},
        {"LOCK TABLE dm_elements IN EXCLUSIVE MODE", "insertion"},
        {"LOCK TABLE dm_meas IN SHARE MODE", "import"},
        {"LOCK TABLE cycles IN SHARE ROW EXCLUSIVE MODE", "import"},
    };
    for (const Holding& holding : holdings) {
        SCOPED_TRACE(holding.statement);
        QString refused;
        PGconn* holder = team.secondHolding(holding.statement, &refused);
        ASSERT_EQ(refused, QString());
        PGconn* writer = team.module(team.writer);
        EXPECT_EQ(sql::exec(writer, QStringLiteral("SHOW lock_timeout")).text(0, 0), "30s");
        ASSERT_TRUE(sql::exec(writer, QStringLiteral("SET lock_timeout = 300")).commandOk());
        QElapsedTimer took;
        took.start();
        QString said;
        if (QLatin1String(holding.door) == QLatin1String("insertion")) {
            InsertionNameLock names(writer, kDmKind, 1);
            EXPECT_FALSE(names.ok());
            said = names.error();
        } else {
            MeasureImportWriter import(writer, {1});
            EXPECT_FALSE(import.takeTables({QStringLiteral("dm_meas")}));
            said = import.refusal();
        }
        EXPECT_LT(took.elapsed(), 20000);
        EXPECT_TRUE(said.contains(team.second.name)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("engineer"))) << said.toStdString();
        refusal(holder, QStringLiteral("ROLLBACK"));
        PQfinish(holder);
        PQfinish(writer);
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM dm_elements"), "0");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM dm_meas"), "0");
}

// Every door a writer may find held names the holder in the same words
// (lockHoldersText): the insertion (the position's row, the element table),
// the import (a measurement table), the upgrade and the drawing; a reader's
// write is refused in the system's words, never the server's.
TEST(WriterLocks, EveryDoorNamesWhoHoldsItAlikeAndAReadersWriteInTheSystemsWords)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "doors");
    db.exec("ALTER TABLE positions_files DROP CONSTRAINT positions_files_digest_matches");
    const QString named = lockHoldersText({{team.second.name, QStringLiteral("Velka engineer@field")}});
    struct Door
    {
        const char* name;
        const char* holding;
        std::function<QString(PGconn*)> said;
    };
    const auto insertion = [](PGconn* conn) {
        InsertionNameLock names(conn, kDmKind, 1);
        return names.ok() ? QString() : names.error();
    };
    const auto import = [](PGconn* conn) {
        MeasureImportWriter writer(conn, {1});
        return writer.takeTables({QStringLiteral("dm_meas")}) ? QString() : writer.refusal();
    };
    const Door doors[] = {
        {"insertion, the position's row", "SELECT 1 FROM positions WHERE position_id = 1 FOR NO KEY UPDATE", insertion},
        {"insertion, the element table", "LOCK TABLE dm_elements IN SHARE MODE", insertion},
        {"import, the measurement table", "LOCK TABLE dm_meas IN SHARE MODE", import},
        // A cycle's row kept without importing: waited for within the bound, not as another import.
        {"import, a cycle's row kept by no import", "SELECT 1 FROM cycles WHERE cycle_id = 1 FOR NO KEY UPDATE", import},
        {"upgrade", "SELECT count(*) FROM positions_files",
         [](PGconn* conn) { return schemaupgrade::upgrade(conn).error; }},
    };
    const TestDatabase::Server s = TestDatabase::server();
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        QString refused;
        PGconn* holder = team.secondHolding(door.holding, &refused);
        ASSERT_EQ(refused, QString());
        PGconn* waiting = QLatin1String(door.name) == QLatin1String("upgrade")
                              ? sql::connect(s.host, s.port, db.name(), s.user, s.password)
                              : team.module(team.writer);
        ASSERT_TRUE(sql::exec(waiting, QStringLiteral("SET lock_timeout = 300")).commandOk());
        const QString said = door.said(waiting);
        EXPECT_TRUE(said.contains(named)) << said.toStdString();
        refusal(holder, QStringLiteral("ROLLBACK"));
        PQfinish(holder);
        PQfinish(waiting);
    }

    // The drawing another writer holds.
    PGconn* second = team.module(team.second);
    ASSERT_EQ(takePositionDrawingHold(second, 1), DrawingHold::Held);
    PGconn* writer = team.module(team.writer);
    DrawingHolder holder;
    EXPECT_EQ(takePositionDrawingHold(writer, 1, &holder), DrawingHold::HeldElsewhere);
    EXPECT_TRUE(holder.describe().startsWith(lockHoldersText({{team.second.name, sql::applicationName()}})))
        << holder.describe().toStdString();
    PQfinish(second);
    PQfinish(writer);

    // The reader's insertion and import.
    PGconn* reader = sql::connect(s.host, s.port, db.name(), team.reader.name, QStringLiteral("secret"));
    const QString refused = QStringLiteral("нет прав на запись в проект (база данных %1)").arg(db.name());
    for (const auto& door : {std::function<QString(PGconn*)>(insertion), std::function<QString(PGconn*)>(import)}) {
        const QString said = door(reader);
        EXPECT_TRUE(said.startsWith(refused)) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("permission denied"))) << said.toStdString();
    }
    PQfinish(reader);
}

// An import that cannot have its cycles' rows for another reason than another
// writer's hold says why and writes nothing: a user who may add cycles but not
// change them is refused at once in the system's words, and a wait for
// another writer that the server ends (here cancelled) ends the import.
TEST(WriterLocks, AnImportDeniedTheCyclesRowsOtherwiseIsRefusedClearly)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "denied");
    TestRole adder("velka_lk_adder_denied");
    db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2; "
                           "GRANT INSERT ON cycles, dm_meas TO %2")
                .arg(TestRole::quote(db.name()), adder.quoted()));
    const TestDatabase::Server s = db.srv();
    PGconn* adding = sql::connect(s.host, s.port, db.name(), adder.name, QStringLiteral("secret"));
    ASSERT_EQ(PQstatus(adding), CONNECTION_OK);
    {
        QElapsedTimer took;
        took.start();
        MeasureImportWriter import(adding, {1});
        EXPECT_FALSE(import.takeTables({}));
        EXPECT_TRUE(import.refusal().startsWith(QStringLiteral("нет прав на запись в проект (база данных %1)")
                                                    .arg(db.name())))
            << import.refusal().toStdString();
        EXPECT_LT(took.elapsed(), 20000);
    }
    EXPECT_TRUE(sql::exec(adding, QStringLiteral("SELECT 1")).tuplesOk());
    PQfinish(adding);

    QString refused;
    PGconn* holder = team.secondHolding("SELECT 1 FROM cycles WHERE cycle_id = 1 FOR NO KEY UPDATE", &refused);
    ASSERT_EQ(refused, QString());
    PGconn* writer = team.module(team.writer);
    const QString pid = sql::exec(writer, QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    QStringList told;
    QString said;
    bool tablesTaken = true;
    std::atomic<bool> ended{false};
    std::thread import([&] {
        MeasureImportWriter waiting(writer, {1}, [&told](const QString& text) { told << text; });
        tablesTaken = waiting.takeTables({QStringLiteral("dm_meas")});
        said = waiting.refusal();
        ended = true;
    });
    const auto waits = [&] {
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'")
                             .arg(pid));
    };
    bool waited = false;
    (void)waitUntil([&] { return (waited = waits() == "1") || ended; });
    if (!waited) {
        refusal(holder, QStringLiteral("ROLLBACK"));
        import.join();
        PQfinish(holder);
        PQfinish(writer);
        FAIL() << "the import never waited for the held cycle";
    }
    db.scalar(QStringLiteral("SELECT pg_cancel_backend(%1)").arg(pid));
    import.join();
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(tablesTaken);
    EXPECT_TRUE(said.startsWith(QStringLiteral("ожидание измерений цикла (id=1) прервано сервером (")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("импорт ничего не записал, повторите его позже"))) << said.toStdString();
    refusal(holder, QStringLiteral("ROLLBACK"));
    PQfinish(holder);
    PQfinish(writer);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM dm_meas"), "0");
}

// Two writers import into one cycle at once, each through the module: the
// later one says whose import it waits for (named, though the earlier took
// the cycle's row under a savepoint), waits as long as that import lasts and
// then takes the cycle; its command has no wait beyond the bound to report.
TEST(WriterLocks, AnImportWaitingForAnotherImportOfTheCycleNamesIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LockTeam team(db, "twoimports");
    PGconn* first = team.module(team.writer);
    PGconn* second = team.module(team.second);
    ASSERT_EQ(PQstatus(first), CONNECTION_OK);
    ASSERT_EQ(PQstatus(second), CONNECTION_OK);
    const QString firstName = sql::exec(first, QStringLiteral("SELECT application_name FROM pg_stat_activity "
                                                              "WHERE pid = pg_backend_pid()"))
                                  .text(0, 0);
    auto earlier = std::make_unique<MeasureImportWriter>(first, QVector<int>{1});
    ASSERT_TRUE(earlier->refusal().isEmpty()) << earlier->refusal().toStdString();
    QStringList told;
    QString said;
    std::atomic<bool> toldOnce{false};
    std::atomic<bool> ended{false};
    QString unsaid;
    std::thread later([&] {
        const LockWaitBound command;
        {
            MeasureImportWriter waiting(second, {1}, [&](const QString& text) {
                told << text;
                toldOnce = true;
            });
            said = waiting.refusal();
        }
        // Nothing the command's door would add: no wait ran out.
        unsaid = command.unsaidWaitRefusal();
        ended = true;
    });
    const bool waited = waitUntil([&] { return toldOnce || ended; });
    // The earlier import ends: the later one goes on.
    EXPECT_TRUE(earlier->commit());
    earlier.reset();
    later.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(told, QStringList{QStringLiteral("\nИзмерения цикла (id=1) сейчас записывает %1: импорт ждет, пока тот "
                                               "закончит.")
                                    .arg(lockHoldersText({{team.writer.name, firstName}}))});
    EXPECT_EQ(said, QString());
    EXPECT_EQ(unsaid, QString());
    PQfinish(first);
    PQfinish(second);
}
