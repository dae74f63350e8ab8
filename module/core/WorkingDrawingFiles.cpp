/*
 * Reads, replaces and fingerprints the working drawing files on disk. A replacement first checks
 * that nobody holds the drawing, then keeps the old content as a numbered copy, writes the new
 * bytes and records their digest in a hidden file beside the drawing. That record also carries a
 * stamp of the file, so a later check can tell the drawing unchanged without reading it. Digests
 * are lowercase SHA-256 hex, and an empty string stands for a digest that could not be had.
 */
#include "core/WorkingDrawingFiles.h"

#include "core/HostOutput.h"
#include "core/WholeFile.h"

#include "nrxdbgate/NcDbFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

bool writeDrawingFile(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (wholefile::write(path, bytes, &reason))
        return true;
    hostPrint(wholefile::withReason(QStringLiteral("\n Не удается создать файл %1").arg(path), reason));
    return false;
}

bool readDrawingFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hostPrint(QStringLiteral("\n Не удается прочитать файл %1").arg(path));
        return false;
    }
    // The size is taken before reading, because readAll returns what it got even when an error
    // cuts it short; fewer bytes than this is a failed read.
    const qint64 size = file.size();
    *bytes = file.readAll();
    if (bytes->size() < size) {
        hostPrint(QStringLiteral("\n Ошибка чтения  %1").arg(path));
        return false;
    }
    return true;
}

namespace {

// "positionID1" and "dwg" of ".../positionID1.dwg".
struct CopyName
{
    QDir dir;
    QString base, suffix;
    explicit CopyName(const QString& path)
        : dir(QFileInfo(path).absoluteDir()), base(QFileInfo(path).completeBaseName()), suffix(QFileInfo(path).suffix())
    {
    }
    // For positionID1.dwg and n = 3 this gives positionID1.3.dwg in the same folder.
    QString pathOf(int n) const { return dir.filePath(QStringLiteral("%1.%2.%3").arg(base).arg(n).arg(suffix)); }
    // The numbered copies there, by number.
    QMap<int, QString> existing() const
    {
        // The name is escaped so that a dot in it matches only a dot, and the anchors keep out
        // longer names that merely contain it.
        const QRegularExpression pattern(QStringLiteral("^%1\\.(\\d+)\\.%2$")
                                             .arg(QRegularExpression::escape(base), QRegularExpression::escape(suffix)));
        // Keyed by number rather than name, so copy 10 sorts after copy 9.
        QMap<int, QString> copies;
        for (const QString& name : dir.entryList(QDir::Files)) {
            const QRegularExpressionMatch m = pattern.match(name);
            if (m.hasMatch())
                copies.insert(m.captured(1).toInt(), dir.filePath(name));
        }
        return copies;
    }
};

} // namespace

QString nextDrawingCopyPath(const QString& path)
{
    const CopyName name(path);
    const QMap<int, QString> copies = name.existing();
    // Continues after the highest number and leaves gaps unfilled: copies 2, 3 and 5 give 6. A
    // higher number therefore means a newer copy, which the pruning in keepReplacedDrawing relies
    // on.
    return name.pathOf(copies.isEmpty() ? 1 : copies.lastKey() + 1);
}

