#pragma once

// The host's main window. Handles (HWND) are opaque pointers to QWidgets.

#include "hostwindef.h"

class QWidget;

// The main window's handle, or null when the host has no window.
HWND ndsw_ncadMainWnd();

// Set by the host's main window (and by tests); null clears it.
void hostSetMainWindow(QWidget* window);
QWidget* hostMainWindow();

inline HWND hostHandleOfWidget(QWidget* widget) { return reinterpret_cast<HWND>(widget); }
inline QWidget* hostWidgetFromHandle(HWND handle) { return reinterpret_cast<QWidget*>(handle); }
