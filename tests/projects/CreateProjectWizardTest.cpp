/*
 * Drives the project creation wizard through its widgets and checks what it shows, logs and leaves
 * on disk and on the server. Most tests queue a lambda with HostDialogDriver and then call
 * cmdNewProject(); the lambda runs while the dialog is open, fills the fields and copies texts
 * into locals that are checked after it has closed. Boxes opened by the dialog need answers of
 * their own, queued before the click that brings them up. The module's context is shared between
 * tests, so those that change it through a created project or a proposed server reset it
 * afterwards.
 */
#include "ProjectFixture.h"
#include "support/ScopedPassFile.h"

#include "core/Sql.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "projects/CreateProjectForm.h"
#include "projects/ProjectCreation.h"
#include "projects/ProjectCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using A = QWidget*;
namespace act = HostDialogActions;

namespace {

// The process id separates runs and the random number, 0 to 99999, separates names within one:
// velka_new may become velka_new_4321_907.
QString uniqueName(const QString& stem)
{
    return QStringLiteral("%1_%2_%3").arg(stem, QString::number(QCoreApplication::applicationPid()),
                                          QString::number(QRandomGenerator::global()->bounded(100000)));
}

// The created database is dropped at the end; the module's context, which
// loads the new project, lets go of it first. Passwords written on the way go
// to a file of the test's own.
struct DroppedAtEnd
{
    QString name;
    // Must stay above passFile, whose initializer takes a path in this folder. Members are
    // destroyed in reverse order, so the folder also outlasts the object that uses it.
    QTemporaryDir passDir;
    ScopedPassFile passFile{passDir.filePath("pgpass")};
    explicit DroppedAtEnd(const QString& n) : name(n) {}
    // The body runs before the members are destroyed, so the test's own password file is still in
    // force during the reconnect and the drop.
    ~DroppedAtEnd()
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost.clear();
        ctx.SQLDatabase.clear();
        ctx.reconnect();
        ctx.Connected = false;
        // Back to "nothing chosen", so that a later test does not start with ids from a database
        // that no longer exists.
        ctx.ProjectID = ctx.PositionID = ctx.ObjectID = ctx.SubobjectID = -1;
        ctx.ProjectFilePath.clear();
        // IF EXISTS covers the tests in which the wizard has already dropped its database or never
        // made one.
        TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
};

// Asks the server's catalogue over a connection of its own, so the database in question need not
// exist or be connected to.
bool databaseExists(const QString& name)
{
    TestDatabase probe;
    return probe.scalar(QStringLiteral("select count(*) from pg_database where datname = '%1'").arg(name)) == "1";
}

// Call this before the connection test, since changing a server field makes the form ask for a new
// one. The schema path is set too, so a test that wants another script has to replace it
// afterwards.
void fillServerPage(QWidget* d, const QString& database)
{
    const TestDatabase::Server s = TestDatabase::server();
    act::setText(d, "SQL_host", s.host);
    act::setText(d, "SQL_port", s.port);
    act::setText(d, "Username", s.user);
    act::setText(d, "Password", s.password);
    act::setText(d, "Database", database);
    act::setText(d, "SchemaPath", QStringLiteral(VELKA_SOURCE_DIR "/resources/database.sql"));
}

// Tries the widget classes in turn. qobject_cast gives null for null, so a missing widget ends in
// an empty string just like one of another class, such as a label; label texts are therefore read
// through findChild().
QString textOf(QWidget* d, const char* name)
{
    QWidget* w = act::find(d, name);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return QString();
}

// Counted from zero: 0 is the server page, 1 the project's details and 2 its files and folders.
int pageOf(QWidget* d)
{
    return d->findChild<QTabWidget*>("tabWidget")->currentIndex();
}

// The next modal box: its text is recorded and it is closed.
void expectWarning(QStringList* seen)
{
    // Only queues the answer, so it has to come before the action that opens the box. The pointer
    // is used when the box appears, hence the list must live until then.
    HostDialogDriver::instance().answerNext([seen](QWidget* box) {
        *seen << box->windowTitle() + ": " + box->property("text").toString();
        // The click that opened the box does not return until the box is closed.
        act::accept(box);
    });
}

} // namespace

