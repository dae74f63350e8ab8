#pragma once

#include <QByteArray>
#include <QString>

class QuaZip;

// Entry-level helpers over QuaZip, shared by the template and the merger.
namespace DocxZip {

// Reads one entry of an archive open for unzipping; false when it is missing
// or cannot be read.
bool readEntry(QuaZip& zip, const QString& name, QByteArray& bytes);

// Writes one entry, dated now, without encryption: stored (method 0) or
// deflated at the default level. False when the entry cannot be written.
bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool compress);

} // namespace DocxZip
