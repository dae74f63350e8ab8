#pragma once

#include <QString>

class QWidget;

// Opens a document the module wrote or ships (a report, the user manual) with
// the program the desktop has for it; true when one took it. When none does,
// the user reads it in the window, not only on the command line: a box says
// that the document was written but could not be opened, names the file and
// its folder, and offers to open the folder or copy the path. `programs`
// names what is missing ("файлов DOCX", "страниц HTML (браузера)"). The
// command line gets the same in one line.
bool openWrittenDocument(QWidget* parent, const QString& path, const QString& programs);
