#include "reports/ReportCommands.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "reports/ReportGeneratorForm.h"

void cmdReports()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    auto* form = new ReportGeneratorForm(&wrapper);
    form->exec();
    delete form;
}
