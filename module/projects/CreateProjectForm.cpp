/*
 * Leads the user through four pages, then creates a PostgreSQL database, fills it from a schema
 * script, writes the project file and opens the new project. Everything is gathered in the form's
 * own temporary context; the global one is changed only at the end, by loading the finished file.
 * A passed connection test is required before the first page is left and again before creation,
 * and an edit to the login or database name cancels it. A creation that stops keeps the form open,
 * so the user can go back, correct the fields and try again.
 */
#include "projects/CreateProjectForm.h"

#include "core/FolderChoice.h"
#include "core/PaletteRefreshHook.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "core/WholeFile.h"
#include "core/Sql.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/LocalServer.h"
#include "projects/ProjectCreation.h"
#include "hostqt/qwinwidget.h"
#include "ui_CreateProjectForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTabBar>

using namespace projectCreation;

namespace {

// Capital Latin letters are taken as small ones: "Doroga" is typed as
// "doroga" instead of losing its first letter.
class DatabaseNameValidator : public QRegularExpressionValidator
{
public:
    explicit DatabaseNameValidator(QObject* parent)
        : QRegularExpressionValidator(QRegularExpression(QLatin1String(kDatabaseNamePattern)), parent)
    {
    }
    // Qt passes the text by reference and takes over what the validator leaves in it, so the
    // letters are lowered before the pattern sees them. One character replaces one character,
    // which keeps the cursor position valid. Letters outside A to Z are left for the pattern to
    // judge.
    State validate(QString& input, int& pos) const override
    {
        for (QChar& c : input)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = c.toLower();
        return QRegularExpressionValidator::validate(input, pos);
    }
};

// log() adds no line break, so these results bring their own and end the line that a step's label
// began.
const QString kOk = QStringLiteral("OK\n");
const QString kOkBlank = QStringLiteral("OK \n");
const QString kEmptyField = QStringLiteral("Поле не должно быть пустым\n");
const QString kFailed = QStringLiteral("Ошибка !\n");
const QString kError = QStringLiteral("Ошибка \n");

// Restores the cursor however the creation ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CreateProjectForm::CreateProjectForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::CreateProjectFormClass), m_context(new ProjectContext)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Создание проекта"));
    ui->tabWidget->setCurrentIndex(0);
    // Has to come first: the schema path and the projection list below are built from the
    // context's ModuleDir.
    m_context->initModuleFolders();

    m_nameValidator = new DatabaseNameValidator(this);
    ui->Database->setValidator(m_nameValidator);
    // A refused key is never dropped without a word: the rule says why until
    // the field is left.
    connect(ui->Database, &QLineEdit::inputRejected, this, [this] {
        ui->label_db_rule->setText(QStringLiteral("Введенный знак не допускается. ") + QString::fromUtf8(kDatabaseNameRule));
        ui->label_db_rule->setStyleSheet(QStringLiteral("color: #c00000"));
    });
    connect(ui->Database, &QLineEdit::editingFinished, this, [this] {
        ui->label_db_rule->setText(QString::fromUtf8(kDatabaseNameRule));
        ui->label_db_rule->setStyleSheet(QString());
    });

    // The field is filled in only when the file exists. Otherwise it stays empty, and creation
    // stops at its schema check until a file is chosen.
    const QString schema = m_context->ModuleDir + QStringLiteral("database.sql");
    if (QFileInfo::exists(schema)) {
        m_schemaPath = QString(schema).replace(QLatin1Char('\\'), QLatin1Char('/'));
        ui->SchemaPath->setText(m_schemaPath);
    }

    const ProjectContext& global = projectContext();
    // The module's connection first, then the private server that scripts/run
    // started for this user, then PostgreSQL's usual defaults.
    localServer::Login local;
    const bool haveLocal = localServer::findRunning(localServer::stateFolder(), &local);
    // Each field is picked by itself. With no port in the global context, a running private server
    // on 5544 gives 5544, and without such a server the result is 5432.
    const auto pick = [haveLocal](const QString& current, const QString& fromLocal, const char* fallback) {
        return !current.isEmpty() ? current : haveLocal ? fromLocal : QString::fromLatin1(fallback);
    };
    ui->SQL_host->setText(pick(global.SQLHost, local.host, "127.0.0.1"));
    ui->SQL_port->setText(pick(global.SQLPort, local.port, "5432"));
    ui->Username->setText(pick(global.SQLUser, local.user, "postgres"));
    // Since the three fields may come from different sources, the private server's password is
    // filled in only when host, port and user are all its own. Otherwise it would be offered to
    // another server.
    if (haveLocal && ui->SQL_host->text() == local.host && ui->SQL_port->text() == local.port
        && ui->Username->text() == local.user)
        ui->Password->setText(local.password);
    ui->label_db_rule->setText(QString::fromUtf8(kDatabaseNameRule));
    ui->Proj4Text->setPlainText(QLatin1String(kDefaultProj4));

