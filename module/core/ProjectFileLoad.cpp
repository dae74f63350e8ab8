#include "core/ProjectContext.h"

#include "core/ConnectionFailure.h"
#include "core/HostOutput.h"
#include "core/LastProject.h"
#include "core/ProjectFile.h"
#include "core/ProjectFolders.h"
#include "core/UnsavedPositionDrawing.h"
#include "core/ProjectFoldersDialog.h"
#include "core/SQLConnectionDialog.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/WholeFile.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace {

const QString kChoosePositionHint =
    QStringLiteral("Выберите позицию: VELKA_PROJECT_EXPLORER, страница «Состав», меню позиции «Установить текущей».\n");

// After a folder check: a folder that exists must be a writable directory.
// Clears *loadable when it is not.
void checkWritable(const QString& folder, bool* loadable)
{
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    const QFileInfo info(QFileInfo(folder).canonicalFilePath());
    if (info.isDir() && info.isWritable()) {
        hostPrint(QStringLiteral("  Ок\n"));
    } else {
        hostPrint(QStringLiteral("  Нет прав записи\n"));
        *loadable = false;
    }
}

// One of the project's three folders as the load checks it.
struct FolderCheck
{
    projectfolders::Role role;
    QString label;    // printed before the check
    QString caption;  // of the question
    QString field;    // object name of its field in the question
    QString named;    // what the file names (resolved)
    QString* folder;  // the pending value
};

bool existsHere(const FolderCheck& check) { return !check.folder->isEmpty() && QFileInfo::exists(*check.folder); }

// A folder to ask for: missing here, and not one to make where the file says.
// A missing temporary folder is made without asking only while the project's
// work and templates folders are here (an emptied temporary area): beside the
// project file (named relative to it, or below the file's folder), or where
// its parent exists. A file whose work or templates folder is missing (a
// file brought from another computer or folder, or copied alone) names
// folders the user has not seen here: the temporary folder is asked for with
// them, even beside the file, and nothing is made before the answer.
bool isMissingHere(const FolderCheck& check, const QString& stored, const QString& projectFile, bool carried)
{
    if (existsHere(check))
        return false;
    if (check.role != projectfolders::Role::Temp || carried)
        return true;
    if (check.folder->isEmpty() || projectfolders::isBesideFile(stored)
        || projectfolders::isBesideFile(projectfolders::storedForm(projectFile, *check.folder)))
        return false;
    return !QFileInfo(QFileInfo(*check.folder).absolutePath()).isDir();
}

// The user's temporary area for the file's project database.
QString fallbackFolderOf(const ProjectFileData& project)
{
    return fallbackDrawingFolder(project.sqlHost, project.sqlPort, project.sqlDatabase);
}

// The temporary folder is made when missing, without asking.
void checkTempFolder(QString* folder, const QString& fallback, bool* loadable)
{
    if (folder->isEmpty()) {
        // Never the process's current folder.
        *folder = fallback;
        hostPrint(QStringLiteral("  Не задана, используется %1\n").arg(*folder));
    }
    if (!QFileInfo::exists(*folder)) {
        hostPrint(QStringLiteral("  Отсутствует. Пытаюсь создать...\n"));
        if (QDir().mkpath(*folder)) {
            hostPrint(QStringLiteral("  Создана успешно\n"));
        } else {
            hostPrint(QStringLiteral("  Ошибка создания\n"));
            *loadable = false;
        }
    }
    checkWritable(*folder, loadable);
}

// What the check of the three folders ended in.
enum class FolderAnswer { NoneMissing, Chosen, Defaults };

