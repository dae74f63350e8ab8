#include "projects/ProjectCommands.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/CreateProjectForm.h"

void cmdNewProject()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    CreateProjectForm* form = new CreateProjectForm(&wrapper);
    wrapper.showCentered();
    form->exec();
    delete form;
}
