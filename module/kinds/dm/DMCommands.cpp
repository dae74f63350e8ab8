#include "kinds/dm/DMCommands.h"

#include "core/ImportCommand.h"
#include "kinds/dm/DMImportCmdDialog.h"

void cmdImportDmMeasure()
{
    runImportCommand([](QWidget* parent) { return new DMImportCmdDialog(parent); });
}
