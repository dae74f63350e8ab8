#include "ContextFixture.h"
#include "support/ScopedPassFile.h"
#include "core/PgPassFile.h"
#include "core/LastProject.h"
#include "core/ProjectFile.h"
#include "core/WholeFile.h"
#include "core/PositionDocuments.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"

#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A project database with a position holding DM elements, the project's
// folders, and libpq's password file pointed at a file of the test's own.
struct ProjectLoad : ::testing::Test
{
    TestDatabase db;
    QStringList ids;
    QTemporaryDir dir;
    ScopedPassFile passFile{dir.filePath("pgpass")};
    QString file;

    void SetUp() override
    {
        HostFileAnswers::instance().clear();
        if (!TestDatabase::available())
            return;
        ids = buildProjectTree(db);
        db.exec(QStringLiteral("INSERT INTO dm_elements (element_name, position_id) VALUES ('ДМ.7', %1), "
                               "('ДМ.103', %1), ('X', %1)").arg(ids[3]));
        db.exec("INSERT INTO states (state_id, note, colorindex) VALUES ('lost', 'Утрачен', 8)");
        db.exec("INSERT INTO cycles (number, date_start, date_end) VALUES (1, '2024-01-01', '2024-01-31')");
        for (const char* sub : {"work", "tmp", "templates"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        file = dir.filePath(QStringLiteral("проект.velka"));
    }

    void TearDown() override
    {
        ncDocManagerPtr()->closeAllDocuments();
        HostFileAnswers::instance().clear();
        HostDialogDriver::instance().clearAnswers();
    }

    // The values of a project file pointing at the test database, without its password.
    ProjectFileData data()
    {
        ProjectFileData d;
        d.projectName = QStringLiteral("Проект из файла");
        d.workDir = dir.filePath("work");
        d.tempDir = dir.filePath("tmp");
        d.templateDir = dir.filePath("templates");
        d.sqlHost = db.srv().host;
        d.sqlPort = db.srv().port;
        d.sqlDatabase = db.name();
        d.sqlUser = db.srv().user;
        d.positionId = ids[3].toInt();
        d.baseCycleId = 5;
        d.currentCycleId = 6;
        d.deformationColormapId = 9;
        ProjectContext defaults;
        d.enumerators = defaults.DefaultEnumerators;
        d.enumerators[ProjectContext::DM] = EnumeratorSettings("FILE", 1, 1);
        d.enumerators[ProjectContext::IGS] = EnumeratorSettings(QStringLiteral("СКВ-"), 17, 2);
        d.stateFilter = {{"lost", QStringLiteral("Из файла")}, {"gone", QStringLiteral("Нет в базе")}};
        return d;
    }

    void writeFile(const ProjectFileData& d)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(projectfile::write(d));
    }

    QByteArray fileText()
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Answers the question for the folders missing here: the fields named get
    // the folders given, then "Открыть проект" (or "Отмена" with cancel).
    void answerFolders(const QMap<QString, QString>& folders, bool cancel = false, QStringList* shown = nullptr)
    {
        HostDialogDriver::instance().answerNext([folders, cancel, shown](QWidget* d) {
            if (shown)
                for (QLineEdit* field : d->findChildren<QLineEdit*>())
                    *shown << field->objectName() + "=" + field->text();
            for (auto it = folders.cbegin(); it != folders.cend(); ++it)
                HostDialogActions::setText(d, it.key(), it.value());
            HostDialogActions::click(d, cancel ? QStringLiteral("Отмена") : QStringLiteral("Открыть проект"));
        });
    }

    // Answers the retry dialog with a password (or cancels it with a null one).
    QStringList* answerRetry(const QString& password)
    {
        auto* seen = new QStringList;
        HostDialogDriver::instance().answerNext([seen, password](QWidget* d) {
            for (const char* name : {"hostEdit", "portEdit", "databaseEdit", "userEdit", "passwordEdit"})
                *seen << d->findChild<QLineEdit*>(QLatin1String(name))->text();
            if (password.isNull()) {
                HostDialogActions::click(d, QStringLiteral("Отмена"));
            } else {
                HostDialogActions::setText(d, "passwordEdit", password);
                HostDialogActions::click(d, QStringLiteral("Подключиться"));
            }
        });
        return seen;
    }
};

} // namespace

