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

// A fresh, unused file name beside target, for writing before a rename.
QString temporaryPathFor(const QString& target);

// Moves source over target in one step (the old target stays until the new
// one is in place); false on failure, and source is then removed.
bool replaceFile(const QString& source, const QString& target);

} // namespace DocxZip