    connect(ui->btn_OpenProject, &QToolButton::clicked, this, &CreateProjectForm::chooseProjectFile);
    connectProjectFolderChoices(this, {ui->btn_selectWorkPath, ui->WorkingDir, ui->btn_SelectTempPath, ui->TempDir,
                                       ui->btn_SelectTemplatePath, ui->TemplateDir});
    connect(ui->btn_testconnect, &QPushButton::clicked, this, &CreateProjectForm::testConnection);
    connect(ui->CreateBtn, &QPushButton::clicked, this, &CreateProjectForm::createProject);
    connect(ui->SelectShemaBtn, &QToolButton::clicked, this, &CreateProjectForm::chooseSchemaFile);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->NextBtn, &QPushButton::clicked, this, &CreateProjectForm::nextPage);
    connect(ui->BackBtn, &QPushButton::clicked, this, &CreateProjectForm::previousPage);
    // Connected after the fields have been filled. From here on a change to any of the five, typed
    // or set by code, cancels the passed test.
    for (QLineEdit* edit : {ui->SQL_host, ui->SQL_port, ui->Database, ui->Username, ui->Password})
        connect(edit, &QLineEdit::textChanged, this, &CreateProjectForm::invalidateConnectionTest);
    connect(ui->ProjectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CreateProjectForm::onProjectionChosen);

    // With the tabs hidden, pages are turned by the buttons, whose handlers check the fields
    // first.
    ui->tabWidget->tabBar()->hide();
    updatePageButtons();
    loadProjectionList();
}

CreateProjectForm::~CreateProjectForm() = default;

void CreateProjectForm::warn(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), text, QMessageBox::Ok);
}

void CreateProjectForm::log(const QString& text)
{
    // textCursor() returns a copy, so moving it has no effect on the widget until it is set back.
    // Setting it also scrolls the log to the newest text. Text goes to the end wherever the user
    // has clicked.
    QTextCursor cursor = ui->CreateLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    ui->CreateLog->setTextCursor(cursor);
}

// Not tied to a signal of the tab widget, so code that turns the page or changes m_creationStopped
// has to call this afterwards.
void CreateProjectForm::updatePageButtons()
{
    const int p = ui->tabWidget->currentIndex();
    // After a stopped creation the log page leads back to the pages to mend them.
    ui->BackBtn->setVisible(p == 1 || p == 2 || (p == 3 && m_creationStopped));
    ui->NextBtn->setVisible(p == 0 || p == 1);
    ui->CreateBtn->setVisible(p == 2);
    ui->CancelBtn->setVisible(true);
}

void CreateProjectForm::nextPage()
{
    const int p = ui->tabWidget->currentIndex();
    // Example: after a passed test the database name is changed from "a" to "b". The test is
    // cancelled but the login still matches, so it is repeated here without the user pressing the
    // test button.
    if (p == 0 && !m_connectionTested) {
        // A server that passed keeps its pass: only the (new) name is checked,
        // and the test's output says why when it is not free.
        if (serverPassedForCurrentLogin() && isValidDatabaseName(ui->Database->text()))
            testConnection();
        else
            warn(QStringLiteral("Пожалуйста, выполните успешный тест соединения с базой данных перед переходом к следующему шагу."));
        // Read again because testConnection() may have just set it.
        if (!m_connectionTested)
            return;
    }
    if (p == 1 && (ui->ProjectName->text().isEmpty() || ui->ProjectCode->text().isEmpty()
                   || ui->ProjectOrganization->text().isEmpty())) {
        warn(QStringLiteral("Пожалуйста, заполните все обязательные поля (Наименование, Шифр, Организация)."));
        return;
    }
    if (p + 1 < ui->tabWidget->count()) {
        ui->tabWidget->setCurrentIndex(p + 1);
        updatePageButtons();
    }
}

void CreateProjectForm::previousPage()
{
    const int p = ui->tabWidget->currentIndex();
    if (p > 0)
        ui->tabWidget->setCurrentIndex(p - 1);
    updatePageButtons();
}

bool CreateProjectForm::serverPassedForCurrentLogin() const
{
    // The order of the four values must match the list stored in testConnection(). The database
    // name is left out, so changing it alone keeps the server's pass.
    return !m_serverPassedLogin.isEmpty()
        && m_serverPassedLogin == QStringList{ui->SQL_host->text(), ui->SQL_port->text(), ui->Username->text(),
                                              ui->Password->text()};
}