TEST(CreateProjectWizard, CreatesTheProjectEndToEnd)
{
    VELKA_REQUIRE_DB();
    DroppedAtEnd db(uniqueName("velka_new"));
    QTemporaryDir dir;
    const QString projectFile = dir.filePath("proj/new.velka");
    QDir().mkpath(dir.filePath("proj"));
    // The sample lies in a subfolder, so the check at the end also shows that templates are copied
    // with their folder structure.
    QDir().mkpath(dir.filePath("module_templates/reports"));
    QFile sample(dir.filePath("module_templates/reports/sample.docx"));
    ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
    sample.write("docx");
    sample.close();
    // Set before the command runs, so that the wizard copies this small folder and not the
    // module's own templates.
    projectContext().TemplateDir = dir.filePath("module_templates");

    QString log, closeText, connOutput;
    QStringList warnings;
    // Not a valid page index, so the check below fails if the step that sets it was never reached.
    int pageAfterTest = -1;
    // Capturing by reference is sound here because the lambda runs inside cmdNewProject(), while
    // these locals still exist.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Создание проекта"));
        EXPECT_EQ(textOf(d, "Proj4Text").left(11), "+proj=tmerc");
        // Moving on without a test is refused.
        expectWarning(&warnings);
        act::click(d, "NextBtn");
        fillServerPage(d, db.name);
        act::click(d, "btn_testconnect");
        connOutput = textOf(d, "ConnOutput");
        act::click(d, "NextBtn");
        pageAfterTest = pageOf(d);
        // Page 1 needs name, code and organisation.
        expectWarning(&warnings);
        act::click(d, "NextBtn");
        act::setText(d, "ProjectName", QStringLiteral("Мост O'Brien"));
        act::setText(d, "ProjectCode", "M-1");
        act::setText(d, "ProjectOrganization", QStringLiteral("Изыскатель"));
        act::setText(d, "ProjectDescriprion", QStringLiteral("Тестовый участок"));
        act::click(d, "NextBtn");
        // The answer is queued first, because the click opens the file dialog and waits for it.
        HostFileAnswers::instance().push(projectFile);
        act::click(d, "btn_OpenProject");
        act::click(d, "CreateBtn");
        // The click returns only after the creation has ended, so the log is complete here.
        log = textOf(d, "CreateLog");
        closeText = textOf(d, "CancelBtn");
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    // Shows that every expected box really appeared; an answer left over would also be given to
    // the wrong dialog in a later test.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // The exact list proves the order and that no other warning came up between the two.
    EXPECT_EQ(warnings, (QStringList{
        QStringLiteral("Внимание: Пожалуйста, выполните успешный тест соединения с базой данных перед переходом к следующему шагу."),
        QStringLiteral("Внимание: Пожалуйста, заполните все обязательные поля (Наименование, Шифр, Организация).")}));
    EXPECT_TRUE(connOutput.contains(QStringLiteral("Всё хорошо, можно создавать базу данных."))) << connOutput.toStdString();
    EXPECT_FALSE(connOutput.contains(TestDatabase::server().password));
    EXPECT_EQ(pageAfterTest, 1);
    EXPECT_TRUE(log.endsWith(QStringLiteral("\n\nПроект успешно создан!"))) << log.toStdString();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Наименование проекта: OK\nШифр проекта: OK\nОрганизация: OK\n"
                                              "Описание проекта: OK\nРабочая папка проекта:  Создаём OK\n"
                                              "Папка временных файлов:  Создаём OK\n"
                                              "Папка шаблонов:  Создаём OK\n Копируем шаблоны OK\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Запись файла проекта\n ") + projectFile)) << log.toStdString();
    EXPECT_EQ(closeText, QStringLiteral("Закрыть"));

    // The project file was written and the module now works in the new project.
    QFile written(projectFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray fileText = written.readAll();
    EXPECT_TRUE(fileText.startsWith("<VelkaProject>")) << fileText.constData();
    EXPECT_TRUE(fileText.contains(db.name.toUtf8()));
    const ProjectContext& global = projectContext();
    EXPECT_TRUE(global.Connected);
    EXPECT_EQ(global.SQLDatabase, db.name);
    EXPECT_EQ(global.ProjectName, QStringLiteral("Мост O'Brien"));
    // The project's folders go into one named after the project file, beside it.
    EXPECT_EQ(global.WorkDir, dir.filePath("proj/new"));
    // A new project has no positions yet, so none may be left chosen from whatever was open
    // before.
    EXPECT_EQ(global.PositionID, -1);

    // Folders and the copied templates.
    EXPECT_TRUE(QFileInfo(dir.filePath("proj/new/temp")).isDir());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("proj/new/templates/reports/sample.docx")));

    // The new database: the schema, the projection and the project row.
    TestDatabase::Server s = TestDatabase::server();
    // Connects anew with the server's details instead of using the module's context, so the checks
    // do not depend on what the wizard left there.
    ProjectContext check;
    check.SQLHost = s.host;
    check.SQLPort = s.port;
    check.SQLUser = s.user;
    check.SQLPass = s.password;
    check.SQLDatabase = db.name;
    ASSERT_TRUE(check.reconnect());
    // The count reaches 4 only if each of the named tables exists.
    EXPECT_EQ(sql::exec(check.Connection, "select count(*) from information_schema.tables where table_name in "
                                          "('positions','contours','ucs_data','dm_elements')").text(0, 0), "4");
    EXPECT_EQ(sql::exec(check.Connection, "select auth_name from spatial_ref_sys where srid=9999").text(0, 0), "VELKA");
    const sql::Result project = sql::exec(check.Connection, "select name, code, owner, location from projects");
    ASSERT_EQ(project.rows(), 1);
    // The apostrophe in the name would end an SQL literal early if it were not quoted correctly on
    // the way in.
    EXPECT_EQ(project.text(0, 0), QStringLiteral("Мост O'Brien"));
    EXPECT_EQ(project.text(0, 1), "M-1");
    EXPECT_EQ(project.text(0, 2), QStringLiteral("Изыскатель"));
    EXPECT_EQ(project.text(0, 3), QStringLiteral("Тестовый участок"));
    EXPECT_EQ(sql::exec(check.Connection, "select pg_catalog.pg_get_userbyid(datdba) from pg_database "
                                          "where datname = current_database()").text(0, 0), s.user);
}

