#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace wholefile {

namespace {

bool syncToDisk(QFileDevice& file, QString* reason)
{
#ifdef Q_OS_UNIX
    // Space the file system only promised (network and delayed-allocation
    // file systems) is claimed here: a file that cannot be stored fails now,
    // before it takes the target's name.
    if (::fsync(file.handle()) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
#else
    Q_UNUSED(file);
    Q_UNUSED(reason);
#endif
    return true;
}

} // namespace

bool writeAll(QFileDevice& out, const QByteArray& bytes)
{
    // A write the system takes only in part (a disk filling up) is continued,
    // so that the call which cannot go on reports the system's own error.
    const char* data = bytes.constData();
    qint64 size = bytes.size();
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* reason)
{
    return write(
        path, [&bytes](QFileDevice& out, QString*) { return writeAll(out, bytes); }, reason);
}

bool write(const QString& path, const std::function<bool(QFileDevice& out, QString* reason)>& writer, QString* reason)
{
    QSaveFile file(path);
    QString why;
    auto fail = [&](const QString& text) {
        if (reason)
            *reason = text;
        // The temporary file goes with the cancelled writing; the target was
        // never touched.
        file.cancelWriting();
        return false;
    };
    // Unbuffered: every write reaches the system at once and its failure is
    // the system's own, not a later flush's.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (!writer(file, &why))
        return fail(file.error() != QFileDevice::NoError ? file.errorString() : why);
    if (!file.flush())
        return fail(file.errorString());
    if (!syncToDisk(file, &why))
        return fail(why);
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool copy(const QString& source, const QString& target, QString* reason)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = in.errorString();
        return false;
    }
    return write(
        target,
        [&in](QFileDevice& out, QString* why) {
            constexpr qint64 kChunk = 1 << 16;
            while (!in.atEnd()) {
                const QByteArray chunk = in.read(kChunk);
                if (chunk.isEmpty()) {
                    *why = in.errorString();
                    return false;
                }
                if (!writeAll(out, chunk))
                    return false;
            }
            return true;
        },
        reason);
}

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

namespace {

// `entered` holds the folders copied on the way down: a link back to one of
// them would copy the tree into itself until paths grow too long.
bool copyFolderInto(const QString& source, const QString& target, QStringList& entered)
{
    const QDir from(source);
    if (!from.exists())
        return false;
    const QString canonical = from.canonicalPath();
    if (entered.contains(canonical))
        return true;
    entered.append(canonical);
    const QString sep = QDir::separator();
    bool copied = true;
    for (const QString& name : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        QDir().mkpath(target + sep + name);
        copied = copyFolderInto(source + sep + name, target + sep + name, entered) && copied;
    }
    for (const QString& name : from.entryList(QDir::Files, QDir::Unsorted)) {
        const QString to = target + sep + name;
        if (!QFileInfo::exists(to))  // an existing target stays
            copied = copy(source + sep + name, to) && copied;
    }
    entered.removeLast();
    return copied;
}

} // namespace

bool copyFolder(const QString& source, const QString& target)
{
    QStringList entered;
    return copyFolderInto(source, target, entered);
}

} // namespace wholefile