// The file is rewritten after the retry dialog changed the password; when that
// write fails the command line must not say the file was updated.
TEST_F(ProjectLoad, ARewriteThatFailsIsNotReportedAsDone)
{
    VELKA_REQUIRE_DB();
    const QString folder = dir.filePath("project");
    ASSERT_TRUE(QDir(dir.path()).mkpath("project"));
    file = folder + "/p.velka";
    writeFile(data());
    // The folder of the project file disappears while the dialog is open.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        QDir(folder).removeRecursively();
        HostDialogActions::setText(d, "passwordEdit", db.srv().password);
        HostDialogActions::click(d, QStringLiteral("Подключиться"));
    });
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(file);
    ASSERT_TRUE(ctx.Connected);
    const QString text = out.text();
    EXPECT_FALSE(text.contains(QStringLiteral("Файл проекта обновлен"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Не удалось записать файл проекта %1\n").arg(file))) << text.toStdString();
    // The system's reason follows: the folder is gone.
    EXPECT_TRUE(text.endsWith(QStringLiteral("No such file or directory\n"))) << text.toStdString();
}

TEST_F(ProjectLoad, FullLoadWithAConnectionRetry)
{
    VELKA_REQUIRE_DB();
    writeFile(data());
    // The position's drawing is stored in the database.
    {
        NcDbDatabase drawing(true, true);
        const QString source = dir.filePath("source.dwg");
        ASSERT_EQ(drawing.saveAs(source.toStdWString().c_str()), Nc::eOk);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, decode('%2', 'hex'))")
                    .arg(ids[3], QString::fromLatin1(f.readAll().toHex())));
    }
    ProjectContext ctx;
    HostTranscript out;
    std::unique_ptr<QStringList> seen(answerRetry(db.srv().password));
    ctx.loadProjectFile(file);

    EXPECT_EQ(*seen, (QStringList{db.srv().host, db.srv().port, db.name(), db.srv().user, ""}));
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(ctx.ProjectFilePath, file);
    EXPECT_EQ(ctx.ProjectName, QStringLiteral("Проект"));  // read back with the position
    EXPECT_EQ(ctx.PositionID, ids[3].toInt());
    EXPECT_EQ(ctx.PositionName, QStringLiteral("Позиция 1"));
    EXPECT_EQ(ctx.PositionDrawingPath, dir.filePath("tmp") + "/positionID" + ids[3] + ".dwg");
    EXPECT_NE(ctx.FileID, -1);
    EXPECT_EQ(currentDocumentFileName(), ctx.PositionDrawingPath);
    EXPECT_EQ(documentCustomProperty(findOpenDocument(ctx.PositionDrawingPath), "position_id"), ids[3]);
    EXPECT_EQ(ctx.enumerator(ProjectContext::DM), EnumeratorSettings(QStringLiteral("ДМ."), 104, 3));
    EXPECT_EQ(ctx.enumerator(ProjectContext::IGS), EnumeratorSettings(QStringLiteral("СКВ-"), 17, 2));
    EXPECT_EQ(ctx.BaseCycleID, 5);
    EXPECT_EQ(ctx.CurrentCycleID, 6);
    EXPECT_EQ(ctx.DeformationColormapID, 9);
    EXPECT_EQ(ctx.CycleOrder.size(), 1);
    EXPECT_EQ(ctx.StateNotes.keys(), (QStringList{"exist", "lost"}));
    EXPECT_EQ(ctx.StateFilter, (QMap<QString, QString>{{"lost", QStringLiteral("Из файла")}}));

    const QString text = out.text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\nПроверка путей проекта\n"
                                               "Рабочая папка проекта:   Ок\n"
                                               "Временная папка проекта :   Ок\n"
                                               "Шаблоны проекта :   Ок\n"
                                               "Соединение с БД: Ошибка соединения \n")))
        << text.toStdString();
    // The reason in Russian on a line of its own, without libpq's English.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Ошибка соединения \nСервер требует пароль пользователя "
                                                                "[^\n]*\n"
                                                                "Повторная попытка соединения...\nУспешно \n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nУстановлена текущая позиция проекта ID: %1 'Позиция 1'\n").arg(ids[3])));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nУспешная загрузка проекта %1 \n"
                                             "Файл проекта обновлен с новыми параметрами.\n").arg(file)))
        << text.toStdString();

    // The next start names this project and opens the file dialog on it.
    EXPECT_EQ(lastProject(), file);
    {
        HostTranscript offered;
        offerLastProject();
        EXPECT_EQ(offered.text(), QStringLiteral("\nПоследний открытый проект: %1. Открыть: VELKA_LOADPROJECT (меню "
                                                 "«Проекты › Открыть проект...»), окно выбора откроется на этом файле.\n")
                                      .arg(file));
    }

    // The new password went to the password file, not into the project file.
    EXPECT_TRUE(fileText().contains("<SQLPass Value=\"\"/>"));
    EXPECT_FALSE(fileText().contains(db.srv().password.toUtf8()));
    EXPECT_EQ(pgpass::lookup(db.srv().host, db.srv().port, db.name(), db.srv().user), db.srv().password);

    // Loading again takes the password from the password file.
    ProjectContext again;
    const QByteArray before = fileText();
    again.loadProjectFile(file);
    EXPECT_TRUE(again.Connected);
    EXPECT_EQ(again.SQLPass, "");
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
}