TEST(CreateProjectWizard, ExistingDatabaseAndEmptyFieldsStopTheTest)
{
    VELKA_REQUIRE_DB();
    // Its own database serves as the taken name, so nothing has to be created or dropped for this
    // test.
    TestDatabase existing;
    QStringList warnings;
    QString output;
    // Starts as the opposite of what is expected, so the check cannot pass without the value
    // having been read from the form.
    bool tested = true;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* form = static_cast<CreateProjectForm*>(d);
        fillServerPage(d, existing.name());
        act::click(d, "btn_testconnect");
        output = textOf(d, "ConnOutput");
        tested = form->connectionTested();
        act::setText(d, "Database", "");
        expectWarning(&warnings);
        act::click(d, "btn_testconnect");
        // Creation without a successful test is refused too.
        expectWarning(&warnings);
        // Called directly because the buttons would not lead this far: the page with the create
        // button cannot be reached without a successful test.
        form->createProject();
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    EXPECT_FALSE(tested);
    EXPECT_TRUE(output.endsWith(QStringLiteral("База данных уже существует. \n"))) << output.toStdString();
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Внимание: Поля не должны быть пустыми."),
                                     QStringLiteral("Внимание: Пожалуйста, выполните успешный тест соединения с базой данных.")}));
}

TEST(CreateProjectWizard, FailedSchemaStopsWithTheServerMessage)
{
    VELKA_REQUIRE_DB();
    DroppedAtEnd db(uniqueName("velka_badschema"));
    QTemporaryDir dir;
    QFile script(dir.filePath("bad.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The first statement works and the second fails, so the script stops after part of the schema
    // could already have been made.
    script.write("create table projects (project_id int);\nselect no_such_function();\n");
    script.close();
    QString log, closeText;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        fillServerPage(d, db.name);
        // Has to follow fillServerPage(), which puts the real schema path into the same field.
        act::setText(d, "SchemaPath", dir.filePath("bad.sql"));
        act::click(d, "btn_testconnect");
        // The widgets of all pages exist from the start, so they can be filled without moving
        // through the pages.
        act::setText(d, "ProjectName", "P");
        act::setText(d, "ProjectCode", "C");
        act::setText(d, "ProjectOrganization", "O");
        act::setText(d, "ProjectFile", dir.filePath("p.velka"));
        act::setText(d, "WorkingDir", dir.path());
        act::setText(d, "TempDir", dir.filePath("temp"));
        act::setText(d, "TemplateDir", dir.filePath("templates"));
        act::setChecked(d, "CopyTemplateCB", false);
        static_cast<CreateProjectForm*>(d)->createProject();
        log = textOf(d, "CreateLog");
        closeText = textOf(d, "CancelBtn");
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    EXPECT_TRUE(log.contains(QStringLiteral("Описание проекта:  не заполнено!\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Развертывание БД (подождите...)\nОшибка \n"))) << log.toStdString();
    EXPECT_TRUE(log.contains("no_such_function")) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("успешно")));
    // The caption changes to the closing one only after success; here it must still offer to
    // cancel.
    EXPECT_EQ(closeText, QStringLiteral("Отмена"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("templates/reports")));
    // The attempt's own database is gone again, so the name is free for the next one.
    EXPECT_TRUE(log.endsWith(QStringLiteral("Удаление созданной БД %1 OK \n").arg(db.name))) << log.toStdString();
    EXPECT_FALSE(databaseExists(db.name));
}

