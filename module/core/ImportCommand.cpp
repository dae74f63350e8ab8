/*
 * Puts a command's dialogs on a centred wrapper of the host's main window, but only once the
 * database connection check has passed; the two dialog runners both go through
 * runConnectedCommand.
 */
#include "core/ImportCommand.h"

#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QDialog>
#include <memory>

int runImportCommand(const std::function<QDialog*(QWidget* parent)>& makeDialog)
{
    return runConnectedDialog(QStringLiteral("\n Не установлено соединение с базой данных"), makeDialog);
}

int runConnectedDialog(const QString& noConnection, const std::function<QDialog*(QWidget* parent)>& makeDialog)
{
    int result = -1;
    runConnectedCommand(noConnection, [&](QWidget* wrapper) {
        // Destroyed when the lambda ends, before the wrapper that is its parent, so it is deleted
        // only once.
        std::unique_ptr<QDialog> dialog(makeDialog(wrapper));
        result = dialog->exec();
    });
    return result;
}

void runConnectedCommand(const QString& noConnection, const std::function<void(QWidget* wrapper)>& run)
{
    if (!projectContext().checkConnectionOr(noConnection))
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    run(&wrapper);
}
