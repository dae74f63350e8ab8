#pragma once

#include <QUrl>

// The user manual shipped beside the module: manual/index.html.
QUrl userManualUrl();

// The command VELKA_HELP: opens the user manual with the desktop's browser.
void cmdHelp();
