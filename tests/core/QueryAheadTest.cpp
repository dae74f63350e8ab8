#include "core/Sql.h"
#include "support/TestDatabase.h"

// A query sent ahead gives what execParams gives for it, taken at once or
// after other statements ran on the connection meanwhile (those take its rows
// and it is asked again); one never taken leaves the connection free.
TEST(QueryAhead, GivesTheStatementsRowsWhateverRanMeanwhile)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString statement = QStringLiteral("SELECT g, g * 2 FROM generate_series(1, $1::integer) g");
    for (int meanwhile : {0, 1, 2}) {
        sql::QueryAhead ahead(db.conn(), statement, {3000});
        EXPECT_TRUE(ahead.pending());
        for (int i = 0; i < meanwhile; ++i)
            EXPECT_EQ(sql::exec(db.conn(), QStringLiteral("SELECT 7")).text(0, 0), QStringLiteral("7"));
        const sql::Result r = ahead.take();
        EXPECT_FALSE(ahead.pending());
        ASSERT_TRUE(r.tuplesOk()) << meanwhile;
        ASSERT_EQ(r.rows(), 3000) << meanwhile;
        EXPECT_EQ(r.text(2999, 1), QStringLiteral("6000")) << meanwhile;
        EXPECT_EQ(PQtransactionStatus(db.conn()), PQTRANS_IDLE);
    }
    {
        sql::QueryAhead dropped(db.conn(), statement, {200000});
        // One asked in its place drops it first.
        dropped = sql::QueryAhead(db.conn(), statement, {2});
    }
    EXPECT_EQ(PQtransactionStatus(db.conn()), PQTRANS_IDLE);
    EXPECT_EQ(sql::exec(db.conn(), QStringLiteral("SELECT 8")).text(0, 0), QStringLiteral("8"));
}

// The server refuses the statement, or drops the session while the rows are
// awaited: take() gives the failure, and the work's watch notes it as it
// notes a failed execParams.
TEST(QueryAhead, AFailureIsTheWorksFailure)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    {
        const sql::FailureWatch watch;
        sql::QueryAhead ahead(db.conn(), QStringLiteral("SELECT 1 / ($1::integer - 1)"), {1});
        EXPECT_FALSE(ahead.take().tuplesOk());
        EXPECT_TRUE(watch.failed());
        EXPECT_FALSE(watch.message().isEmpty());
    }
    const TestDatabase::Server& s = db.srv();
    PGconn* session = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(session), CONNECTION_OK);
    {
        const sql::FailureWatch watch;
        sql::QueryAhead ahead(session, QStringLiteral("SELECT pg_sleep(0.5), 1"), {});
        db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(session)));
        EXPECT_FALSE(ahead.take().tuplesOk());
        EXPECT_TRUE(watch.failed());
        EXPECT_FALSE(watch.message().isEmpty());
    }
    PQfinish(session);
}
