/*
 * Runs the project wizard in a separate host run fed by a script, then checks the exit code, the
 * output, the project file, the new database and the folders. The script lines follow the order of
 * the wizard's pages, and the results are read from outside over a connection of the test's own.
 * The database outlives the host run, so the test drops it at the end.
 */
#include "ProjectFixture.h"

#include "core/Sql.h"
#include "projects/ProjectCreation.h"
#include "support/HostProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

TEST(CreateProjectScript, TheWizardRunsFromAHostScript)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    // The process id and a random number keep runs that share one server from meeting on the same
    // name.
    const QString name = QStringLiteral("velka_script_%1_%2")
                             .arg(QString::number(QCoreApplication::applicationPid()),
                                  QString::number(QRandomGenerator::global()->bounded(100000)));
    QTemporaryDir dir;
    const QString projectFile = dir.filePath("script.velka");
    // The order matters: the wizard does not leave the server page without a successful test, and
    // the @file line answers the file dialog opened by the click before it. The last click looks
    // for the button by its caption, which it gets only after a successful creation.
    const HostRun r = runHostScript(dir.path(),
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
            // Everything else as the wizard proposes it, report templates copied.
            "@dialog click CreateBtn",
            QStringLiteral("@dialog click Закрыть"),
            // The module now works in the new project: saving writes it again.
            "VELKA_SAVEPROJECT",
        });
    const QString& output = r.out;
    EXPECT_EQ(r.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Успешная загрузка проекта %1").arg(projectFile))) << output.toStdString();
    QFile written(projectFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray fileText = written.readAll();
    EXPECT_TRUE(fileText.contains(name.toUtf8())) << fileText.constData();
    EXPECT_TRUE(fileText.contains(QStringLiteral("Скриптовый проект").toUtf8()));

    // A separate context, so that the checks see what is really stored on the server and leave the
    // module's shared context alone.
    ProjectContext check;
    check.SQLHost = s.host;
    check.SQLPort = s.port;
    check.SQLUser = s.user;
    check.SQLPass = s.password;
    check.SQLDatabase = name;
    ASSERT_TRUE(check.reconnect()) << output.toStdString();
    EXPECT_EQ(sql::exec(check.Connection, "select count(*) from information_schema.tables where table_name='positions'").text(0, 0), "1");
    // The script's #2 counts from one, so it matches projections[1] here; the size check guards
    // that index.
    const auto projections = projectCreation::readProjectionList(QStringLiteral(VELKA_MODULE_DIR "/config/msk_proj.csv"));
    ASSERT_GE(projections.size(), 2);
    EXPECT_EQ(sql::exec(check.Connection, "select proj4text from spatial_ref_sys where srid=9999").text(0, 0),
              projections[1].second);
    EXPECT_EQ(sql::exec(check.Connection, "select name from projects").text(0, 0), QStringLiteral("Скриптовый проект"));
    // The project's folders are made in one named after the project file, not loose beside it.
    EXPECT_TRUE(QFileInfo(dir.filePath("script/temp")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("script/templates")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("temp")));
    const QStringList shipped = QDir(QStringLiteral(VELKA_MODULE_DIR "/templates")).entryList(QDir::Files);
    // Makes sure that the shipped list is not empty, otherwise the comparison below could pass
    // with nothing copied. Both lists come sorted by name, so they can be compared directly.
    EXPECT_TRUE(shipped.contains("title_page.docx.xml")) << shipped.join(' ').toStdString();
    EXPECT_EQ(QDir(dir.filePath("script/templates")).entryList(QDir::Files), shipped);
    // With the host cleared, reconnect() lets go of the new database before it is dropped; FORCE
    // ends any session still open on it.
    check.SQLHost.clear();
    check.reconnect();
    TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}
