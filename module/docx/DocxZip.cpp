/*
 * Moves whole entries in and out of an archive that the caller has already opened in the matching
 * mode. Reading inflates an entry piece by piece into the caller's buffer, counting as it goes,
 * and hands over either all the bytes or none. Writing has one path: the form that takes a ready
 * byte array passes it as a single piece to the form that takes a producer.
 */
#include "docx/DocxZip.h"

#include <QDateTime>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

namespace DocxZip {

bool readEntry(QuaZip& zip, const QString& name, QByteArray& bytes, QString* error)
{
    // The buffer is emptied first, so a missing entry can't leave earlier content in it. The error
    // text is set only for an entry over the limit; other failures leave it as it was.
    bytes.clear();
    if (!zip.setCurrentFile(name))
        return false;
    const auto tooLarge = [&] {
        bytes.clear();
        if (error)
            *error = QStringLiteral("часть %1 распаковывается более чем в %2 МБ — больше предела для шаблонов и "
                                    "отчетов; файл не прочитан")
                         .arg(name, QString::number(EntryLimit / (1024 * 1024)));
        return false;
    };
    // The archive's own word first (it may lie: the inflating below counts).
    QuaZipFileInfo64 info;
    if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(EntryLimit))
        return tooLarge();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            file.close();
            bytes.clear();
            return false;
        }
        if (read == 0)
            break;
        // Tested before appending, so the buffer never outgrows the limit: an entry of exactly 256
        // MB passes, one byte more is refused.
        if (bytes.size() + read > EntryLimit) {
            file.close();
            return tooLarge();
        }
        bytes.append(chunk.constData(), int(read));
    }
    file.close();
    // The checksum is compared when the entry is closed, so damaged data may show up only here,
    // after every byte was read.
    if (file.getZipError() != UNZ_OK) {
        bytes.clear();
        return false;
    }
    return true;
}

bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool compress)
{
    return writeEntry(
        zip, name, [&](const std::function<void(const QByteArray&)>& write) { write(bytes); }, compress);
}

bool writeEntry(QuaZip& zip, const QString& name,
                const std::function<void(const std::function<void(const QByteArray&)>&)>& produce, bool compress)
{
    QuaZipFile file(&zip);
    QuaZipNewInfo info(name);
    // One fixed time for every entry, so that the same content makes the same
    // file byte for byte; the first time a zip entry can hold.
    info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    const int method = compress ? Z_DEFLATED : 0;
    const int level = compress ? Z_DEFAULT_COMPRESSION : 0;
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, method, level))
        return false;
    bool written = true;
    // After a failed or short write the later pieces are skipped, though the producer still runs
    // to its end.
    produce([&](const QByteArray& bytes) { written = written && file.write(bytes) == bytes.size(); });
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

} // namespace DocxZip