TEST(CreateProjectWizard, DatabaseMadeMeanwhileByAnotherIsLeftAlone)
{
    VELKA_REQUIRE_DB();
    DroppedAtEnd db(uniqueName("velka_taken"));
    QTemporaryDir dir;
    QString log;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        fillServerPage(d, db.name);
        act::click(d, "btn_testconnect");
        act::setText(d, "ProjectName", "P");
        act::setText(d, "ProjectCode", "C");
        act::setText(d, "ProjectOrganization", "O");
        act::setText(d, "ProjectFile", dir.filePath("p.velka"));
        act::setText(d, "WorkingDir", dir.path());
        act::setText(d, "TempDir", dir.path());
        act::setText(d, "TemplateDir", dir.path());
        // Someone else takes the name between the test and the creation.
        EXPECT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE DATABASE \"%1\"").arg(db.name)));
        // The form still holds its successful test, so it goes ahead and the server is the one to
        // refuse the name.
        static_cast<CreateProjectForm*>(d)->createProject();
        log = textOf(d, "CreateLog");
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    EXPECT_TRUE(log.contains(QStringLiteral("Создание БД (подождите...)\nОшибка \n"))) << log.toStdString();
    // Only a database made by this very attempt may be removed on failure. Dropping by name alone
    // would destroy the one that somebody else has just created.
    EXPECT_FALSE(log.contains(QStringLiteral("Удаление"))) << log.toStdString();
    EXPECT_TRUE(databaseExists(db.name));
}

TEST(CreateProjectWizard, EmptyProjectionIsReportedNotSuccess)
{
    VELKA_REQUIRE_DB();
    DroppedAtEnd db(uniqueName("velka_noproj"));
    QTemporaryDir dir;
    QString log, connOutput;
    // Both start as the opposite of the expected values, so a lambda that never ran cannot pass
    // the checks.
    bool testedBeforeEdit = false, testedAfterEdit = true;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* form = static_cast<CreateProjectForm*>(d);
        fillServerPage(d, db.name);
        act::setText(d, "Proj4Text", "");
        // The server fields keep the focus: leaving their page must not undo the test.
        QApplication::setActiveWindow(d);
        // With the focus in a server field, moving on makes that field lose it, which must not be
        // taken for an edit.
        act::find(d, "SQL_host")->setFocus();
        act::click(d, "btn_testconnect");
        connOutput = textOf(d, "ConnOutput");
        act::setText(d, "ProjectName", "P");
        act::setText(d, "ProjectCode", "C");
        act::setText(d, "ProjectOrganization", "O");
        act::setText(d, "ProjectFile", dir.filePath("p.velka"));
        act::setText(d, "WorkingDir", dir.path());
        act::setText(d, "TempDir", dir.path());
        act::setText(d, "TemplateDir", dir.path());
        form->createProject();
        log = textOf(d, "CreateLog");
        // A changed server field asks for a new test.
        testedBeforeEdit = form->connectionTested();
        // Only the value differs from the tested one; that alone is enough to drop the successful
        // result.
        act::setText(d, "SQL_port", "1");
        testedAfterEdit = form->connectionTested();
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    // The missing projection stops the creation when the database already exists, so the log has
    // to end with its removal.
    EXPECT_TRUE(log.endsWith(QStringLiteral("Ошибка \nНе заданы параметры проекции (proj4)\n"
                                            "Удаление созданной БД %1 OK \n").arg(db.name)))
        << log.toStdString() << connOutput.toStdString();
    EXPECT_FALSE(databaseExists(db.name));
    EXPECT_TRUE(testedBeforeEdit);
    EXPECT_FALSE(testedAfterEdit);
    EXPECT_FALSE(log.contains(QStringLiteral("успешно")));
}

