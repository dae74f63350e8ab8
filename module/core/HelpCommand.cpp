#include "core/HelpCommand.h"

#include "core/ProjectContext.h"
#include "hostqt/hostopenurl.h"

QUrl userManualUrl()
{
    return QUrl::fromLocalFile(projectContext().moduleFolder() + QStringLiteral("manual/index.html"));
}

void cmdHelp()
{
    hostOpenUrl(userManualUrl());
}