// Loading an older file moves its password to the password file and writes
// the project file again without it.
TEST_F(ProjectLoad, OlderFileWithABase64PasswordConnectsAndLosesThePassword)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    writeFile(d);
    ASSERT_TRUE(fileText().contains(db.srv().password.toUtf8().toBase64()));
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(file);
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(ctx.SQLPass, db.srv().password);
    EXPECT_FALSE(out.text().contains(QStringLiteral("Ошибка соединения")));
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("Файл проекта обновлен с новыми параметрами.\n")))
        << out.text().toStdString();
    EXPECT_TRUE(fileText().contains("<SQLPass Value=\"\"/>")) << fileText().toStdString();
    EXPECT_FALSE(fileText().contains(db.srv().password.toUtf8().toBase64()));
    EXPECT_EQ(pgpass::lookup(db.srv().host, db.srv().port, db.name(), db.srv().user), db.srv().password);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // The rewritten file loads from the password file and stays as it is.
    const QByteArray rewritten = fileText();
    ProjectContext again;
    again.loadProjectFile(file);
    EXPECT_TRUE(again.Connected);
    EXPECT_EQ(fileText(), rewritten);
}

TEST_F(ProjectLoad, CancelledRetryKeepsThePreviousProjectAndConnection)
{
    VELKA_REQUIRE_DB();
    ProjectFileData good = data();
    good.sqlPass = db.srv().password;
    writeFile(good);
    ProjectContext ctx;
    ctx.loadProjectFile(file);
    ASSERT_TRUE(ctx.Connected);
    PGconn* const connection = ctx.Connection;

    const QString other = dir.filePath("other.velka");
    ProjectFileData bad = data();
    bad.sqlDatabase = "no_such_database";
    bad.workDir = dir.filePath("elsewhere");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(projectfile::write(bad));
    }
    answerFolders({{"WorkDir", dir.filePath("work")}});
    std::unique_ptr<QStringList> seen(answerRetry(QString()));
    QString box;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        box = d->windowTitle() + ": " + static_cast<QMessageBox*>(d)->text();
        HostDialogActions::accept(d);
    });
    HostTranscript out;
    ctx.loadProjectFile(other);

    // Both say why the project was not opened.
    EXPECT_EQ(box, QStringLiteral("Внимание: Проект '%1' не открыт: соединение с базой данных не установлено.\n"
                                  "Подробности — в командной строке.").arg(other));
    EXPECT_TRUE(out.text().contains(QRegularExpression(QStringLiteral(
        "Соединение с БД: Ошибка соединения \nБаза данных \"no_such_database\" не существует на сервере [^\n]*\n\n"
        "Проект не открыт: соединение с базой данных не установлено.\n$"))))
        << out.text().toStdString();
    EXPECT_EQ(ctx.ProjectFilePath, file);
    EXPECT_EQ(ctx.SQLDatabase, db.name());
    EXPECT_EQ(ctx.WorkDir, dir.filePath("work"));
    EXPECT_EQ(ctx.Connection, connection);
    EXPECT_TRUE(ctx.Connected);
    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_EQ(ctx.Connection, connection);
}

