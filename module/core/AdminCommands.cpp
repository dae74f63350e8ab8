/*
 * Runs the backup, administration and audit log commands, each with a dialog over the host's
 * window. The backup goes through the check for a connected project; administration does not,
 * since its form makes a connection of its own.
 */
#include "core/AdminCommands.h"

#include "core/AdminForm.h"
#include "core/AuditLogViewerForm.h"
#include "core/DatabaseBackup.h"
#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QMessageBox>

void cmdDbBackup()
{
    runConnectedCommand(QStringLiteral("\nОшибка: База данных не подключена.\n"), [](QWidget* wrapper) {
        // A copy of part of the database is no backup: refused before the file is asked.
        QString unchecked;
        // Two results come back: unchecked says why the check itself failed and is looked at
        // first, because the list of unreadable objects means something only when the check was
        // made.
        const QString unreadable = unreadableForBackup(projectContext().Connection, &unchecked);
        if (!unchecked.isEmpty()) {
            QMessageBox::warning(wrapper, QStringLiteral("Ошибка"), QStringLiteral("Не удалось создать бэкап: ") + unchecked);
            return;
        }
        if (!unreadable.isEmpty()) {
            QMessageBox::warning(
                wrapper, QStringLiteral("Ошибка pg_dump"),
                QStringLiteral("Резервную копию базы данных '%1' может сделать только пользователь, которому разрешено "
                               "читать все ее таблицы и последовательности (владелец проекта, пользователь с полными "
                               "правами или администратор сервера). Пользователю %2 не разрешено читать: %3.")
                    .arg(projectContext().SQLDatabase, projectContext().SQLUser, unreadable));
            return;
        }
        const QString file = askSaveFileName(wrapper, QStringLiteral("Сохранить резервную копию базы данных"),
                                             QString(), QStringLiteral("SQL Dump (*.sql)"));
        // An empty name means that no file was chosen, and the command ends without a message.
        if (file.isEmpty())
            return;
        hostPrint(QStringLiteral("\nВыполняется резервное копирование базы данных '%1'...\n")
                      .arg(projectContext().SQLDatabase));
        backupWithPrograms(file, wrapper, pgDumpCandidates());
    });
}

void cmdAdmin()
{
    const HWND mainWindow = ndsw_ncadMainWnd();
    if (!mainWindow)
        return;
    // The wrapper is declared before the form that has it as parent: locals are destroyed in
    // reverse order, so the form is gone before its parent would try to delete it.
    QWinWidget wrapper(mainWindow);
    wrapper.showCentered();
    AdminForm form(&wrapper);
    form.exec();
}

void cmdAuditLog()
{
    runImportCommand([](QWidget* parent) { return new AuditLogViewerForm(parent); });
}