// Checks the work, temporary and templates folders in this order, printing
// each; the folders missing here are asked for together, once. Cancelled, the
// project opens with the default folders, each said: the project file's
// folder, the user's temporary area and the module's templates.
FolderAnswer checkFolders(const QString& path, const QString& moduleDir, QWidget* parent,
                          const ProjectFileData& stored, ProjectFileData* pending, bool* loadable)
{
    using projectfolders::Role;
    FolderCheck checks[] = {
        {Role::Work, QStringLiteral("Рабочая папка проекта: "), QStringLiteral("Рабочая папка проекта"),
         QStringLiteral("WorkDir"), pending->workDir, &pending->workDir},
        {Role::Temp, QStringLiteral("Временная папка проекта : "), QStringLiteral("Временная папка проекта"),
         QStringLiteral("TempDir"), pending->tempDir, &pending->tempDir},
        {Role::Templates, QStringLiteral("Шаблоны проекта : "), QStringLiteral("Папка шаблонов проекта"),
         QStringLiteral("TemplateDir"), pending->templateDir, &pending->templateDir},
    };
    const QString storedTexts[] = {stored.workDir, stored.tempDir, stored.templateDir};
    const bool carried = !existsHere(checks[0]) || !existsHere(checks[2]);
    QVector<FolderCheck*> missing;
    QVector<MissingProjectFolder> questions;
    for (int i = 0; i < 3; ++i) {
        FolderCheck& check = checks[i];
        hostPrint(check.label);
        if (isMissingHere(check, storedTexts[i], path, carried)) {
            hostPrint(QStringLiteral("  Отсутствует\n"));
            missing << &check;
            questions << MissingProjectFolder{check.field, check.caption, check.named,
                                              projectfolders::proposal(path, check.role)};
        } else if (check.role == Role::Temp) {
            checkTempFolder(check.folder, fallbackFolderOf(*pending), loadable);
        } else {
            checkWritable(*check.folder, loadable);
        }
    }
    if (missing.isEmpty())
        return FolderAnswer::NoneMissing;

    ProjectFoldersDialog question(parent, path, questions);
    if (question.exec() != QDialog::Accepted) {
        hostPrint(QStringLiteral("Папки проекта не выбраны: проект открывается с папками по умолчанию\n"));
        for (FolderCheck* check : missing) {
            switch (check->role) {
            case Role::Work:
                *check->folder = QFileInfo(path).absolutePath();
                break;
            case Role::Temp:
                *check->folder = fallbackFolderOf(*pending);
                QDir().mkpath(*check->folder);
                break;
            case Role::Templates:
                *check->folder = moduleDir + QStringLiteral("templates");
                break;
            }
            hostPrint(QStringLiteral("%1: %2").arg(check->caption, QDir::toNativeSeparators(*check->folder)));
            if (QFileInfo::exists(*check->folder))
                checkWritable(*check->folder, loadable);
            else
                hostPrint(QStringLiteral("  Отсутствует\n"));
        }
        return FolderAnswer::Defaults;
    }
    for (int i = 0; i < missing.size(); ++i) {
        FolderCheck* check = missing[i];
        // A folder typed relative is taken beside the project file.
        *check->folder = projectfolders::resolved(path, question.chosen(i));
        hostPrint(QStringLiteral("%1: выбран путь %2\n").arg(check->caption, QDir::toNativeSeparators(*check->folder)));
        const bool existed = QFileInfo::exists(*check->folder);
        if (!existed) {
            if (check->folder->isEmpty() || !QDir().mkpath(*check->folder)) {
                hostPrint(QStringLiteral("  Ошибка создания\n"));
                *loadable = false;
                continue;
            }
            hostPrint(QStringLiteral("  Создана успешно\n"));
            // A new templates folder starts with the module's templates, as at
            // the project's creation.
            if (check->role == Role::Templates && QFileInfo(moduleDir + QStringLiteral("templates")).isDir()) {
                if (wholefile::copyFolder(moduleDir + QStringLiteral("templates"), *check->folder))
                    hostPrint(QStringLiteral("  Скопированы шаблоны модуля\n"));
                else
                    hostPrint(QStringLiteral("  Шаблоны модуля скопированы не все\n"));
            }
        }
        checkWritable(*check->folder, loadable);
    }
    return FolderAnswer::Chosen;
}

} // namespace

void ProjectContext::openProjectFileDialog()
{
    projectfile::useUtf8Locale();
    QString path;
    {
        QWinWidget wrapper(ndsw_ncadMainWnd());
        wrapper.showCentered();
        QString filter = QStringLiteral("*.velka");
        // Before any project this session, the one opened last time is offered.
        const QString start = ProjectFilePath.isEmpty() ? lastProject() : ProjectFilePath;
        path = hostGetOpenFileName(&wrapper, QStringLiteral("Файл проекта"), start, filter, &filter);
    }
    if (!path.isEmpty())
        loadProjectFile(path);
}

