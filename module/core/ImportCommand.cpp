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
    if (!projectContext().checkConnectionOr(noConnection))
        return -1;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    std::unique_ptr<QDialog> dialog(makeDialog(&wrapper));
    return dialog->exec();
}
