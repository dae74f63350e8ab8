#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QuaZip;

// Entry-level helpers over QuaZip, shared by the template and the merger.
namespace DocxZip {

// The most bytes one entry may inflate to: far above any template or report
// part (their pictures included), far below what a small archive can be
// made to inflate to.
constexpr qint64 EntryLimit = 256LL * 1024 * 1024;

// Reads one entry of an archive open for unzipping, whole or not at all;
// false when it is missing, cannot be read, or inflates to more than
// EntryLimit bytes (error then says so in the user's words; bytes are empty).
bool readEntry(QuaZip& zip, const QString& name, QByteArray& bytes, QString* error = nullptr);

// Writes one entry, dated now, without encryption: stored (method 0) or
// deflated at the default level. False when the entry cannot be written.
bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool compress);
// The same for an entry whose bytes produce hands, in pieces, to the writer
// it is given (a large part is then never held whole).
bool writeEntry(QuaZip& zip, const QString& name,
                const std::function<void(const std::function<void(const QByteArray&)>&)>& produce, bool compress);

} // namespace DocxZip
