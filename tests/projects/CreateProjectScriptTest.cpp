#include "ProjectFixture.h"

#include "core/Sql.h"
#include "projects/ProjectCreation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Runs the real host program with the module and a script; returns its exit code.
int runHostScript(const QTemporaryDir& dir, const QStringList& lines, QString* output)
{
    QFile f(dir.filePath("run.scr"));
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(lines.join('\n').toUtf8() + "\n");
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Whatever the module writes beside the user's files stays in the test's folder.
    env.insert("HOME", dir.path());
    env.insert("PGPASSFILE", dir.filePath("pgpass"));
    p.setProcessEnvironment(env);
    p.start(CADHOST_PROGRAM, {"--module", VELKA_MODULE_FILE, "--script", f.fileName()});
    p.waitForFinished(120000);
    *output = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(CreateProjectScript, TheWizardRunsFromAHostScript)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    const QString name = QStringLiteral("velka_script_%1_%2")
                             .arg(QString::number(QCoreApplication::applicationPid()),
                                  QString::number(QRandomGenerator::global()->bounded(100000)));
    QTemporaryDir dir;
    const QString projectFile = dir.filePath("script.velka");
    QString output;
    const int rc = runHostScript(dir,
        {
            "VELKA_NEW_PROJECT",
            "@dialog set SQL_host " + s.host,
            "@dialog set SQL_port " + s.port,
            "@dialog set Username " + s.user,
            "@dialog set Password " + s.password,
            "@dialog set Database " + name,
            // The module's projection list: the second projection replaces the default text.
            "@dialog choose ProjectionCombo #2",
            "@dialog click btn_testconnect",
            "@dialog click NextBtn",
            QStringLiteral("@dialog set ProjectName Скриптовый проект"),
            "@dialog set ProjectCode S-1",
            QStringLiteral("@dialog set ProjectOrganization Организация"),
            "@dialog click NextBtn",
            "@dialog click btn_OpenProject",
            "@file " + projectFile,
            "@dialog check CopyTemplateCB off",
            "@dialog click CreateBtn",
            QStringLiteral("@dialog click Закрыть"),
            // The module now works in the new project: saving writes it again.
            "VELKA_SAVEPROJECT",
        },
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Успешная загрузка проекта %1").arg(projectFile))) << output.toStdString();
    QFile written(projectFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray fileText = written.readAll();
    EXPECT_TRUE(fileText.contains(name.toUtf8())) << fileText.constData();
    EXPECT_TRUE(fileText.contains(QStringLiteral("Скриптовый проект").toUtf8()));

    ProjectContext check;
    check.SQLHost = s.host;
    check.SQLPort = s.port;
    check.SQLUser = s.user;
    check.SQLPass = s.password;
    check.SQLDatabase = name;
    ASSERT_TRUE(check.reconnect()) << output.toStdString();
    EXPECT_EQ(sql::exec(check.Connection, "select count(*) from information_schema.tables where table_name='positions'").text(0, 0), "1");
    const auto projections = projectCreation::readProjectionList(QStringLiteral(VELKA_MODULE_DIR "/config/msk_proj.csv"));
    ASSERT_GE(projections.size(), 2);
    EXPECT_EQ(sql::exec(check.Connection, "select proj4text from spatial_ref_sys where srid=9999").text(0, 0),
              projections[1].second);
    EXPECT_EQ(sql::exec(check.Connection, "select name from projects").text(0, 0), QStringLiteral("Скриптовый проект"));
    EXPECT_TRUE(QFileInfo(dir.filePath("temp")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("templates")).isDir());
    check.SQLHost.clear();
    check.reconnect();
    TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}
