/*
 * Hands the shared import command a factory for the thermometric import dialog.
 */
#include "kinds/ts/TSCommands.h"

#include "core/ImportCommand.h"
#include "kinds/ts/TSImportCmdDialog.h"

void cmdImportTsMeasure()
{
    runImportCommand([](QWidget* parent) { return new TSImportCmdDialog(parent); });
}
