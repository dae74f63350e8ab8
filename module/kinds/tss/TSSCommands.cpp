/*
 * Opens the snow-survey import dialog through the common import command.
 */
#include "kinds/tss/TSSCommands.h"

#include "core/ImportCommand.h"
#include "kinds/tss/TSSImportCmdDialog.h"

void cmdImportTssMeasure()
{
    runImportCommand([](QWidget* parent) { return new TSSImportCmdDialog(parent); });
}
