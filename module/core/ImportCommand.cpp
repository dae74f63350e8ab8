#include "core/ImportCommand.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QDialog>
#include <memory>

int runImportCommand(const std::function<QDialog*(QWidget* parent)>& makeDialog)
{
    if (!projectContext().checkConnection()) {
        hostPrint(QStringLiteral("\n Не установлено соединение с базой данных"));
        return -1;
    }
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    std::unique_ptr<QDialog> dialog(makeDialog(&wrapper));
    return dialog->exec();
}
