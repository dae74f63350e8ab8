/*
 * Runs the stabiliser commands. The three insertions differ only in the kind number and share one
 * check, which stops with a message while no working position is set. The import makes no such
 * check here.
 */
#include "kinds/tsg/TSGCommands.h"

#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tsg/TSGInsertion.h"

namespace {

void insertTsgCommand(int kind)
{
    if (projectContext().currentPositionId() == -1) {
        hostPrint(QStringLiteral("\n Не установлена рабочая позиция в проекте"));
        return;
    }
    insertTsgElements(kind);
}

} // namespace

void cmdInsertTsgv() { insertTsgCommand(5); }
void cmdInsertTsgn() { insertTsgCommand(18); }
void cmdInsertTsgvn() { insertTsgCommand(19); }

void cmdImportTsgMeasure()
{
    runImportCommand([](QWidget* parent) { return new TSGImportCmdDialog(parent); });
}
