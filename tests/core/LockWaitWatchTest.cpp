#include <gtest/gtest.h>

#include "core/LockWaitBound.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "core/WriterRowLock.h"
#include "support/OutsideProgramWait.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A session of the test's database opened as a user's host opens it, with
// the bound of one wait `boundMs`.
struct Session
{
    PGconn* conn;
    Session(TestDatabase& db, int boundMs)
    {
        sql::setLockWaitMs(boundMs);
        const TestDatabase::Server s = TestDatabase::server();
        conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        sql::setLockWaitMs(0);
    }
    ~Session() { PQfinish(conn); }
    bool run(const QString& statement) { return sql::exec(conn, statement).ok(); }
};

// Waits until the backend `pid` waits for a lock, asked on `conn`; false when
// it never does.
bool waitsForLock(PGconn* conn, int pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kOutsideProgramMs) {
        const sql::Result r = sql::execParams(
            conn, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE pid = $1::integer AND NOT granted"),
            {pid});
        if (r.toInt(0, 0) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// How a piece of work that met the held rows ended: refused for a wait
// beyond the bound, in words that name who held them.
struct Ended
{
    bool waitRefused = false;
    QString words;
};
using Meet = std::function<Ended(PGconn*, const QString&)>;

// A statement's refusal as the module says it.
Ended endedBy(PGconn* conn, const sql::Result& r)
{
    return {r.sqlState() == QLatin1String("55P03"), serverRefusal(conn, r).words};
}

sql::Result firstOf(PGconn* conn, bool pipeline)
{
    sql::Result first;
    for (int ends = 0; ends < 2;) {
        sql::Result r = sql::nextResult(conn);
        if (!r.get()) {
            if (!pipeline)
                break;
            ++ends;
            continue;
        }
        if (r.status() == PGRES_PIPELINE_SYNC)
            break;
        if (!first.get())
            first = std::move(r);
    }
    return first;
}

} // namespace

// One statement meets a row one user holds, then a row another holds: the
// first lets go of his a while before the bound is spent, so the statement
// goes on to wait for the second. The server's bound of each wait alone
// would let it wait the whole bound once more; it is refused once its waits
// together reach the command's bound (with the slack of a look at it), alike
// sent and answered at once, sent ahead and answered later, in a pipeline,
// or taking the rows in turn for writing (as an import takes its cycles'),
// and the refusal is that of a wait beyond the bound, naming who holds the
// rows. The connection then goes on as before.
TEST(LockWaitWatch, OneStatementMeetingLocksInTurnWaitsOneBound)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE public.watch_rows (id integer PRIMARY KEY, v integer); "
                           "INSERT INTO public.watch_rows VALUES (1, 0), (2, 0)"));
    // Released at six tenths of the bound: without the watch the statement
    // would wait the bound again for the second row, 1.6 bounds in all.
    constexpr int kBoundMs = 5000;
    constexpr int kReleaseMs = kBoundMs * 6 / 10;
    constexpr int kAtMostMs = kBoundMs * 3 / 2;
    const QString update = QStringLiteral("UPDATE public.watch_rows SET v = v + 1 WHERE id IN (1, 2)");

    const struct
    {
        const char* name;
        Meet meet;
        // What the words say of the holder.
        const char* named;
    } cases[] = {
        {"answered at once", [](PGconn* conn, const QString& statement) { return endedBy(conn, sql::exec(conn, statement)); },
         "строки таблицы watch_rows держит пользователь %1"},
        {"sent",
         [](PGconn* conn, const QString& statement) {
             EXPECT_TRUE(sql::send(conn, statement));
             return endedBy(conn, firstOf(conn, false));
         },
         "строки таблицы watch_rows держит пользователь %1"},
        {"pipeline",
         [](PGconn* conn, const QString& statement) {
             EXPECT_TRUE(sql::enterPipeline(conn));
             EXPECT_TRUE(sql::sendParams(conn, statement, {}));
             EXPECT_TRUE(sql::pipelineSync(conn));
             const sql::Result first = firstOf(conn, true);
             EXPECT_TRUE(sql::exitPipeline(conn));
             return endedBy(conn, first);
         },
         "строки таблицы watch_rows держит пользователь %1"},
        {"locked for writing",
         [](PGconn* conn, const QString&) {
             EXPECT_TRUE(sql::exec(conn, QStringLiteral("BEGIN")).commandOk());
             const WriterRowLock lock =
                 lockRowsForWriting(conn, QStringLiteral("watch_rows"), QStringLiteral("id"), {1, 2}, kConnectionLockBound);
             EXPECT_TRUE(sql::exec(conn, QStringLiteral("ROLLBACK")).commandOk());
             EXPECT_TRUE(lock.error.isEmpty()) << lock.error.toStdString();
             return Ended{!lock.locked && lock.error.isEmpty(), lock.holders};
         },
         "пользователь %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session user(db, kBoundMs), first(db, kBoundMs), second(db, kBoundMs);
        ASSERT_EQ(PQstatus(user.conn), CONNECTION_OK);
        ASSERT_TRUE(first.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 1 FOR UPDATE")));
        ASSERT_TRUE(second.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 2 FOR UPDATE")));

        std::atomic<bool> released{false};
        std::thread releasing([&] {
            if (waitsForLock(first.conn, PQbackendPID(user.conn)))
                std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseMs));
            first.run(QStringLiteral("ROLLBACK"));
            released = true;
        });
        QElapsedTimer clock;
        bool releasedBeforeEnd = false;
        {
            const LockWaitBound command;
            clock.start();
            const Ended ended = c.meet(user.conn, update);
            const qint64 took = clock.elapsed();
            releasedBeforeEnd = released;
            EXPECT_TRUE(ended.waitRefused) << ended.words.toStdString();
            EXPECT_LT(took, kAtMostMs);
            EXPECT_TRUE(ended.words.contains(QString::fromUtf8(c.named).arg(TestDatabase::server().user)))
                << ended.words.toStdString();
        }
        releasing.join();
        // The statement did go on to the second row.
        EXPECT_TRUE(releasedBeforeEnd);
        ASSERT_TRUE(second.run(QStringLiteral("ROLLBACK")));
        EXPECT_EQ(PQtransactionStatus(user.conn), PQTRANS_IDLE);
        const sql::Result after = sql::exec(user.conn, update);
        EXPECT_TRUE(after.commandOk()) << after.error().toStdString();
        EXPECT_EQ(QString::fromLatin1(PQcmdTuples(after.get())), QStringLiteral("2"));
    }
}

// A statement that waits for nothing runs past the command's bound as long
// as it works: sleeping or busy, it is never cancelled, whether it began with
// the whole bound before it or nothing of it.
TEST(LockWaitWatch, AStatementThatWaitsForNothingRunsOn)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    constexpr int kBoundMs = 1000;
    const QString cases[] = {
        QStringLiteral("SELECT pg_catalog.pg_sleep(2.5)"),
        QStringLiteral("DO $$ DECLARE until timestamptz := pg_catalog.clock_timestamp() + interval '2.5 s'; "
                       "BEGIN WHILE pg_catalog.clock_timestamp() < until LOOP END LOOP; END $$"),
    };
    Session user(db, kBoundMs);
    ASSERT_EQ(PQstatus(user.conn), CONNECTION_OK);
    const LockWaitBound command;
    for (const bool spent : {false, true})
        for (const QString& statement : cases) {
            SCOPED_TRACE(statement.toStdString() + (spent ? " (bound spent)" : ""));
            const sql::Result r = sql::exec(user.conn, statement);
            EXPECT_TRUE(r.ok()) << r.error().toStdString();
        }
}
