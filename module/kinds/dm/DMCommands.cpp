/*
 * Two command entry points: one hands a dialog factory to the shared import runner, the other runs
 * the prediction form modally and reads the project's predictions again only after it was
 * accepted.
 */
#include "kinds/dm/DMCommands.h"

#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "kinds/dm/DMPredictionForm.h"
#include "nrxhostgate/mainwnd.h"
#include "kinds/dm/DMImportCmdDialog.h"

void cmdImportDmMeasure()
{
    runImportCommand([](QWidget* parent) { return new DMImportCmdDialog(parent); });
}

void cmdDeformationPrediction()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    auto* form = new DMPredictionForm(&wrapper);
    if (form->exec() == QDialog::Accepted)
        ProjectContext::sayWhenNotReadAgain(ctx.loadPredictions(), QStringLiteral("прогнозов"));
    // Deleted before its parent `wrapper` leaves the scope.
    delete form;
}
