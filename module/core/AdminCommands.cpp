#include "core/AdminCommands.h"

#include "core/AdminForm.h"
#include "core/AuditLogViewerForm.h"
#include "core/DatabaseBackup.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/mainwnd.h"

#include <QMessageBox>

void cmdDbBackup()
{
    ProjectContext& context = projectContext();
    if (!context.checkConnection()) {
        hostPrint(QStringLiteral("\nОшибка: База данных не подключена.\n"));
        return;
    }
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    const QString file = hostGetSaveFileName(&wrapper, QStringLiteral("Сохранить резервную копию базы данных"),
                                             QString(), QStringLiteral("SQL Dump (*.sql)"));
    if (file.isEmpty())
        return;
    hostPrint(QStringLiteral("\nВыполняется резервное копирование базы данных '%1'...\n").arg(context.SQLDatabase));
    for (const QString& program : pgDumpCandidates())
        if (runPgDump(file, &wrapper, program))
            return;

    QMessageBox::information(
        &wrapper, QStringLiteral("Настройка pg_dump"),
        QStringLiteral("Не удалось найти подходящую версию утилиты pg_dump автоматически.\nПожалуйста, выберите файл "
                       "pg_dump.exe вручную из папки 'bin' вашей версии PostgreSQL (рекомендуется v15 или v16)."));
    const QString chosen = hostGetOpenFileName(&wrapper, QStringLiteral("Найти pg_dump.exe"), pgDumpSearchFolder(),
                                               QStringLiteral("pg_dump (pg_dump)"));
    if (!chosen.isEmpty())
        runPgDump(file, &wrapper, chosen);
}

void cmdAdmin()
{
    const HWND mainWindow = ndsw_ncadMainWnd();
    if (!mainWindow)
        return;
    QWinWidget wrapper(mainWindow);
    wrapper.showCentered();
    AdminForm form(&wrapper);
    form.exec();
}

void cmdAuditLog()
{
    if (!projectContext().checkConnection()) {
        hostPrint(QStringLiteral("\n Не установлено соединение с базой данных"));
        return;
    }
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    AuditLogViewerForm form(&wrapper);
    form.exec();
}
