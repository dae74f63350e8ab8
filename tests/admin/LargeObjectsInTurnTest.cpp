#include "core/SchemaUpgradePublic.h"
#include "core/Sql.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <vector>

// Administrators taking large objects back at the same moment (each new user
// does it in the maintenance database) take turns: none is refused because
// another updated the same functions' rows.
TEST(LargeObjects, TakenBackBySeveralSessionsAtOnceNoneIsRefused)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server s = TestDatabase::server();
    std::vector<PGconn*> sessions;
    for (int i = 0; i < 4; ++i) {
        sessions.push_back(sql::connect(s.host, s.port, db.name(), s.user, s.password, 5));
        ASSERT_EQ(PQstatus(sessions.back()), CONNECTION_OK);
    }
    const QByteArray statement = schemaupgrade::largeObjectsRevokeInTurn().toUtf8();
    for (int round = 0; round < 20; ++round) {
        for (PGconn* c : sessions)
            ASSERT_EQ(PQsendQuery(c, statement.constData()), 1);
        for (PGconn* c : sessions)
            while (PGresult* r = PQgetResult(c)) {
                EXPECT_NE(PQresultStatus(r), PGRES_FATAL_ERROR) << PQresultErrorMessage(r);
                PQclear(r);
            }
    }
    for (PGconn* c : sessions)
        PQfinish(c);
}
