/*
 * Starts the RP measurement import by handing runImportCommand a dialog factory.
 */
#include "kinds/rp/RPCommands.h"

#include "core/ImportCommand.h"
#include "kinds/rp/RPImportCmdDialog.h"

void cmdImportRpMeasure()
{
    runImportCommand([](QWidget* parent) { return new RPImportCmdDialog(parent); });
}
