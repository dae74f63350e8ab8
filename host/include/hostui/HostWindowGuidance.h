#pragma once

// What tells the user of the window where they are and what to type:
// - the status bar shows the cursor's drawing coordinates (in the current UCS) over the view;
// - the command line completes command names (the registered local names) as they are typed,
//   and says so while it is empty.

class DrawingView;
class HostCommandLine;
class QMainWindow;
class QString;

void installCoordinateStatus(QMainWindow* window, DrawingView* view);
// The status bar text for a drawing point.
QString hostCoordinateText(double x, double y);
void installCommandCompletion(HostCommandLine* commandLine);
