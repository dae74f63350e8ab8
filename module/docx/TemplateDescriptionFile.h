#pragma once

#include <QDomDocument>
#include <QString>

// Reading and writing template description files. They are UTF-8 whatever
// the process's locale codec says; nothing here changes that codec.
namespace TemplateDescriptionFile {

// Reads and parses a description; false when it cannot be opened or parsed.
// error, when given, tells which: 1 open, 2 parse; reason, when given, says
// why in words a user can act on (the system's reason, or the parser's
// message with its line and column: a DTD whose entities expand beyond the
// parser's limit is refused so).
bool read(const QString& path, QDomDocument& document, int* error = nullptr, QString* reason = nullptr);

// Writes the document whole as UTF-8 without a byte-order mark
// (core/WholeFile.h): the old file stays unless the new one is complete.
bool write(const QString& path, const QDomDocument& document);

// A path as a description stores it: the bare file name when the file lies
// in the templates folder (canonical folders compared), else the path itself.
QString storedPath(const QString& path, const QString& templateFolder);

} // namespace TemplateDescriptionFile
