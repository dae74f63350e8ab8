#include "ExchangeDbFixture.h"

#include "elements/ElementRecord.h"
#include "exchange/ElementImportRun.h"

// The server drops the project's session (a restart, an administrator) while
// code holds the connection: the holders must never be left with a freed one,
// and a write that began its transaction on the lost session must not go on
// outside it on another.

namespace {

ImportRow newRow(const QString& name, double x)
{
    ImportRow r;
    r.name = name;
    r.x = r.y = r.z = x;
    r.valid = true;
    r.positionId = 1;
    return r;
}

void dropSession(TestDatabase& db, PGconn* conn)
{
    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(conn)));
}

} // namespace

TEST_F(ExchangeDbTest, ARunBuiltAfterTheSessionWasDroppedWritesOnTheConnectionItWasGiven)
{
    PGconn* held = conn();
    const int before = PQbackendPID(held);
    dropSession(db(), held);
    // Building the run reads the state colours, which finds the session gone.
    ElementImportRun run(held, {"dm", "dm_elements", false, 0, 1}, [](MatchState, const QString&) { return ElementImportRun::NoAnswer; });
    EXPECT_EQ(conn(), held);
    ASSERT_EQ(PQstatus(held), CONNECTION_OK);
    EXPECT_NE(PQbackendPID(held), before);
    QVector<ImportRow> rows = {newRow("N1", 1), newRow("N2", 2)};
    HostTranscript out;
    EXPECT_TRUE(run.run(rows)) << out.text().toStdString();
    EXPECT_EQ(db().rows("select element_name from dm_elements where element_name like 'N%' order by 1"), (QStringList{"N1", "N2"}));
}

TEST_F(ExchangeDbTest, ASessionLostInTheMiddleOfARunLeavesNothingOfIt)
{
    PGconn* held = conn();
    // The question is open when the server drops the session; meanwhile other
    // code of the host (a palette) checks the connection.
    ConnStatusType duringRun = CONNECTION_OK;
    ElementImportRun run(held, {"dm", "dm_elements", false, 0, 1}, [&](MatchState, const QString&) {
        dropSession(db(), held);
        projectContext().checkConnection();
        duringRun = PQstatus(conn());
        EXPECT_EQ(conn(), held);
        return ElementImportRun::Yes;
    });
    QVector<ImportRow> rows = {newRow("N1", 1), newRow("ДМ.1", 3), newRow("N2", 2)};
    HostTranscript out;
    EXPECT_FALSE(run.run(rows));
    // The run's session stayed the lost one: nothing went on on a new session.
    EXPECT_EQ(duringRun, CONNECTION_BAD);
    EXPECT_EQ(db().rows("select element_id, element_name, x from dm_elements order by 1"),
              (QStringList{"11|ДМ.1|500000", "12|ДМ.2|500010", "13|ДМ.3|500020"}));
    EXPECT_FALSE(out.text().contains(QStringLiteral("завершен"))) << out.text().toStdString();

    // Once the write is over, the next check opens the session again, in place.
    EXPECT_TRUE(projectContext().checkConnection());
    EXPECT_EQ(conn(), held);
    EXPECT_EQ(PQstatus(held), CONNECTION_OK);
}