bool keepReplacedDrawing(const QString& path, const QByteArray* replacement, QString* keptAs)
{
    if (keptAs)
        keptAs->clear();
    if (!QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    // A drawing that cannot be read cannot be kept, so false stops the caller from overwriting it.
    if (!readDrawingFile(path, &bytes))
        return false;
    // An empty file holds no work; an identical one loses nothing.
    if (bytes.isEmpty() || (replacement && bytes == *replacement))
        return true;
    const QString kept = nextDrawingCopyPath(path);
    if (!writeDrawingFile(kept, bytes))
        return false;
    // The oldest copies go once more than the last few are kept; the one just
    // written is never among them.
    const CopyName name(path);
    // Listed anew so that the copy just written counts. take() drops the entry even if the file
    // cannot be removed, so the loop ends either way.
    QMap<int, QString> copies = name.existing();
    while (copies.size() > kKeptDrawingCopies)
        QFile::remove(copies.take(copies.firstKey()));
    hostPrint(QStringLiteral("\nПредыдущий чертеж позиции сохранен как %1\n").arg(kept));
    if (keptAs)
        *keptAs = kept;
    return true;
}

namespace {

// Large files are compared and hashed a megabyte at a time, never held whole.
constexpr qint64 kFilePiece = 1 << 20;

} // namespace

// SHA-256 through OpenSSL, which uses the processor's own instructions: several
// times Qt's speed, a tenth of a second for a drawing of 100 MB.
DrawingDigester::DrawingDigester() : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
}

void DrawingDigester::add(const char* data, std::size_t size)
{
    // Once a step has failed m_ok stays false, so the digest comes out empty instead of covering
    // only part of the data.
    m_ok = m_ok && EVP_DigestUpdate(m_context.get(), data, size) == 1;
}

// Finishes the hash, so call it once, after the last add().
QString DrawingDigester::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString drawingDigest(const QByteArray& bytes)
{
    DrawingDigester hash;
    hash.add(bytes);
    return hash.hex();
}

QString drawingFileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    DrawingDigester hash;
    QByteArray piece(int(kFilePiece), Qt::Uninitialized);
    qint64 got;
    while ((got = file.read(piece.data(), piece.size())) > 0)
        hash.add(piece.constData(), std::size_t(got));
    // The loop ends on 0 at the end of the file and on -1 after an error; a digest of the part
    // read before an error would be wrong, so it is dropped.
    return got < 0 ? QString() : hash.hex();
}

bool fileHoldsBytes(QFile& file, const QByteArray& bytes)
{
    // Compares from the file's current position, not from its start. Differing lengths are settled
    // here without reading any content.
    if (file.size() - file.pos() != bytes.size())
        return false;
    QByteArray piece(int(kFilePiece), Qt::Uninitialized);
    for (qint64 at = 0; at < bytes.size();) {
        const qint64 got = file.read(piece.data(), std::min(kFilePiece, qint64(bytes.size()) - at));
        if (got <= 0 || std::memcmp(piece.constData(), bytes.constData() + at, size_t(got)) != 0)
            return false;
        at += got;
    }
    // Data appended to the file during the comparison makes it differ after all.
    return file.atEnd();
}

// Hashing starts at once on a thread of its own, with its own copy of the path; result() waits
// until it is done.
DrawingFileDigest::DrawingFileDigest(const QString& path)
    : m_result(std::async(std::launch::async, [path] { return drawingFileDigest(path); }))
{
}

QString DrawingFileDigest::result() { return m_result.get(); }

namespace {

// The record of positionID1.dwg is .positionID1.dwg.stored in the same folder.
QString digestRecordPath(const QString& path)
{
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".stored"));
}

} // namespace

// Size, modification time and inode, so a file replaced by renaming another over it is noticed
// even if size and time agree. Nanoseconds are padded to nine digits: 12 s and 5 ns give
// 12.000000005. Empty when the file cannot be examined.
QString drawingFileStamp(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1 %2.%3 %4")
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'))
        .arg(quint64(info.st_ino));
}

namespace {

// The record's lines: the digest, then the file's stamp when it held it.
QStringList digestRecord(const QString& path)
{
    QFile record(digestRecordPath(path));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(record.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // A first line that is not 64 lowercase hex digits makes the whole record count as absent.
    if (lines.isEmpty() || !hex.match(lines.first().trimmed()).hasMatch())
        return {};
    lines.first() = lines.first().trimmed();
    return lines;
}

} // namespace

QString recordedDrawingDigest(const QString& path)
{
    const QStringList record = digestRecord(path);
    return record.isEmpty() ? QString() : record.first();
}

namespace {

// Whether the file was last written in an earlier clock tick than the other.
// A file's time moves in ticks of milliseconds: a file written again in the
// tick its record was made keeps its time, so only a file older than its
// record is told unchanged by its time.
bool writtenBefore(const QString& path, const QString& other)
{
    struct stat a, b;
    if (::stat(QFile::encodeName(path).constData(), &a) != 0 || ::stat(QFile::encodeName(other).constData(), &b) != 0)
        return false;
    return a.st_mtim.tv_sec < b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec < b.st_mtim.tv_nsec);
}

} // namespace

