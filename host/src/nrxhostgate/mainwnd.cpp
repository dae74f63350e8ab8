/*
 * Holds the main window in one shared QPointer, so its readers see null once the window is
 * destroyed.
 */
#include "mainwnd.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

HWND ndsw_ncadMainWnd()
{
    return hostHandleOfWidget(mainWindow().data());
}

void hostSetMainWindow(QWidget* window)
{
    mainWindow() = window;
}

QWidget* hostMainWindow()
{
    return mainWindow().data();
}