// Each failed attempt says why in the system's words, without the server's or
// libpq's English; the password never shows.
TEST_F(ProjectLoad, FailedConnectionsSayWhy)
{
    VELKA_REQUIRE_DB();
    const struct { const char* what; QString database, port, password, cause, reason; } cases[] = {
        {"wrong password", db.name(), db.srv().port, "not-the-Password-1", "Неверный пароль пользователя",
         "password authentication failed"},
        {"unknown database", "no_such_database", db.srv().port, db.srv().password,
         "База данных \"no_such_database\" не существует", "\"no_such_database\" does not exist"},
        {"nothing listening", db.name(), "1", db.srv().password, "нет ответа на порту 1", "Connection refused"},
    };
    for (const auto& c : cases) {
        ProjectFileData d = data();
        d.sqlDatabase = c.database;
        d.sqlPort = c.port;
        d.sqlPass = c.password;
        writeFile(d);
        std::unique_ptr<QStringList> seen(answerRetry(QString()));
        HostDialogDriver::instance().answerNext([](QWidget* box) { HostDialogActions::accept(box); });
        ProjectContext ctx;
        HostTranscript out;
        ctx.loadProjectFile(file);
        const QString text = out.text();
        const int line = text.indexOf(QStringLiteral("Соединение с БД: Ошибка соединения \n"));
        ASSERT_NE(line, -1) << c.what << "\n" << text.toStdString();
        // The cause in Russian; the server's or libpq's own words stay out.
        const QString cause = text.mid(line).section('\n', 1, 1);
        EXPECT_TRUE(cause.contains(c.cause)) << c.what << ": " << cause.toStdString();
        EXPECT_FALSE(text.contains(c.reason)) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Подробности"))) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(c.password)) << c.what;
        EXPECT_FALSE(ctx.Connected) << c.what;
    }
}

TEST(LastProject, AFileGoneIsNotOffered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.velka");
    QFile(path).open(QIODevice::WriteOnly);
    rememberLastProject(path);
    EXPECT_EQ(lastProject(), path);
    QFile::remove(path);
    EXPECT_EQ(lastProject(), "");
    HostTranscript out;
    offerLastProject();
    EXPECT_EQ(out.text(), "");
}

TEST_F(ProjectLoad, UnreadableFilesChangeNothing)
{
    VELKA_REQUIRE_DB();
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(dir.filePath("missing.velka"));
    EXPECT_EQ(out.text(), QStringLiteral("Ошибка загрузки файла %1").arg(dir.filePath("missing.velka")));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not xml at all");
    }
    out.clear();
    ctx.loadProjectFile(file);
    EXPECT_EQ(out.text(), QStringLiteral("Ошибка разбора файла %1").arg(file));
    EXPECT_EQ(fileText(), QByteArray("not xml at all"));
    EXPECT_EQ(ctx.ProjectFilePath, "");
    EXPECT_FALSE(ctx.Connected);
    out.clear();
    ctx.loadProjectFile(QString());
    EXPECT_EQ(out.text(), "");
}

TEST_F(ProjectLoad, MissingTemporaryFolderIsCreatedWithoutRewritingTheFile)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    // The password file holds the password: a file with one is written again.
    ASSERT_TRUE(pgpass::store(db.srv().host, db.srv().port, db.name(), db.srv().user, db.srv().password));
    d.tempDir = dir.filePath("new/tmp");
    writeFile(d);
    const QByteArray before = fileText();
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(file);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Временная папка проекта :   Отсутствует. Пытаюсь создать...\n"
                                                   "  Создана успешно\n  Ок\n")))
        << out.text().toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("new/tmp")).isDir());
    EXPECT_EQ(fileText(), before);
}

TEST_F(ProjectLoad, ChosenWorkFolderRewritesTheFile)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    d.workDir = dir.filePath("gone");
    d.stateFilter.clear();
    writeFile(d);
    ProjectContext ctx;
    answerFolders({{"WorkDir", dir.filePath("work")}});
    HostTranscript out;
    ctx.loadProjectFile(file);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Рабочая папка проекта:   Отсутствует\n")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Рабочая папка проекта: выбран путь %1\n  Ок\n").arg(dir.filePath("work"))))
        << out.text().toStdString();
    EXPECT_EQ(ctx.WorkDir, dir.filePath("work"));
    // Beside the project file, the folder is written relative to it.
    EXPECT_TRUE(fileText().contains("<WorkDir Value=\"work\"/>")) << fileText().toStdString();
    // The legacy password moved to the password file with the rewrite.
    EXPECT_TRUE(fileText().contains("<SQLPass Value=\"\"/>"));
    // An empty filter shows every state of the database.
    EXPECT_EQ(ctx.StateFilter, ctx.StateNotes);
    EXPECT_EQ(ctx.StateFilter.size(), 2);
}

