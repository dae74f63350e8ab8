#pragma once

// A QWidget standing in for a native host window, used as the parent of the
// module's modal dialogs, message and input boxes. Made on the main window's
// handle it is a hidden child of the main window; showCentered() centres it
// there, so dialogs open centred on the host's window. With a null handle it
// is a hidden top-level widget.

#include "nrxhostgate/hostwindef.h"

#include <QWidget>

class QWinWidget : public QWidget {
    Q_OBJECT
public:
    explicit QWinWidget(HWND parentWindow, QObject* parent = nullptr, Qt::WindowFlags flags = {});
    ~QWinWidget() override;

    HWND parentWindow() const { return m_parentWindow; }
    void showCentered();
    void center();

private:
    HWND m_parentWindow;
};
