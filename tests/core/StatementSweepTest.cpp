// Every place in module/ and host/ that hands libpq a statement is listed
// with its class (tests/core/StatementSweep.txt): a statement sent around the
// shared path, which counts the command's bound for waits, fails until it is
// said why it may.

#include "support/SourceSweep.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The libpq calls that send a statement, or the rows of a COPY, to the server.
const QRegularExpression& statementCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\bPQ(exec|execParams|execPrepared|prepare|describePrepared|describePortal|fn|)"
        R"(sendQuery|sendQueryParams|sendQueryPrepared|sendPrepare|sendDescribePrepared|sendDescribePortal|)"
        R"(putCopyData|putCopyEnd)\s*\()"));
    return re;
}

} // namespace

TEST(StatementSweep, EveryPlaceAStatementLeavesForTheServerIsListedWithItsClass)
{
    const sourcesweep::List sweep = sourcesweep::readList(QStringLiteral("tests/core/StatementSweep.txt"));
    EXPECT_TRUE(sweep.faults.isEmpty()) << sweep.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.classes.contains(QStringLiteral("shared")));

    const QMap<QString, int> found =
        sourcesweep::countedCalls(statementCall(), {QStringLiteral("module"), QStringLiteral("host")});
    ASSERT_FALSE(found.isEmpty());
    const QStringList differences = sourcesweep::differences(found, sweep);
    EXPECT_TRUE(differences.isEmpty()) << "tests/core/StatementSweep.txt is behind the sources:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

// The sweep finds what it is meant to find: each way a statement or its rows
// is sent, several on a line, and no look-alike.
TEST(StatementSweep, TheSweepCountsEveryWayOfSending)
{
    const struct
    {
        const char* line;
        int calls;
    } cases[] = {
        {"PGresult* r = PQexec(conn, \"SELECT 1\");", 1},
        {"PQexecParams(c, s, 1, nullptr, v, nullptr, nullptr, 0); PQexecPrepared (c, n, 0, 0, 0, 0, 0);", 2},
        {"PQprepare(c, n, s, 0, nullptr) && PQsendPrepare(c, n, s, 0, nullptr) && PQsendQuery(c, s);", 3},
        {"PQsendQueryParams(c, s, 0, 0, 0, 0, 0, 0) + PQsendQueryPrepared(c, n, 0, 0, 0, 0, 0);", 2},
        {"PQputCopyData(c, b, n) == 1 && PQputCopyEnd(c, nullptr) == 1;", 2},
        {"PQdescribePrepared(c, n); PQsendDescribePortal(c, p); PQfn(c, 1, 0, 0, 0, 0, 0);", 3},
        {"PQgetResult(c); PQexecStatus(c); PQresultStatus(r); PQputCopyDataX(c); myPQexec(c);", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sourcesweep::callsIn(statementCall(), QString::fromUtf8(c.line)), c.calls) << c.line;
    }
}