// The remembered login is not cleared. If a password is changed and then typed back,
// serverPassedForCurrentLogin() is true again, though the test itself still has to be repeated.
void CreateProjectForm::invalidateConnectionTest()
{
    m_connectionTested = false;
    m_context->Connected = false;
}

void CreateProjectForm::chooseProjectFile()
{
    // Gives the Qt dialog the CAD program's native main window as its parent.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QString selected = QStringLiteral("*.velka");
    const QString path = askSaveFileName(&wrapper, QStringLiteral("Файл проекта"), QString(),
                                             QStringLiteral("*.velka"), &selected);
    if (path.isEmpty())
        return;
    ui->ProjectFile->setText(path);
    // The project's folders go together beside its file, in a folder named after it,
    // not loose among whatever else is there (the home folder).
    const QFileInfo file(path);
    // Example: D:/jobs/road.v2.velka gives the folder D:/jobs/road.v2, with templates and temp
    // inside it. Only the last suffix is cut off. Folders typed earlier are replaced.
    const QString folder = QDir::fromNativeSeparators(file.absolutePath()) + QLatin1Char('/') + file.completeBaseName();
    ui->WorkingDir->setText(folder);
    ui->TemplateDir->setText(folder + QStringLiteral("/templates"));
    ui->TempDir->setText(folder + QStringLiteral("/temp"));
}

void CreateProjectForm::chooseSchemaFile()
{
    const QString path = hostGetOpenFileName(this, QStringLiteral("Файл схемы БД"), ui->SchemaPath->text(),
                                             QStringLiteral("*.sql"));
    if (path.isEmpty())
        return;
    ui->SchemaPath->setText(path);
    m_schemaPath = path;
}

void CreateProjectForm::loadProjectionList()
{
    bool found = false;
    const auto list = readProjectionList(m_context->ModuleDir + QStringLiteral("config/msk_proj.csv"), &found);
    // Without the list the projection can still be typed: the text field already holds the
    // default.
    if (!found) {
        ui->ProjectionCombo->hide();
        return;
    }
    ui->ProjectionCombo->show();
    const QSignalBlocker block(ui->ProjectionCombo);
    ui->ProjectionCombo->clear();
    // Row 0 is a prompt and carries no projection; onProjectionChosen() skips it. The other rows
    // keep their projection text as item data.
    ui->ProjectionCombo->addItem(QStringLiteral("-- Выберите проекцию --"));
    for (const auto& entry : list)
        ui->ProjectionCombo->addItem(entry.first, entry.second);
}

void CreateProjectForm::onProjectionChosen(int index)
{
    // Index 0 is the prompt and -1 means no selection. In both cases the projection text stays as
    // it is.
    if (index <= 0)
        return;
    ui->Proj4Text->clear();
    ui->Proj4Text->setPlainText(ui->ProjectionCombo->itemData(index).toString());
}

void CreateProjectForm::testConnection()
{
    ui->ConnOutput->clear();
    // Cancelled before the checks, so every early return below leaves the connection untested.
    invalidateConnectionTest();
    const ServerLogin login{ui->SQL_host->text(), ui->SQL_port->text(), ui->Username->text(), ui->Password->text()};
    const QString database = ui->Database->text();
    if (login.host.isEmpty() || login.port.isEmpty() || database.isEmpty() || login.user.isEmpty()) {
        warn(QStringLiteral("Поля не должны быть пустыми."));
        return;
    }
    if (!isValidDatabaseName(database)) {
        warn(QStringLiteral("Некорректно задано имя базы данных.\n") + QString::fromUtf8(kDatabaseNameRule));
        return;
    }
    const TestOutcome outcome = testServer(login, database);
    for (const QString& paragraph : outcome.paragraphs)
        ui->ConnOutput->appendPlainText(paragraph);
    // Remembered before the overall result is looked at: the server may pass while the database
    // name is refused, and then only another name has to be tried.
    if (outcome.serverOk)
        m_serverPassedLogin = QStringList{login.host, login.port, login.user, login.password};
    if (!outcome.ok)
        return;
    // Reached only after a full pass. Creation takes its login from this context and not from the
    // fields; the two agree because editing a field cancels the test.
    m_context->SQLType = 0;
    m_context->SQLHost = login.host;
    m_context->SQLPort = login.port;
    m_context->SQLDatabase = database;
    m_context->SQLUser = login.user;
    m_context->SQLPass = login.password;
    m_context->Connected = true;
    m_connectionTested = true;
}

