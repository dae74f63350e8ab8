#include "core/ProjectContext.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"

#include <QProcess>
#include <unistd.h>

namespace {

// Restarts the test cluster with pg_ctl, as its owner when we are root.
bool restartServer(QString* output)
{
    const QString pgCtl = qEnvironmentVariable("VELKA_TEST_PGBIN") + "/pg_ctl";
    const QString data = qEnvironmentVariable("VELKA_TEST_PGDATA");
    QStringList args{"-D", data, "-l", data + "/restart.log", "-m", "fast", "-w", "restart"};
    QString program = pgCtl;
    if (geteuid() == 0) {
        args = QStringList{"-u", "postgres", "--", pgCtl} + args;
        program = "runuser";
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(120000);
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
    const int before = PQbackendPID(ctx.Connection);

    QString output;
    ASSERT_TRUE(restartServer(&output)) << output.toStdString();

    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_TRUE(ctx.Connected);
    EXPECT_NE(PQbackendPID(ctx.Connection), before);
    EXPECT_TRUE(ctx.connectDatabase());
}
