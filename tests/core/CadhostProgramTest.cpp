#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct HostRun
{
    int exitCode;
    QString out;
};

// Runs the real host program with the module and a script.
HostRun runHost(const QStringList& scriptLines, const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString script = dir.filePath("run.scr");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(scriptLines.join('\n').toUtf8() + "\n");
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QStringList args{"--module", VELKA_MODULE_FILE};
    if (!scriptLines.isEmpty())
        args << "--script" << script;
    p.start(CADHOST_PROGRAM, args + extra);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

TEST(CadhostProgram, AboutBoxClosedFromAScript)
{
    const HostRun r = runHost({"VELKA_ABOUT", "@dialog click Закрыть"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TEST(CadhostProgram, DialogLeftWaitingFailsTheRun)
{
    const HostRun r = runHost({"VELKA_ABOUT"});
    EXPECT_NE(r.exitCode, 0);
}

TEST(CadhostProgram, DemoPaletteToggles)
{
    const HostRun r = runHost({"HELLOQTPALETTE", "HELLOQTPALETTE", "_HELLOQTPALETTE"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TEST(CadhostProgram, UnknownCommandIsReported)
{
    const HostRun r = runHost({"VELKA_NO_SUCH"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Неизвестная команда"))) << r.out.toStdString();
}

TEST(CadhostProgram, ListsTheModulesCommands)
{
    const HostRun r = runHost({}, {"--list-commands"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("VELKA\t_VELKA_ABOUT\tVELKA_ABOUT\t1")) << r.out.toStdString();
}
