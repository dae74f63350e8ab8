#pragma once

// What a dialog shows, as plain text for the script mode's transcript.

#include <QString>

class QWidget;

// "\n[Title]\ntext" for a message box (its informative text on a further
// line); empty for any other widget.
QString messageBoxText(QWidget* widget);

// "\n[Title]" followed by the texts of the dialog's visible labels and
// text views (logs, such as a connection test's output), one per line, in
// the dialog's order (line edits and other fields left out); for a
// popup menu, the texts of its items.
QString dialogText(QWidget* dialog);
