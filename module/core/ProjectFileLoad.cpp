#include "core/ProjectContext.h"

#include "core/ConnectionFailure.h"
#include "core/HostOutput.h"
#include "core/ProjectFile.h"
#include "core/SQLConnectionDialog.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"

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

// A folder the user must choose again when it is missing.
void checkChosenFolder(QWidget* parent, const QString& caption, QString* folder, bool* loadable)
{
    if (folder->isEmpty() || !QFileInfo::exists(*folder)) {
        hostPrint(QStringLiteral("  Отсутствует\n"));
        const QString chosen = hostGetExistingDirectory(parent, caption, *folder);
        if (chosen.isEmpty()) {
            *loadable = false;
        } else {
            *folder = chosen;
            hostPrint(QStringLiteral("Выбран новый путь: %1\n").arg(chosen));
        }
    }
    checkWritable(*folder, loadable);
}

// The temporary folder is made when missing, without asking.
void checkTempFolder(QString* folder, bool* loadable)
{
    if (folder->isEmpty()) {
        // Never the process's current folder.
        *folder = fallbackDrawingFolder();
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

} // namespace

void ProjectContext::openProjectFileDialog()
{
    projectfile::useUtf8Locale();
    QString path;
    {
        QWinWidget wrapper(ndsw_ncadMainWnd());
        wrapper.showCentered();
        QString filter = QStringLiteral("*.velka");
        path = hostGetOpenFileName(&wrapper, QStringLiteral("Файл проекта"), ProjectFilePath, filter, &filter);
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
    file.close();
    const ProjectFileData parsed = pending;
    for (const QString& section : pending.missingSections)
        hostPrint(QStringLiteral("В файле проекта нет раздела %1: взяты значения по умолчанию\n").arg(section));

    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    bool loadable = true;

    hostPrint(QStringLiteral("\nПроверка путей проекта\n"));
    hostPrint(QStringLiteral("Рабочая папка проекта: "));
    checkChosenFolder(&wrapper, QStringLiteral("Выберите рабочую папку проекта"), &pending.workDir, &loadable);
    hostPrint(QStringLiteral("Временная папка проекта : "));
    checkTempFolder(&pending.tempDir, &loadable);
    hostPrint(QStringLiteral("Шаблоны проекта : "));
    checkChosenFolder(&wrapper, QStringLiteral("Выберите папку шаблонов проекта"), &pending.templateDir, &loadable);
    if (!loadable)
        hostPrint(QStringLiteral("Загрузка проекта невозможна. Проверьте пути и права доступа."));

    // What the connection attempt may change, so that a failed load can give
    // it back: the parameters, the connection itself and what it read.
    const int keptType = SQLType;
    const QString keptHost = SQLHost, keptPort = SQLPort, keptDatabase = SQLDatabase, keptUser = SQLUser,
                  keptPass = SQLPass;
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
        QMessageBox::information(&wrapper, QStringLiteral("Внимание"),
                                 QStringLiteral("При открытии проекта '%1' возникли ошибки\n Проверьте командную "
                                                "строку для информации.").arg(path));
        hostPrint(QStringLiteral("\nЧто-то пошло не так! Проект не открыт.\n"));
        return;
    }
    if (previousConnection)
        PQfinish(previousConnection);
    // A hold went with the session that took it.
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
    loadCycles();
    loadPredictions();
    loadStates();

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
    else
        hostPrint(QStringLiteral("\nУспешная загрузка проекта %1 \n").arg(path));

    // Written again only when the user changed what the file says: a new host,
    // user or password in the retry dialog, or a newly chosen folder. The
    // temporary folder never counts: it is only ever created, or replaced by
    // the user's temporary area while the file names none. A file of an older
    // version that still holds the password is written again too, so that the
    // password moves to the password file and leaves the project file.
    if (SQLHost != parsed.sqlHost || SQLPass != parsed.sqlPass || SQLUser != parsed.sqlUser
        || WorkDir != parsed.workDir || TemplateDir != parsed.templateDir || !parsed.sqlPass.isEmpty()) {
        // A file that cannot be written says so, with the reason, itself.
        if (saveProjectFile())
            hostPrint(QStringLiteral("Файл проекта обновлен с новыми параметрами.\n"));
    }
}