// A cancelled question for the folders still opens the project, with the
// default folders said; the file keeps what it named, and asks again next time.
TEST_F(ProjectLoad, CancelledFolderQuestionOpensWithTheDefaults)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    d.templateDir = "";
    writeFile(d);
    const QByteArray before = fileText();  // with the password of an older file
    ProjectContext ctx;
    ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    answerFolders({}, true);
    HostTranscript out;
    ctx.loadProjectFile(file);
    const QString templates = QStringLiteral(VELKA_MODULE_DIR "/templates");
    EXPECT_TRUE(out.text().contains(QStringLiteral("Шаблоны проекта :   Отсутствует\n"
                                                   "Папки проекта не выбраны: проект открывается с папками по "
                                                   "умолчанию\nПапка шаблонов проекта: %1  Ок\n")
                                        .arg(templates)))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nУспешная загрузка проекта %1 \n").arg(file)));
    EXPECT_EQ(ctx.ProjectFilePath, file);
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(ctx.TemplateDir, templates);
    EXPECT_EQ(ctx.WorkDir, dir.filePath("work"));
    // Written again only to move the password out: the folders as the file named them.
    EXPECT_NE(fileText(), before);
    EXPECT_TRUE(fileText().contains("<TemplateDir Value=\"\"/>")) << fileText().toStdString();
    EXPECT_TRUE(fileText().contains("<SQLPass Value=\"\"/>"));
}

// A project file brought from another computer: its folders name paths that
// do not exist here. They are asked for once, with folders beside the project
// file proposed; those are made, nothing is made at the old paths, and the
// file names them relative to itself, so that the next load, and a copy of the
// file with its folder on a third computer, asks nothing.
TEST_F(ProjectLoad, ACarriedProjectFindsItsFoldersHereAndMakesNoneAtTheOldPaths)
{
    VELKA_REQUIRE_DB();
    const QString elsewhere = dir.filePath("other-computer/home/anna/project");
    ASSERT_TRUE(QDir(dir.path()).mkpath("carried"));
    file = dir.filePath("carried/p.velka");
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    d.workDir = elsewhere;
    d.tempDir = elsewhere + "/temp";
    d.templateDir = elsewhere + "/templates";
    writeFile(d);
    ProjectContext ctx;
    ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    QStringList shown;
    answerFolders({}, false, &shown);
    HostTranscript out;
    ctx.loadProjectFile(file);

    const QString here = dir.filePath("carried/p");
    EXPECT_EQ(shown, (QStringList{"WorkDir=" + here, "TempDir=" + here + "/temp", "TemplateDir=" + here + "/templates"}));
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nПроверка путей проекта\n"
                                                     "Рабочая папка проекта:   Отсутствует\n"
                                                     "Временная папка проекта :   Отсутствует\n"
                                                     "Шаблоны проекта :   Отсутствует\n"
                                                     "Рабочая папка проекта: выбран путь %1\n  Создана успешно\n  Ок\n")
                                          .arg(here)))
        << out.text().toStdString();
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(ctx.WorkDir, here);
    EXPECT_EQ(ctx.TempDir, here + "/temp");
    EXPECT_EQ(ctx.TemplateDir, here + "/templates");
    EXPECT_TRUE(ctx.PositionDrawingPath.startsWith(here + "/temp/")) << ctx.PositionDrawingPath.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other-computer")));
    // The new templates folder holds the module's templates.
    EXPECT_FALSE(QDir(here + "/templates").entryList(QDir::Files).isEmpty());
    for (const char* line : {"<WorkDir Value=\"p\"/>", "<TempDir Value=\"p/temp\"/>", "<TemplateDir Value=\"p/templates\"/>"})
        EXPECT_TRUE(fileText().contains(line)) << line << "\n" << fileText().toStdString();

    // Loaded again: nothing to ask.
    ncDocManagerPtr()->closeAllDocuments();
    ProjectContext again;
    HostTranscript quiet;
    again.loadProjectFile(file);
    EXPECT_TRUE(quiet.text().startsWith(QStringLiteral("\nПроверка путей проекта\nРабочая папка проекта:   Ок\n"
                                                       "Временная папка проекта :   Ок\nШаблоны проекта :   Ок\n")))
        << quiet.text().toStdString();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // The file copied with its folder to another place finds the copied folders.
    ncDocManagerPtr()->closeAllDocuments();
    ASSERT_TRUE(wholefile::copyFolder(dir.filePath("carried"), dir.filePath("third")));
    ProjectContext third;
    third.loadProjectFile(dir.filePath("third/p.velka"));
    EXPECT_EQ(third.WorkDir, dir.filePath("third/p"));
    EXPECT_EQ(third.TempDir, dir.filePath("third/p/temp"));
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
}

