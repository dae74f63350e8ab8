#include "hostqt/qwinwidget.h"

#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/mainwnd.h"

QWinWidget::QWinWidget(HWND parentWindow, QObject* parent, Qt::WindowFlags flags)
    : QWidget(hostWidgetFromHandle(parentWindow), flags), m_parentWindow(parentWindow)
{
    (void)parent;
    setObjectName(QStringLiteral("QWinWidget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    HostDialogDriver::instance().watch();
}

QWinWidget::~QWinWidget() = default;

void QWinWidget::center()
{
    if (QWidget* p = parentWidget())
        move(p->width() / 2, p->height() / 2);
}

void QWinWidget::showCentered()
{
    center();
    // A child of the main window stays invisible (no size); a widget without
    // a host window is not shown at all: it only parents dialogs.
    if (parentWidget())
        show();
}