// Makes sure that one folder exists, logging each step. The target is set only once the folder is
// there, so an empty path or a failed creation leaves it unchanged.
bool CreateProjectForm::folderStep(const QString& label, const QString& path, QString& target, bool copyTemplates)
{
    log(label);
    if (path.isEmpty()) {
        log(kEmptyField);
        return false;
    }
    // Must be asked before the folder is created, since the answer decides below whether templates
    // are copied.
    const bool existed = QFileInfo(path).isDir();
    if (!existed) {
        log(QStringLiteral(" Создаём "));
        if (!createFolder(path)) {
            log(kFailed);
            return false;
        }
    }
    target = path;
    log(kOk);
    // Templates go only into a folder made by this very call; what an existing folder holds is not
    // overwritten.
    if (copyTemplates && !existed && ui->CopyTemplateCB->isChecked()) {
        log(QStringLiteral(" Копируем шаблоны "));
        // The source is the template folder of the global context, not that of the project being
        // created.
        if (!wholefile::copyFolder(projectContext().TemplateDir, path)) {
            log(kFailed);
            return false;
        }
        log(kOk);
    }
    return true;
}

void CreateProjectForm::createProject()
{
    // A server that passed is not asked about again: the (new) name is checked
    // here, and again on a new attempt after a stop, since the name may have
    // been taken meanwhile. When it is not free the server page shows why.
    if ((!m_connectionTested || m_creationStopped) && serverPassedForCurrentLogin()
        && isValidDatabaseName(ui->Database->text())) {
        testConnection();
        if (!m_connectionTested) {
            ui->tabWidget->setCurrentIndex(0);
            updatePageButtons();
            return;
        }
    }
    if (!m_connectionTested) {
        warn(QStringLiteral("Пожалуйста, выполните успешный тест соединения с базой данных."));
        return;
    }
    // Cleared before updatePageButtons(), which reads it, so that Back stays hidden while creation
    // runs.
    m_creationStopped = false;
    ui->tabWidget->setCurrentIndex(3);
    updatePageButtons();
    // Lets the log page appear before the work below blocks the event loop.
    QApplication::processEvents();
    const WaitCursor cursor;
    ui->CreateLog->clear();
    if (!createProjectSteps()) {
        // The user goes back, mends and presses "Создать" again.
        m_creationStopped = true;
        updatePageButtons();
        return;
    }
    log(QStringLiteral("\n\nПроект успешно создан!"));
    // Only the caption changes. The button stays connected to reject(), so the dialog ends as
    // rejected after a successful creation too.
    ui->CancelBtn->setText(QStringLiteral("Закрыть"));
}

// Checks all the input before touching the server, so a missing field or file never leaves a
// database to remove. The first failure ends the run with its reason in the log. Folders made
// before a failure remain, and the next attempt finds them existing.
bool CreateProjectForm::createProjectSteps()
{
    ProjectContext& ctx = *m_context;
    // Ties each label to its field and to its place in the context; another required text needs
    // only a row here.
    const struct { const char* label; QLineEdit* edit; QString* target; } required[] = {
        {"Наименование проекта: ", ui->ProjectName, &ctx.ProjectName},
        {"Шифр проекта: ", ui->ProjectCode, &ctx.ProjectCode},
        {"Организация: ", ui->ProjectOrganization, &ctx.ProjectOwner},
    };
    for (const auto& field : required) {
        log(QString::fromUtf8(field.label));
        if (field.edit->text().isEmpty()) {
            log(kEmptyField);
            return false;
        }
        *field.target = field.edit->text();
        log(kOk);
    }

    log(QStringLiteral("Описание проекта: "));
    ctx.ProjectLocation = ui->ProjectDescriprion->toPlainText();
    log(ctx.ProjectLocation.isEmpty() ? QStringLiteral(" не заполнено!\n") : kOk);

    // The chain stops at the first folder that fails, so the later ones are not created.
    if (!folderStep(QStringLiteral("Рабочая папка проекта: "), ui->WorkingDir->text(), ctx.WorkDir, false)
        || !folderStep(QStringLiteral("Папка временных файлов: "), ui->TempDir->text(), ctx.TempDir, false)
        || !folderStep(QStringLiteral("Папка шаблонов: "), ui->TemplateDir->text(), ctx.TemplateDir, true))
        return false;

    log(QStringLiteral("Файл проекта: "));
    if (ui->ProjectFile->text().isEmpty()) {
        log(kEmptyField);
        return false;
    }
    ctx.ProjectFilePath = ui->ProjectFile->text();
    log(kOk);

    log(QStringLiteral("Проверка соединения: "));
    if (!m_connectionTested) {
        log(QStringLiteral("не пройдена\n"));
        return false;
    }
    log(QStringLiteral("пройдена \n"));

    log(QStringLiteral("Схема БД: "));
    if (!QFileInfo(ui->SchemaPath->text()).isFile()) {
        log(QStringLiteral("Не найдена\n"));
        return false;
    }
    // Taken from the field again, because the path may have been typed over since the file was
    // chosen.
    m_schemaPath = ui->SchemaPath->text();
    log(kOkBlank);

    const ServerLogin login{ctx.SQLHost, ctx.SQLPort, ctx.SQLUser, ctx.SQLPass};
    QString error;
    log(QStringLiteral("Все готово к созданию проекта! "));
    log(QStringLiteral("Создание БД (подождите...)\n"));
    // The next call blocks until the server answers, so the log lines written so far are painted
    // first.
    QApplication::processEvents();
    // A failure returns without the drop further down: this attempt has made no database, and one
    // already bearing that name would belong to someone else.
    if (!createDatabase(login, ctx.SQLDatabase, &error)) {
        log(kError + error);
        return false;
    }
    log(kOkBlank);
    // Once the database is deployed and the project file written, the project
    // is complete: a failure to open it leaves both for the user to load later.
    if (deployCreatedDatabase(login))
        return loadCreatedProject();

    // The database is this attempt's own and holds nothing else: a new attempt
    // must find the name free again.
    log(QStringLiteral("Удаление созданной БД %1 ").arg(ctx.SQLDatabase));
    QApplication::processEvents();
    // A failed drop is only logged; the attempt counts as stopped either way.
    if (dropDatabase(login, ctx.SQLDatabase, &error))
        log(kOkBlank);
    else
        log(kError + error);
    return false;
}

