#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HostRun
{
    int exitCode;
    QString out;
};

// Runs the real host program with the module and a script.
HostRun runHost(const QTemporaryDir& dir, const QStringList& scriptLines)
{
    const QString script = dir.filePath("run.scr");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(scriptLines.join('\n').toUtf8() + "\n");
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Whatever the module would write beside the user's files stays in the test's folder.
    env.insert("HOME", dir.path());
    env.insert("PGPASSFILE", dir.filePath("pgpass"));
    p.setProcessEnvironment(env);
    p.start(CADHOST_PROGRAM, {"--module", VELKA_MODULE_FILE, "--script", script});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProjectCommandsProgram, SaveAsWritesTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("новый проект.velka"));
    const HostRun r = runHost(dir, {"VELKA_INSERT_DM_ENUMERATOR", "@dialog set constpart Марка.",
                                    "@dialog set counter 5", "@dialog click ok_btn",
                                    "VELKA_SAVEPROJECT_AS", "@file " + path});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("<VelkaProject>\r\n <Meta>\r\n")) << text.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("<Filename Value=\"%1\"/>").arg(path).toUtf8()));
    EXPECT_TRUE(text.contains(QStringLiteral("<DmEnumerator Prefix=\"Марка.\" Counter=\"5\" Trailing=\"1\"/>").toUtf8()));
}

TEST(ProjectCommandsProgram, CancelledDialogsWriteNothing)
{
    QTemporaryDir dir;
    const HostRun r = runHost(dir, {"VELKA_SAVEPROJECT_AS", "@file cancel", "VELKA_SAVEPROJECT", "@file cancel",
                                    "VELKA_LOADPROJECT", "@file cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.velka"}), QStringList());
}

TEST(ProjectCommandsProgram, SaveAskOnceThenKeepsThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.velka");
    const HostRun r = runHost(dir, {"VELKA_SAVEPROJECT", "@file " + path, "VELKA_INSERT_IGS_ENUMERATOR",
                                    "@dialog set counter 33", "@dialog click ok_btn", "VELKA_SAVEPROJECT"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(readAll(path).contains("Counter=\"33\""));
}
