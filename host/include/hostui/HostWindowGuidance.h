#pragma once

// What tells the user of the window where they are and what to type:
// - the status bar shows the cursor's drawing coordinates (in the current UCS) over the view;
// - the command line completes command names (the registered local names) as they are typed,
//   and says so while it is empty.

class DrawingView;
class HostCommandLine;
class QMainWindow;
class QString;
class QStringList;

void installCoordinateStatus(QMainWindow* window, DrawingView* view);
// The status bar text for a drawing point.
QString hostCoordinateText(double x, double y);
// Tab completes the typed name to the first of hostCommandCompletions.
void installCommandCompletion(HostCommandLine* commandLine);
// The names starting with the typed text (case ignored): the shortest first,
// so a name typed out in full comes before the longer ones it begins.
QStringList hostCommandCompletions(const QString& typed, const QStringList& names);