// The order matters: the schema script makes the tables, the context then connects to them, and
// the project row and projection are written over that connection. The project file comes last, so
// it is written only for a database that is complete. Each false sends the caller on to drop the
// database.
bool CreateProjectForm::deployCreatedDatabase(const ServerLogin& login)
{
    ProjectContext& ctx = *m_context;
    QString error;
    log(QStringLiteral("Развертывание БД (подождите...)\n"));
    QApplication::processEvents();
    if (!runSchemaScript(login, ctx.SQLDatabase, m_schemaPath, &error)) {
        log(kError + error);
        return false;
    }
    log(kOkBlank);

    log(QStringLiteral("Соединение с БД "));
    if (!ctx.connectDatabase()) {
        log(kError);
        return false;
    }
    log(kOkBlank);

    log(QStringLiteral("Обновление данных проекта\n "));
    ctx.saveProjectToDb();
    // Success is judged by the table itself: the new database must now hold exactly one project
    // row. A refused query, no row or two rows all stop the creation.
    const sql::Result row = sql::exec(ctx.connection(), QStringLiteral("select count(*) from projects"));
    if (!row.tuplesOk() || row.toInt(0, 0) != 1) {
        log(kError + QStringLiteral("Не удалось записать данные проекта\n"));
        return false;
    }
    ctx.Proj4 = ui->Proj4Text->toPlainText();
    if (ctx.Proj4.isEmpty()) {
        log(kError + QStringLiteral("Не заданы параметры проекции (proj4)\n"));
        return false;
    }
    if (!storeProjectProjection(ctx.connection(), ctx.Proj4)) {
        log(kError + QStringLiteral("Не удалось записать проекцию\n"));
        return false;
    }

    log(QStringLiteral("Запись файла проекта\n ") + ctx.ProjectFilePath);
    ctx.CurrentExportPath = ctx.WorkDir;
    // Besides the reported result, the file must really be there, since loadCreatedProject() reads
    // it next.
    if (!ctx.saveProjectFile() || !QFileInfo(ctx.ProjectFilePath).isFile()) {
        log(QStringLiteral("\n") + kError + QStringLiteral("Не удалось записать файл проекта\n"));
        return false;
    }
    return true;
}

bool CreateProjectForm::loadCreatedProject()
{
    const ProjectContext& ctx = *m_context;
    ProjectContext& global = projectContext();
    global.loadProjectFile(ctx.ProjectFilePath);
    refreshPalettes();
    // Being connected is not proof enough, as the global context could still hold the project that
    // was open before. Its database must be the one just created.
    if (!global.Connected || global.SQLDatabase != ctx.SQLDatabase) {
        log(QStringLiteral("\n") + kError + QStringLiteral("Не удалось открыть созданный проект\n"));
        return false;
    }
    return true;
}
