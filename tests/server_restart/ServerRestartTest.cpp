#include "core/ImportLostConnection.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "support/OutsideProgramWait.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"

#include <QProcess>

#include <cstdio>
#include <unistd.h>

namespace {

// Restarts the test cluster with pg_ctl, as its owner when we are root.
bool restartServer(QString* output)
{
    const QString pgCtl = qEnvironmentVariable("VELKA_TEST_PGBIN") + "/pg_ctl";
    const QString data = qEnvironmentVariable("VELKA_TEST_PGDATA");
    // The server goes on logging where the tests read its log.
    const QString log = qEnvironmentVariableIsEmpty("VELKA_TEST_PGLOG") ? data + "/restart.log"
                                                                         : qEnvironmentVariable("VELKA_TEST_PGLOG");
    QStringList args{"-D", data, "-l", log, "-m", "fast", "-w", "restart"};
    QString program = pgCtl;
    if (geteuid() == 0) {
        args = QStringList{"-u", "postgres", "--", pgCtl} + args;
        program = "runuser";
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(kOutsideProgramMs);
    *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The connection survives a restart of the server: the next probe reconnects.
TEST(ServerRestart, ProbeReconnectsAfterTheServerRestarts)
{
    VELKA_REQUIRE_DB();
    if (qEnvironmentVariableIsEmpty("VELKA_TEST_PGDATA"))
        VELKA_SKIP_OR_FAIL("the test cluster's folder is not known");
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    ASSERT_TRUE(ctx.checkConnection());
    // Both ends give up on a silent network within the keepalives' two minutes.
    const sql::Result bound = sql::exec(ctx.Connection, QStringLiteral("SHOW tcp_user_timeout"));
    EXPECT_EQ(bound.tuplesOk() ? bound.text(0, 0) : QString(), QStringLiteral("120000"));
    const int before = PQbackendPID(ctx.Connection);

    QString output;
    ASSERT_TRUE(restartServer(&output)) << output.toStdString();

    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_TRUE(ctx.Connected);
    EXPECT_NE(PQbackendPID(ctx.Connection), before);
    EXPECT_TRUE(ctx.connectDatabase());
}

namespace {

// What the code writes to standard error while it lives (where libpq's own notices go).
class CapturedStderr
{
public:
    CapturedStderr() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(2);
        if (m_file)
            dup2(fileno(m_file), 2);
    }
    ~CapturedStderr()
    {
        restore();
        if (m_file)
            std::fclose(m_file);
    }
    QString text()
    {
        restore();
        if (!m_file)
            return QString();
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            bytes.append(buffer, int(n));
        return QString::fromUtf8(bytes);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved = -1;
};

} // namespace

// The server's last words to a session a restart ends ("FATAL: terminating connection due to
// administrator command") never reach the user raw: not through libpq's notices, not in the
// module's lost-connection messages.
TEST(ServerRestart, TheServersLastWordsNeverReachTheUserRaw)
{
    VELKA_REQUIRE_DB();
    if (qEnvironmentVariableIsEmpty("VELKA_TEST_PGDATA"))
        VELKA_SKIP_OR_FAIL("the test cluster's folder is not known");
    TestDatabase db;
    ProjectContext ctx;
    db.pointAt(ctx);
    ASSERT_TRUE(ctx.checkConnection());
    QString output;
    ASSERT_TRUE(restartServer(&output)) << output.toStdString();

    CapturedStderr err;
    const sql::Result dropped = sql::exec(ctx.Connection, QStringLiteral("select count(*) from projects"));
    EXPECT_TRUE(ctx.checkConnection());
    const QString written = err.text();
    EXPECT_FALSE(written.contains(QLatin1String("FATAL"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("terminating connection"))) << written.toStdString();
    EXPECT_FALSE(dropped.tuplesOk());
    // What a command prints of the failed statement is the module's.
    EXPECT_TRUE(dropped.error().startsWith(QStringLiteral("Соединение с сервером базы данных потеряно: сервер базы данных ")))
        << dropped.error().toStdString();
    EXPECT_FALSE(dropped.error().contains(QLatin1String("FATAL"))) << dropped.error().toStdString();

    struct Case {
        const char* raw;
        const char* said;
    };
    const Case cases[] = {
        {"FATAL:  terminating connection due to administrator command\nserver closed the connection unexpectedly\n\tThis "
         "probably means the server terminated abnormally\n\tbefore or while processing the request.\n",
         "сервер базы данных остановлен или перезапущен"},
        {"server closed the connection unexpectedly\n", "сервер базы данных закрыл соединение"},
        {"no connection to the server\n", "сервер базы данных закрыл соединение"},
        // The connection's bound on a silent network ran out (keepalives or the user timeout).
        {"could not receive data from server: Connection timed out\n", "сервер не отвечает (сеть недоступна)"},
        {"", "сервер базы данных закрыл соединение"},
        {"could not translate host name \"x\"", "could not translate host name \"x\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lostConnectionReason(QString::fromUtf8(c.raw)), QString::fromUtf8(c.said)) << c.raw;
    EXPECT_FALSE(importLostConnectionText(QString::fromUtf8(cases[0].raw)).contains(QLatin1String("FATAL")));
}
