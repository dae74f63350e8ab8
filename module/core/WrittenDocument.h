#pragma once

#include <QString>

class QWidget;

// Opens a document the module wrote (a report) with the program the desktop
// has for it; true when one took it. When none does, the user reads it in the
// window, not only on the command line: a box says that the document was
// written but could not be opened and why (no program for `programs`, such
// as "файлов DOCX", or no opener program xdg-open at all), names the file and
// its folder, and offers to open the folder or copy the path. The command
// line gets the same in one line.
bool openWrittenDocument(QWidget* parent, const QString& path, const QString& programs);

// The same for a document the module ships (the user manual): nothing was
// written, and the box does not say so.
bool openShippedDocument(QWidget* parent, const QString& path, const QString& programs);
