#pragma once

// The host's main window: the drawing area in the centre (a QWidget named
// "drawingArea" with an empty vertical layout, where the drawing view goes),
// the command line docked at the bottom, and the dock areas for palette sets.
// It registers itself as the host's main window (ndsw_ncadMainWnd) while it
// lives, and its command line as the session's input source when asked.
// Its title names what is being worked on: the module's context (the dynamic
// property "moduleContext" a module sets on it: project and position), the
// current drawing's file and the program.

#include <QMainWindow>

class DrawingView;
class HostCommandLine;
class HostCommandLineInput;
class QDockWidget;

// Where a new main window opens on a screen whose free area (without panels)
// is `available`: 1200 × 800 where that fits with its frame (a title bar of
// the given height, borders of 4 pixels), else the whole free area within
// that frame; centred.
QRect hostMainWindowGeometry(const QRect& available, int titleBarHeight);

class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostMainWindow(QWidget* parent = nullptr);
    ~HostMainWindow() override;

    QWidget* drawingArea() const { return m_drawingArea; }
    DrawingView* drawingView() const { return m_view; }
    HostCommandLine* commandLine() const { return m_commandLine; }
    QDockWidget* commandLineDock() const { return m_commandDock; }

    // Makes the command line the session's input source.
    void useCommandLineInput();
    // Says anew what is being worked on (after a command, a change of drawing).
    void updateTitle();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* m_drawingArea;
    DrawingView* m_view;
    HostCommandLine* m_commandLine;
    QDockWidget* m_commandDock;
    HostCommandLineInput* m_input = nullptr;
    int m_documentObserver = 0;
};