void ProjectContext::loadProjectFile(const QString& path)
{
    projectfile::useUtf8Locale();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hostPrint(QStringLiteral("Ошибка загрузки файла %1").arg(path));
        return;
    }
    ProjectFileData pending;
    if (!projectfile::read(file.readAll(), *this, &pending)) {
        hostPrint(QStringLiteral("Ошибка разбора файла %1").arg(path));
        return;
    }
    // The drawing open now is closed by the load: its unsaved edits are asked
    // about first, before anything of the project changes.
    if (!settleUnsavedPositionDrawing(*this)) {
        hostPrint(QStringLiteral("\nПроект не открыт: загрузка отменена, чертеж позиции остался открытым.\n"));
        return;
    }
    file.close();
    // The folders as the file names them, then as they are here.
    const ProjectFileData stored = pending;
    pending.workDir = projectfolders::resolved(path, pending.workDir);
    pending.tempDir = projectfolders::resolved(path, pending.tempDir);
    pending.templateDir = projectfolders::resolved(path, pending.templateDir);
    const ProjectFileData parsed = pending;
    for (const QString& section : pending.missingSections)
        hostPrint(QStringLiteral("В файле проекта нет раздела %1: взяты значения по умолчанию\n").arg(section));

    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    bool loadable = true;

    hostPrint(QStringLiteral("\nПроверка путей проекта\n"));
    const FolderAnswer folders = checkFolders(path, ModuleDir, &wrapper, stored, &pending, &loadable);
    // Why the project is not opened, said in the box and on the last line.
    QStringList refusals;
    if (!loadable) {
        hostPrint(QStringLiteral("Загрузка проекта невозможна. Проверьте пути и права доступа."));
        refusals << QStringLiteral("папка проекта не создана или недоступна для записи");
    }

    // What the connection attempt may change, so that a failed load can give
    // it back: the parameters, the connection itself and what it read.
    const int keptType = SQLType;
    const QString keptHost = SQLHost, keptPort = SQLPort, keptDatabase = SQLDatabase, keptUser = SQLUser,
                  keptPass = SQLPass;
    const sql::ConnectionSecurity keptSecurity = sql::connectionSecurity();
    PGconn* const previousConnection = Connection;
    const bool previousConnected = Connected;
    const int previousProjectId = ProjectID;
    const QString previousName = ProjectName, previousOwner = ProjectOwner, previousLocation = ProjectLocation,
                  previousCode = ProjectCode;
    const bool previousAudit = AuditEnabled, previousSuperuser = Superuser;
    Connection = nullptr;
    // The project row is read from the database being opened: an id left by
    // the project open before would stay when the stored position is gone.
    ProjectID = -1;

    hostPrint(QStringLiteral("Соединение с БД: "));
    SQLType = pending.sqlType;
    SQLHost = pending.sqlHost;
    SQLPort = pending.sqlPort;
    SQLDatabase = pending.sqlDatabase;
    SQLUser = pending.sqlUser;
    SQLPass = pending.sqlPass;
    sql::setConnectionSecurity({pending.sslMode, pending.sslRootCert});
    bool connected = connectDatabase();
    while (!connected) {
        hostPrint(QStringLiteral("Ошибка соединения \n"));
        // libpq's and the server's messages never hold the password.
        const QString why = connectionFailureText(Connection, SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass);
        if (!why.isEmpty())
            hostPrint(why + QLatin1Char('\n'));
        SQLConnectionDialog dialog(&wrapper);
        dialog.hostEdit->setText(SQLHost);
        dialog.portEdit->setText(SQLPort);
        dialog.databaseEdit->setText(SQLDatabase);
        dialog.userEdit->setText(SQLUser);
        dialog.passwordEdit->setText(SQLPass);
        if (dialog.exec() != QDialog::Accepted) {
            loadable = false;
            refusals << QStringLiteral("соединение с базой данных не установлено");
            break;
        }
        pending.sqlHost = SQLHost = dialog.hostEdit->text();
        pending.sqlPort = SQLPort = dialog.portEdit->text();
        pending.sqlDatabase = SQLDatabase = dialog.databaseEdit->text();
        pending.sqlUser = SQLUser = dialog.userEdit->text();
        pending.sqlPass = SQLPass = dialog.passwordEdit->text();
        pending.sqlType = SQLType;
        hostPrint(QStringLiteral("Повторная попытка соединения...\n"));
        connected = connectDatabase();
    }
    if (connected && loadable)
        hostPrint(QStringLiteral("Успешно \n"));

    if (!loadable) {
        SQLType = keptType;
        SQLHost = keptHost;
        SQLPort = keptPort;
        SQLDatabase = keptDatabase;
        SQLUser = keptUser;
        SQLPass = keptPass;
        sql::setConnectionSecurity(keptSecurity);
        closeConnection();
        Connection = previousConnection;
        Connected = previousConnected;
        ProjectID = previousProjectId;
        ProjectName = previousName;
        ProjectOwner = previousOwner;
        ProjectLocation = previousLocation;
        ProjectCode = previousCode;
        AuditEnabled = previousAudit;
        Superuser = previousSuperuser;
        const QString why = refusals.join(QStringLiteral("; "));
        QMessageBox::information(&wrapper, QStringLiteral("Внимание"),
                                 QStringLiteral("Проект '%1' не открыт: %2.\nПодробности — в командной строке.")
                                     .arg(path, why));
        hostPrint(QStringLiteral("\nПроект не открыт: %1.\n").arg(why));
        return;
    }
    if (previousConnection) {
        releaseDrawingHold(previousConnection);
        PQfinish(previousConnection);
    }
    // A hold goes with the session that took it.
    HeldPositionID = -1;
    HeldSession = HoldingSession();

    hostPrint(schemaupgrade::report(schemaupgrade::upgrade(Connection)));

    ProjectFilePath = path;
    WorkDir = pending.workDir;
    TempDir = pending.tempDir;
    TemplateDir = pending.templateDir;
    // The connection fields already hold what connected.
    ProjectName = pending.projectName;
    ProjectCode = pending.projectCode;
    ProjectOwner = pending.projectOwner;
    ProjectLocation = pending.projectLocation;
    for (int i = 0; i < FamilyCount; ++i)
        *Enumerators[size_t(i)] = pending.enumerators[size_t(i)];

    const bool positionSet = setCurrentPosition(pending.positionId);
    if (positionSet && PositionID != -1)
        hostPrint(QStringLiteral("\nУстановлена текущая позиция проекта ID: %1 '%2'\n")
                      .arg(QString::number(PositionID), PositionName));
    else
        hostPrint(QStringLiteral("\nНе установлена текущая позиция проекта\n"));
    if (PositionID == -1)
        hostPrint(kChoosePositionHint);

    BaseCycleID = pending.baseCycleId;
    CurrentCycleID = pending.currentCycleId;
    DeformationColormapID = pending.deformationColormapId;
    TemperatureColormapID = pending.temperatureColormapId;
    DynamicTemperatureColormapID = pending.dynamicTemperatureColormapId;
    CurrentExportPath = pending.currentExportPath;

    loadLevelMaps();
    QString listsUnread;
    const bool listsRead = static_cast<bool>(loadCaches(&listsUnread));
    if (!listsRead)
        hostPrint(QLatin1Char('\n') + listsUnread + QLatin1Char('\n'));

    if (!pending.stateFilter.isEmpty()) {
        StateFilter.clear();
        for (auto it = pending.stateFilter.constBegin(); it != pending.stateFilter.constEnd(); ++it)
            if (StateNotes.contains(it.key()))
                StateFilter.insert(it.key(), it.value());
    } else {
        StateFilter = StateNotes;
    }

    // Success is said only when every step held; otherwise what the project
    // was loaded without (the reason was printed by the step).
    if (!positionSet)
        hostPrint(QStringLiteral("\nПроект %1 загружен, но позиция ID %2 не сделана текущей.\n")
                      .arg(path)
                      .arg(pending.positionId));
    else if (pending.positionId != -1 && !PositionDrawingOpen)
        hostPrint(QStringLiteral("\nПроект %1 загружен без чертежа текущей позиции.\n").arg(path));
    else if (!listsRead)
        hostPrint(QStringLiteral("\nПроект %1 загружен без списков циклов, прогнозов и состояний.\n").arg(path));
    else
        hostPrint(QStringLiteral("\nУспешная загрузка проекта %1 \n").arg(path));
    rememberLastProject(path);

    // Written again only when the user changed what the file says: a new host,
    // user or password in the retry dialog, or folders chosen in the question.
    // A temporary folder only created, or replaced by the user's temporary area
    // while the file names none, does not count, nor do the folders taken by
    // default when the question was cancelled (it comes again at the next
    // load). A file of an older version that still holds the password is
    // written again too, so that the password moves to the password file and
    // leaves the project file.
    const bool foldersChanged = folders == FolderAnswer::Chosen
        || (folders == FolderAnswer::NoneMissing && (WorkDir != parsed.workDir || TemplateDir != parsed.templateDir));
    if (SQLHost != parsed.sqlHost || SQLPass != parsed.sqlPass || SQLUser != parsed.sqlUser || foldersChanged
        || !parsed.sqlPass.isEmpty()) {
        // Folders taken by default keep, in the file, what the file named.
        const QString workHere = WorkDir, tempHere = TempDir, templatesHere = TemplateDir;
        if (folders == FolderAnswer::Defaults) {
            WorkDir = parsed.workDir;
            TempDir = parsed.tempDir;
            TemplateDir = parsed.templateDir;
        }
        // A file that cannot be written says so, with the reason, itself.
        const bool saved = saveProjectFile();
        WorkDir = workHere;
        TempDir = tempHere;
        TemplateDir = templatesHere;
        if (saved)
            hostPrint(QStringLiteral("Файл проекта обновлен с новыми параметрами.\n"));
    }
}
