#pragma once

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

// Runs a new form of the class modally over the host's main window, centred
// on it, and deletes it when it closes.
template <class Form>
void execOverHost()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    auto* form = new Form(&wrapper);
    form->exec();
    delete form;
}
