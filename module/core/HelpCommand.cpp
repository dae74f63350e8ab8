/*
 * Prints the path of the user manual and opens the manual over the host's main window when its
 * file exists.
 */
#include "core/HelpCommand.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/WrittenDocument.h"
#include "hostqt/hostopenurl.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QDir>
#include <QFileInfo>

QUrl userManualUrl()
{
    // The folder and the relative path are joined without a separator, so moduleFolder() has to
    // end in one.
    return QUrl::fromLocalFile(projectContext().moduleFolder() + QStringLiteral("manual/index.html"));
}

void cmdHelp()
{
    // The path is said in any case: without a browser it is the way to the manual.
    const QUrl url = userManualUrl();
    hostPrint(QStringLiteral("\nРуководство пользователя: %1\n").arg(QDir::toNativeSeparators(url.toLocalFile())));
    if (!QFileInfo::exists(url.toLocalFile())) {
        hostOpenUrl(url);
        hostPrint(QStringLiteral("Файла руководства нет: он ставится рядом с модулем (папка manual) при сборке "
                                 "(scripts/run).\n"));
        return;
    }
    // Gives Qt windows a parent in the host's native main window; it lives on the stack until the
    // command returns.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    openShippedDocument(&wrapper, url.toLocalFile(), QStringLiteral("страниц HTML (браузера)"));
}
