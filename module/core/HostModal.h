#pragma once

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

// Runs a new form of the class modally over the host's main window, centred
// on it; the form is gone once it closes.
template <class Form>
void execOverHost()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    Form form(&wrapper);
    form.exec();
}
