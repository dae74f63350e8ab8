/*
 * Starts the level import by handing runImportCommand a factory for the dialog.
 */
#include "kinds/ggs/GGSCommands.h"

#include "core/ImportCommand.h"
#include "kinds/ggs/GGSImportCmdDialog.h"

void cmdImportGgsMeasure()
{
    runImportCommand([](QWidget* parent) { return new GGSImportCmdDialog(parent); });
}
