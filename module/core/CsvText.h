#pragma once

#include <QString>
#include <QStringList>

// Fields of the delimited texts the module writes (CSV files, tables copied
// to the clipboard), quoted as RFC 4180 does: a field that holds the
// separator, a double quote or a line break is enclosed in double quotes with
// its quotes doubled; every other field is written as it is, so a text
// without such fields is the same byte for byte as one written without
// quoting.
namespace csvtext {

QString field(const QString& text, const QString& separator);

// The fields through `field`, joined by the separator (no line end).
QString line(const QStringList& fields, const QString& separator);

// The fields of a line split at the separator, empty fields kept, a field
// quoted as `field` quotes it read back to its text. Only a well-formed quoted
// field (enclosed in quotes, every quote inside doubled) is read so; any
// other text keeps its quotes and is split at every separator.
QStringList split(const QString& line, const QString& separator);

} // namespace csvtext