QString unchangedDrawingFileDigest(const QString& path)
{
    const QStringList record = digestRecord(path);
    // A record without a stamp still splits into two parts, the second empty, because the digest
    // line ends in a line break; hence the isEmpty test. Whenever this gives an empty string, the
    // content itself has to be hashed to know its digest.
    if (record.size() < 2 || record.at(1).isEmpty() || !writtenBefore(path, digestRecordPath(path)))
        return QString();
    const QString stamp = drawingFileStamp(path);
    return !stamp.isEmpty() && stamp == record.at(1) ? record.first() : QString();
}

void recordDrawingDigest(const QString& path, const QString& digest, bool fileHoldsIt)
{
    // A record that cannot be written only means the next load asks once more.
    if (digest.isEmpty()) {
        // Without a digest the old record must go, or it would go on describing content that is no
        // longer known.
        QFile::remove(digestRecordPath(path));
        return;
    }
    QByteArray text = digest.toLatin1() + '\n';
    // The stamp is taken from the file as it is now, so call this after the drawing has been
    // written. Without it the digest can be read back, but unchangedDrawingFileDigest will not
    // vouch for the file.
    if (fileHoldsIt)
        text += drawingFileStamp(path).toLatin1() + '\n';
    wholefile::write(digestRecordPath(path), text);
}

bool replaceWorkingDrawing(const QString& path, const QByteArray& bytes, QString* keptAs, const QString& digest)
{
    const QString holder = ncdbDrawingFileHolder(path);
    if (!holder.isEmpty()) {
        hostPrint(QStringLiteral("\nЧертеж %1 не заменен: его редактирует %2\n").arg(path, holder));
        return false;
    }
    // The order matters: if the old content cannot be kept, the write is skipped and the drawing
    // stays as it was.
    if (!keepReplacedDrawing(path, &bytes, keptAs) || !writeDrawingFile(path, bytes))
        return false;
    // A digest passed in saves hashing the bytes again; it is recorded unchecked, so it must be
    // that of these bytes.
    recordDrawingDigest(path, digest.isEmpty() ? drawingDigest(bytes) : digest, true);
    return true;
}

void removeInterruptedSavePieces(const QString& path)
{
    const QFileInfo drawing(path);
    // The wildcard below takes any ending, so this narrows it to exactly six letters or digits:
    // positionID1.dwg.body.a1B2c3 goes, positionID1.dwg.body.old stays. Pieces are told by name
    // alone, so call this only while no save of the drawing is running.
    const QRegularExpression piece(QStringLiteral("^%1\\.body\\.[A-Za-z0-9]{6}$")
                                       .arg(QRegularExpression::escape(drawing.fileName())));
    QDir folder = drawing.absoluteDir();
    for (const QString& name : folder.entryList({drawing.fileName() + QStringLiteral(".body.*")}, QDir::Files)) {
        if (!piece.match(name).hasMatch())
            continue;
        const QString left = QDir::toNativeSeparators(folder.filePath(name));
        hostPrint(folder.remove(name)
                      ? QStringLiteral("\nУдален обрывок чертежа, оставшийся от прерванного сохранения: %1\n").arg(left)
                      : QStringLiteral("\nОбрывок чертежа, оставшийся от прерванного сохранения, удалить не удалось: "
                                       "%1. Удалите его сами, когда чертеж никто не сохраняет.\n")
                            .arg(left));
    }
}
