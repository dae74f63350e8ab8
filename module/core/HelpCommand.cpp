#include "core/HelpCommand.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "hostqt/hostopenurl.h"

#include <QDir>
#include <QFileInfo>

QUrl userManualUrl()
{
    return QUrl::fromLocalFile(projectContext().moduleFolder() + QStringLiteral("manual/index.html"));
}

void cmdHelp()
{
    // The path is said in any case: without a browser it is the way to the manual.
    const QUrl url = userManualUrl();
    hostPrint(QStringLiteral("\nРуководство пользователя: %1\n").arg(QDir::toNativeSeparators(url.toLocalFile())));
    const bool opened = hostOpenUrl(url);
    if (!QFileInfo::exists(url.toLocalFile()))
        hostPrint(QStringLiteral("Файла руководства нет: он ставится рядом с модулем (папка manual) при сборке "
                                 "(scripts/run).\n"));
    else if (!opened)
        hostPrint(QStringLiteral("Браузер не открылся: откройте этот файл в браузере.\n"));
}
