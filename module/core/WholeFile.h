#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

// Writing a user's file whole or not at all: the content goes to a temporary
// file beside the target, every write, the flush to the disk and the rename
// are checked, and only a complete file takes the target's name. On failure
// the file that was there stays as it was, no temporary file is left, and
// `reason` gets the operating system's words for what went wrong (for
// example "No space left on device").
namespace wholefile {

// Writes the bytes as the whole content of path.
bool write(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Lets `writer` stream the content into the temporary file (opened for writing,
// unbuffered) and keeps it when the writer returns true and the file can be
// completed. A writer that fails without an error of the device may say why in
// its `reason`.
bool write(const QString& path, const std::function<bool(QFileDevice& out, QString* reason)>& writer,
           QString* reason = nullptr);

// For writers: writes all of bytes into out, continuing a write the system
// took only in part, so that the call that cannot go on sets the device's error.
bool writeAll(QFileDevice& out, const QByteArray& bytes);

// Copies the file source to target whole; target stays as it was on failure.
bool copy(const QString& source, const QString& target, QString* reason = nullptr);

// Copies a folder's files and subfolders into target, each file whole (an
// existing target file stays); false when the source is missing or a file
// could not be copied. A folder linked from inside itself is copied once.
bool copyFolder(const QString& source, const QString& target);

// "<text>\n<reason>", or text alone when there is no reason.
QString withReason(const QString& text, const QString& reason);

} // namespace wholefile