namespace {

// VELKA_STATE_DIR pointed at a folder of the test's own while it lives.
struct ScopedStateFolder
{
    QTemporaryDir dir;
    // Read by the member initializer, which runs before the constructor body replaces the
    // variable.
    const QByteArray previous = qgetenv("VELKA_STATE_DIR");
    ScopedStateFolder() { qputenv("VELKA_STATE_DIR", dir.path().toUtf8()); }
    ~ScopedStateFolder()
    {
        // A null value means that the variable was not set at all. Writing it back would leave it
        // set but empty, which is a different state.
        if (previous.isNull())
            qunsetenv("VELKA_STATE_DIR");
        else
            qputenv("VELKA_STATE_DIR", previous);
    }
    // Creates the folders in the name first, as needed for pg/postmaster.pid.
    void write(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

TEST(CreateProjectWizard, ServerPageProposesTheRunningLocalServer)
{
    ProjectContext& global = projectContext();
    const QString keptHost = global.SQLHost, keptPort = global.SQLPort, keptUser = global.SQLUser;
    // The test's own process stands in for the running server, since its id surely belongs to a
    // live process.
    const QByteArray alive = QByteArray::number(QCoreApplication::applicationPid());
    // One below the largest signed 32-bit number, chosen as an id that no process is expected to
    // have.
    const QByteArray dead = "2147483646";
    const struct
    {
        const char* what;
        // The first line holds the process id and the fourth the port. Both must fit: 5433 there
        // against 24567 in pgport makes the form fall back to port 5432 and user postgres, as does
        // a dead process id.
        QByteArray pidFile;        // postmaster.pid; null: none
        QString globalHost;        // the module's connection
        // In the last case the host comes from the project while port and user are still filled
        // from the state folder. The password stays empty, so the local server's password is not
        // offered for another host.
        QStringList expected;      // host, port, user, password
    } cases[] = {
        {"running", alive + "\n/x/pg\n1700000000\n24567\n/x/pg\n127.0.0.1\n  1 2\nready   \n", QString(),
         {"127.0.0.1", "24567", "velka", "s3cret"}},
        {"no server", QByteArray(), QString(), {"127.0.0.1", "5432", "postgres", ""}},
        {"stale pid file", dead + "\n/x/pg\n1700000000\n24567\n", QString(), {"127.0.0.1", "5432", "postgres", ""}},
        {"another port", alive + "\n/x/pg\n1700000000\n5433\n", QString(), {"127.0.0.1", "5432", "postgres", ""}},
        {"a project's server comes first", alive + "\n/x/pg\n1700000000\n24567\n", "10.0.0.7",
         {"10.0.0.7", "24567", "velka", ""}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so no pid file from an earlier case is left and the variable is
        // restored after every round.
        ScopedStateFolder state;
        state.write("pgport", "24567\n");
        state.write("pguser", "velka\n");
        state.write("pgpassword", "s3cret\n");
        if (!c.pidFile.isNull())
            state.write("pg/postmaster.pid", c.pidFile);
        global.SQLHost = c.globalHost;
        // Port and user are emptied so that the proposal for them cannot come from the context.
        global.SQLPort.clear();
        global.SQLUser.clear();
        // Built only after the state folder and the context are ready, because the fields are read
        // straight after construction.
        CreateProjectForm form;
        EXPECT_EQ((QStringList{textOf(&form, "SQL_host"), textOf(&form, "SQL_port"), textOf(&form, "Username"),
                               textOf(&form, "Password")}),
                  c.expected)
            << c.what;
    }
    // The context is shared by the whole test program, so the kept values go back for the tests
    // that follow.
    global.SQLHost = keptHost;
    global.SQLPort = keptPort;
    global.SQLUser = keptUser;
}

TEST(CreateProjectWizard, ATakenNameNeedsOnlyANewName)
{
    VELKA_REQUIRE_DB();
    TestDatabase existing;
    QStringList warnings;
    QString rule, takenOutput, freeOutput;
    int pageAfterNewName = -1;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        rule = d->findChild<QLabel*>("label_db_rule")->text();
        fillServerPage(d, existing.name());
        act::click(d, "btn_testconnect");
        takenOutput = textOf(d, "ConnOutput");
        // A name the validator would not let through says the rule.
        act::setText(d, "Database", "Bad-Name");
        // Setting the text from code bypasses the field's validator, so the form has to check the
        // name once more when the test is asked for.
        expectWarning(&warnings);
        act::click(d, "btn_testconnect");
        // Another name: "Далее" checks it without asking for a new test.
        act::setText(d, "Database", uniqueName("velka_free"));
        // Only the name has changed since the server answered, so this click runs the check itself
        // and moves on when the name is free.
        act::click(d, "NextBtn");
        pageAfterNewName = pageOf(d);
        freeOutput = textOf(d, "ConnOutput");
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    EXPECT_EQ(rule, QString::fromUtf8(projectCreation::kDatabaseNameRule));
    EXPECT_TRUE(takenOutput.endsWith(QStringLiteral("База данных уже существует. \n"))) << takenOutput.toStdString();
    // Just one warning, for the malformed name: neither the taken name nor the step to the next
    // page opened a box.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Внимание: Некорректно задано имя базы данных.\n") + rule});
    EXPECT_EQ(pageAfterNewName, 1);
    EXPECT_TRUE(freeOutput.contains(QStringLiteral("Всё хорошо, можно создавать базу данных."))) << freeOutput.toStdString();
}

// Typed key by key: a capital letter is taken as a small one, a refused key
// says the rule instead of vanishing without a word.
TEST(CreateProjectWizard, TheDatabaseNameFieldSaysWhatItRefuses)
{
    CreateProjectForm form;
    auto* field = form.findChild<QLineEdit*>("Database");
    auto* rule = form.findChild<QLabel*>("label_db_rule");
    field->clear();
    // The leading 1 is refused and D is taken as d, which leaves "doroga". The letters typed after
    // the refusal do not wipe its message, as the label check shows.
    QTest::keyClicks(field, "1Doroga");
    EXPECT_EQ(field->text(), "doroga");
    EXPECT_EQ(rule->text(), QStringLiteral("Введенный знак не допускается. ") + QString::fromUtf8(projectCreation::kDatabaseNameRule));
    QTest::keyClicks(field, "_2");
    // By now the digit has been accepted, as it no longer stands first, and the label is back to
    // the plain rule.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "doroga_2");
    EXPECT_EQ(rule->text(), QString::fromUtf8(projectCreation::kDatabaseNameRule));
}

TEST(CreateProjectWizard, AStoppedCreationGoesBackToBeMended)
{
    VELKA_REQUIRE_DB();
    DroppedAtEnd db(uniqueName("velka_mend"));
    QTemporaryDir dir;
    QString firstLog, secondLog, closeText;
    // The second flag starts as true because success is expected to hide the button.
    bool backOnLog = false, backAfterSuccess = true;
    int pageAfterBack = -1;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        fillServerPage(d, db.name);
        act::click(d, "btn_testconnect");
        act::click(d, "NextBtn");
        act::setText(d, "ProjectName", "P");
        act::setText(d, "ProjectCode", "C");
        act::setText(d, "ProjectOrganization", "O");
        act::click(d, "NextBtn");
        act::setText(d, "WorkingDir", dir.path());
        act::setText(d, "TempDir", dir.filePath("temp"));
        act::setText(d, "TemplateDir", dir.filePath("templates"));
        act::setChecked(d, "CopyTemplateCB", false);
        // The project file is forgotten: creation stops before the database.
        act::click(d, "CreateBtn");
        // The only empty field is the project file, so the log ends with its message and nothing
        // has been created on the server yet.
        firstLog = textOf(d, "CreateLog");
        // Asks about visibility relative to the dialog, so the answer does not depend on the
        // dialog itself being on screen.
        backOnLog = act::find(d, "BackBtn")->isVisibleTo(d);
        act::click(d, "BackBtn");
        pageAfterBack = pageOf(d);
        act::setText(d, "ProjectFile", dir.filePath("p.velka"));
        // No new connection test is needed: going back and filling in the project file leaves the
        // server fields as they were tested.
        act::click(d, "CreateBtn");
        secondLog = textOf(d, "CreateLog");
        closeText = textOf(d, "CancelBtn");
        // Once the project exists there is no way back, so the same dialog cannot create it a
        // second time.
        backAfterSuccess = act::find(d, "BackBtn")->isVisibleTo(d);
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    EXPECT_TRUE(firstLog.endsWith(QStringLiteral("Файл проекта: Поле не должно быть пустым\n"))) << firstLog.toStdString();
    EXPECT_TRUE(backOnLog);
    EXPECT_EQ(pageAfterBack, 2);
    EXPECT_TRUE(secondLog.endsWith(QStringLiteral("\n\nПроект успешно создан!"))) << secondLog.toStdString();
    EXPECT_EQ(closeText, QStringLiteral("Закрыть"));
    EXPECT_FALSE(backAfterSuccess);
    EXPECT_TRUE(databaseExists(db.name));
}

// "Тест соединения" in the wizard with a wrong password and then a wrong port:
// the window says each in Russian with what to do; the server's own text may
// follow on its line for the administrator; no connection string, no password.
TEST(CreateProjectWizard, AFailedConnectionTestIsSaidInRussianInTheWindow)
{
    VELKA_REQUIRE_DB();
    const TestDatabase::Server s = TestDatabase::server();
    const QString wrongPassword = QStringLiteral("not-the-password-7");
    QStringList outputs;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        // Only ever shrinks the window: boundedTo() takes the smaller value for width and height
        // separately.
        d->resize(d->size().boundedTo(QSize(1280, 800)));
        fillServerPage(d, uniqueName("velka_never"));
        act::setText(d, "Password", wrongPassword);
        act::click(d, "btn_testconnect");
        outputs << textOf(d, "ConnOutput");
        // The right password is put back before the port is spoiled, so each output has a single
        // cause.
        act::setText(d, "Password", s.password);
        act::setText(d, "SQL_port", "1");
        act::click(d, "btn_testconnect");
        outputs << textOf(d, "ConnOutput");
        act::click(d, "CancelBtn");
    });
    cmdNewProject();
    // Guards the indexing below; causes lists the messages in the order in which the outputs were
    // collected.
    ASSERT_EQ(outputs.size(), 2);
    const QString causes[] = {QStringLiteral("Неверный пароль пользователя \"%1\"").arg(s.user),
                              QStringLiteral("На сервере %1 нет ответа на порту 1.").arg(s.host)};
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(outputs[i].toStdString());
        EXPECT_TRUE(outputs[i].contains(causes[i]));
        // These are parts of a connection string, which would show up if it were copied into the
        // message.
        for (const char* raw : {"hostaddr=", "dbname=", "password=", "connect_timeout"})
            EXPECT_FALSE(outputs[i].contains(QLatin1String(raw))) << raw;
        EXPECT_FALSE(outputs[i].contains(wrongPassword));
        // The empty case is left out because every string contains the empty one, and the check
        // would then fail for a server without a password.
        EXPECT_FALSE(!s.password.isEmpty() && outputs[i].contains(s.password));
        // Every line is the system's Russian: a known failure carries no server's message.
        EXPECT_FALSE(outputs[i].contains(QStringLiteral("Подробности"))) << i;
        const QString ours = outputs[i];
        // Blank lines are passed over; any other line without a Cyrillic letter would be foreign
        // text that slipped through.
        for (const QString& line : ours.split('\n', Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty())
                EXPECT_TRUE(line.contains(cyrillic)) << line.toStdString();
    }
}
