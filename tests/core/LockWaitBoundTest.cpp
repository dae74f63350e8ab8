#include "core/LockWaitBound.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "support/TestDatabase.h"

namespace {

// A second session of the test's database, as a user's host opens it.
struct OtherSession
{
    PGconn* conn;
    explicit OtherSession(TestDatabase& db)
    {
        const TestDatabase::Server s = TestDatabase::server();
        conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    }
    ~OtherSession() { PQfinish(conn); }
    QString bound() { return sql::exec(conn, QStringLiteral("SHOW lock_timeout")).text(0, 0); }
    // The session's bound in milliseconds (0: none).
    int boundMs()
    {
        return sql::exec(conn, QStringLiteral("SELECT setting FROM pg_catalog.pg_settings WHERE name = 'lock_timeout'"))
            .toInt(0, 0, -1);
    }
};

} // namespace

// Another session keeps a table whole. Without a command's bound each
// statement waits the connection's bound anew; within one, the second wait
// has only what the first left (here nothing but the thirtieth each later
// wait keeps), a bound a piece of work set
// shorter for itself stays, and the session has its own bound back once the
// command ended. The refusal names the table and who keeps it. The statements'
// own time counts against the bound too, however long a loaded machine makes
// it: only what no statement's speed changes is asserted.
TEST(LockWaitBound, TheWaitsOfOneCommandShareOneBound)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    OtherSession user(db);
    ASSERT_EQ(PQstatus(user.conn), CONNECTION_OK);
    ASSERT_TRUE(sql::exec(user.conn, QStringLiteral("SET lock_timeout = 300")).commandOk());
    db.exec(QStringLiteral("BEGIN; LOCK TABLE cycles IN ACCESS EXCLUSIVE MODE"));

    const QString read = QStringLiteral("SELECT count(*) FROM cycles");
    EXPECT_EQ(sql::exec(user.conn, read).sqlState(), QStringLiteral("55P03"));
    EXPECT_EQ(user.bound(), QStringLiteral("300ms"));
    {
        const LockWaitBound command;
        EXPECT_TRUE(LockWaitBound::active());
        const sql::Result first = sql::exec(user.conn, read);
        EXPECT_EQ(first.sqlState(), QStringLiteral("55P03"));
        const ServerRefusal words = serverRefusal(user.conn, first);
        EXPECT_TRUE(words.words.contains(QStringLiteral("таблицу cycles держит пользователь %1")
                                             .arg(TestDatabase::server().user)))
            << words.words.toStdString();
        EXPECT_EQ(user.bound(), QStringLiteral("10ms"));
        EXPECT_EQ(sql::exec(user.conn, read).sqlState(), QStringLiteral("55P03"));
        {
            const LockWaitBound nested;
        }
        EXPECT_EQ(user.bound(), QStringLiteral("10ms"));
        // A read that failed says whose lock it waited for.
        const sql::FailureWatch reading;
        sql::exec(user.conn, read);
        EXPECT_TRUE(reading.message().contains(QStringLiteral("таблицу cycles держит"))) << reading.message().toStdString();
    }
    EXPECT_FALSE(LockWaitBound::active());
    EXPECT_EQ(user.bound(), QStringLiteral("300ms"));

    // Statements sent without waiting for their answer, alone or in a
    // pipeline, wait within the command's bound and spend it alike.
    for (const bool pipeline : {false, true}) {
        SCOPED_TRACE(pipeline ? "pipeline" : "sent");
        const LockWaitBound command;
        if (pipeline) {
            ASSERT_TRUE(sql::enterPipeline(user.conn));
            ASSERT_TRUE(sql::sendParams(user.conn, read, {}));
            ASSERT_TRUE(sql::pipelineSync(user.conn));
        } else {
            ASSERT_TRUE(sql::send(user.conn, read));
        }
        QString state;
        for (int nulls = 0; nulls < 2;) {
            const sql::Result r = sql::nextResult(user.conn);
            if (!r.get()) {
                if (!pipeline)
                    break;
                ++nulls;
                continue;
            }
            if (r.status() == PGRES_PIPELINE_SYNC)
                break;
            if (state.isEmpty())
                state = r.sqlState();
        }
        if (pipeline)
            ASSERT_TRUE(sql::exitPipeline(user.conn));
        EXPECT_EQ(state, QStringLiteral("55P03"));
        EXPECT_EQ(user.boundMs(), 10);
    }
    EXPECT_EQ(user.bound(), QStringLiteral("300ms"));

    // A shorter bound of the piece of work's own is never raised; a wait the
    // user was told of (none) stays unbounded.
    db.exec(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(sql::exec(user.conn, QStringLiteral("SET lock_timeout = 3000")).commandOk());
    {
        const LockWaitBound command;
        ASSERT_TRUE(sql::exec(user.conn, QStringLiteral("BEGIN; SET LOCAL lock_timeout = 20")).commandOk());
        EXPECT_EQ(user.bound(), QStringLiteral("20ms"));
        ASSERT_TRUE(sql::exec(user.conn, QStringLiteral("SET LOCAL lock_timeout = 0")).commandOk());
        {
            const ToldLockWait told;
            EXPECT_EQ(sql::exec(user.conn, QStringLiteral("SELECT pg_catalog.pg_sleep(3.1)")).status(), PGRES_TUPLES_OK);
        }
        EXPECT_EQ(user.bound(), QStringLiteral("0"));
        sql::exec(user.conn, QStringLiteral("ROLLBACK"));
        // The told wait of 3.1 s did not count: had it counted, the bound
        // would be spent down to its thirtieth (100 ms). The few statements
        // around it count, whatever they took.
        const int left = user.boundMs();
        EXPECT_GT(left, 100);
        EXPECT_LE(left, 3000);
    }
    {
        // A statement that waited for nothing but took long on a loaded
        // machine spends the bound as a wait does: never below its thirtieth.
        const LockWaitBound command;
        EXPECT_EQ(sql::exec(user.conn, QStringLiteral("SELECT pg_catalog.pg_sleep(3.1)")).status(), PGRES_TUPLES_OK);
        EXPECT_EQ(user.boundMs(), 100);
    }
}