// The same when the old temporary folder's parent happens to exist here (a
// temporary area both computers have): the project's other folders are
// missing, so the temporary folder is asked for with them, not made there.
TEST_F(ProjectLoad, ACarriedProjectAsksForItsTemporaryFolderWhoseParentIsHereToo)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(QDir(dir.path()).mkpath("carried"));
    file = dir.filePath("carried/p.velka");
    ProjectFileData d = data();
    ASSERT_TRUE(pgpass::store(db.srv().host, db.srv().port, db.name(), db.srv().user, db.srv().password));
    d.workDir = dir.filePath("other-computer/anna/project");
    d.tempDir = dir.filePath("velka-anna");
    d.templateDir = dir.filePath("other-computer/anna/project/templates");
    writeFile(d);
    ProjectContext ctx;
    ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    QStringList shown;
    answerFolders({}, false, &shown);
    HostTranscript out;
    ctx.loadProjectFile(file);
    const QString here = dir.filePath("carried/p");
    EXPECT_EQ(shown, (QStringList{"WorkDir=" + here, "TempDir=" + here + "/temp", "TemplateDir=" + here + "/templates"}));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Временная папка проекта :   Отсутствует\n")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("Пытаюсь создать"))) << out.text().toStdString();
    EXPECT_EQ(ctx.TempDir, here + "/temp");
    EXPECT_TRUE(ctx.PositionDrawingPath.startsWith(here + "/temp/")) << ctx.PositionDrawingPath.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("velka-anna")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other-computer")));
}

TEST_F(ProjectLoad, EmptyTemporaryFolderUsesTheUsersTemporaryArea)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    // The password file holds the password: a file with one is written again.
    ASSERT_TRUE(pgpass::store(db.srv().host, db.srv().port, db.name(), db.srv().user, db.srv().password));
    d.tempDir = "";
    writeFile(d);
    const QByteArray before = fileText();
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(file);
    const QString fallback = fallbackDrawingFolder(d.sqlHost, d.sqlPort, d.sqlDatabase);
    EXPECT_EQ(ctx.TempDir, fallback);
    EXPECT_TRUE(ctx.PositionDrawingPath.startsWith(fallback + "/"));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Временная папка проекта :   Не задана, используется %1\n")
                                        .arg(fallback)));
    EXPECT_EQ(fileText(), before);
}

// A project opened after another one belongs to its own database even when
// its stored position is gone: the project id is not the earlier project's.
TEST_F(ProjectLoad, ProjectIdComesFromTheLoadedDatabase)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    d.positionId = 424242;
    writeFile(d);
    ProjectContext ctx;
    ctx.ProjectID = 1700000000;  // the project open before
    HostTranscript out;
    ctx.loadProjectFile(file);
    ASSERT_TRUE(out.text().contains(QStringLiteral("\nНе установлена текущая позиция проекта\n")))
        << out.text().toStdString();
    EXPECT_EQ(ctx.ProjectID, ids[0].toInt());
}

TEST_F(ProjectLoad, FileWithoutCurrentLoadsWithTheDefaults)
{
    VELKA_REQUIRE_DB();
    ProjectFileData d = data();
    d.sqlPass = db.srv().password;
    QByteArray text = projectfile::write(d);
    const int from = text.indexOf(" <Current>");
    const int to = text.indexOf("</Current>\r\n") + int(strlen("</Current>\r\n"));
    text.remove(from, to - from);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ProjectContext ctx;
    HostTranscript out;
    ctx.loadProjectFile(file);
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("В файле проекта нет раздела Current: взяты значения по "
                                                     "умолчанию\n\nПроверка путей проекта\n")))
        << out.text().toStdString();
    // No position is no position: the user is told where to choose one.
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nНе установлена текущая позиция проекта\nВыберите позицию: "
                                                   "VELKA_PROJECT_EXPLORER, страница «Состав», меню позиции "
                                                   "«Установить текущей».\n")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("ID: -1")));
    EXPECT_EQ(ctx.PositionID, -1);
    EXPECT_EQ(ctx.BaseCycleID, -1);
    EXPECT_EQ(ctx.CurrentCycleID, -1);
    EXPECT_EQ(ctx.DeformationColormapID, -2);
    EXPECT_EQ(ctx.TemperatureColormapID, -3);
    EXPECT_EQ(ctx.DynamicTemperatureColormapID, -3);
    for (int i = 0; i < ProjectContext::FamilyCount; ++i)
        EXPECT_EQ(*ctx.Enumerators[size_t(i)], ctx.DefaultEnumerators[size_t(i)]);
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 0);
}
