/*
 * Reads an import file whole into memory under a size limit and writes an export as gzip. Reading
 * picks its path by the file's extension alone, then reports through a status in ExchangeRead that
 * exchangeReadMessage turns into text for the user. Writing lets a producer push pieces through a
 * callback into zlib, inside the write step that wholefile::write runs. The first failure decides
 * the status of a write, and a failed read hands back no partial data.
 */
#include "exchange/ExchangeFile.h"

#include "core/WholeFile.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>
#include <zlib.h>

QString exportFileName(const QString& chosen)
{
    return chosen.endsWith(QLatin1String(".gz")) ? chosen : chosen + QLatin1String(".gz");
}

// Only what follows the last dot counts, in any case: "a.GZ" is gzip, while "a.gz.txt" and a name
// without a dot are read as plain.
bool isGzipName(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && path.mid(dot + 1).compare(QLatin1String("gz"), Qt::CaseInsensitive) == 0;
}

namespace {

ExchangeRead readGzip(const QString& path, qint64 limit)
{
    ExchangeRead read;
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        read.status = ExchangeRead::CannotOpen;
        return read;
    }
    constexpr unsigned kChunk = 64 * 1024;
    // zlib accepts a buffer size only before the first read.
    gzbuffer(file, kChunk);
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    for (;;) {
        const int n = gzread(file, chunk.data(), kChunk);
        if (n <= 0) {
            // A stream that ends inside a member leaves Z_BUF_ERROR behind.
            int code = 0;
            const char* message = gzerror(file, &code);
            if (n < 0 || code != Z_OK) {
                read.status = ExchangeRead::GzipError;
                // The text belongs to the zlib handle and goes with gzclose, so it is copied here.
                read.gzipMessage = QString::fromLocal8Bit(message ? message : "");
                read.gzipCode = code;
            }
            break;
        }
        // Checked before appending, so the data never grows beyond the limit; exactly the limit is
        // still accepted.
        if (read.data.size() + qint64(n) > limit) {
            read.status = ExchangeRead::TooLarge;
            break;
        }
        read.data.append(chunk.constData(), n);
        // The bytes taken from the file so far (read ahead included, so the
        // ratio is if anything too small).
        const qint64 packed = qMax<qint64>(1, gzoffset(file));
        // The ratio counts only above the floor, so a small, very repetitive file passes. Tested
        // after every chunk, it stops an inflating file long before the limit might. The lower
        // bound of 1 on the packed size keeps the product positive when gzoffset gives 0 or -1.
        if (read.data.size() > kExchangeRatioFloor && read.data.size() > kExchangeMaxRatio * packed) {
            read.status = ExchangeRead::Inflated;
            break;
        }
    }
    gzclose(file);
    if (read.status != ExchangeRead::Ok)
        read.data.clear();
    return read;
}

ExchangeRead readPlain(const QString& path, qint64 limit)
{
    ExchangeRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.status = ExchangeRead::CannotOpen;
        return read;
    }
    if (file.size() > limit) {
        read.status = ExchangeRead::TooLarge;
        return read;
    }
    // One byte beyond the limit is asked for, since the file may have grown after its size was
    // taken: with a limit of 100, getting 101 bytes means too large, 100 is accepted.
    read.data = file.read(limit + 1);
    if (read.data.size() > limit) {
        read.data.clear();
        read.status = ExchangeRead::TooLarge;
    }
    return read;
}

} // namespace

ExchangeRead readExchangeFile(const QString& path, qint64 limit)
{
    return isGzipName(path) ? readGzip(path, limit) : readPlain(path, limit);
}

// The limit must be the one given to the read; it is shown in whole mebibytes, rounded down.
QString exchangeReadMessage(const ExchangeRead& read, const QString& path, qint64 limit)
{
    switch (read.status) {
    case ExchangeRead::Ok:
        return QString();
    case ExchangeRead::CannotOpen:
        return QStringLiteral("\nОшибка: Не удалось открыть файл %1\n").arg(path);
    case ExchangeRead::TooLarge:
        return QStringLiteral("\nОшибка: Файл %1 слишком велик (больше %2 МБ).\n")
            .arg(path, QString::number(limit / (1024 * 1024)));
    case ExchangeRead::Inflated:
        return QStringLiteral("\nОшибка: Файл %1 распаковывается более чем в %2 раз: программа таких файлов обмена не "
                              "создает, файл не прочитан.\n")
            .arg(path, QString::number(kExchangeMaxRatio));
    case ExchangeRead::GzipError:
        return QStringLiteral("\nОшибка чтения GZIP: %1 (Код: %2)\n").arg(read.gzipMessage, QString::number(read.gzipCode));
    }
    return QString();
}

GzipWrite writeGzipFile(const QString& path, const std::function<void(const GzipPut& put)>& produce)
{
    GzipWrite result;
    const bool written = wholefile::write(
        path,
        [&](QFileDevice& out, QString* reason) {
            // zlib writes through a descriptor of its own onto the temporary
            // file; closing that one leaves the file open for its completion.
            const int fd = ::dup(out.handle());
            gzFile file = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
            if (!file) {
                // gzdopen takes over the descriptor only when it succeeds; otherwise it is closed
                // here.
                if (fd >= 0)
                    ::close(fd);
                result.status = GzipWrite::CannotOpen;
                return false;
            }
            bool failed = false;
            // After a failure every later call writes nothing and returns false, so a producer
            // that ignores the answer does no harm and the first error stays in the result. A size
            // of 0 writes nothing and succeeds.
            const GzipPut put = [&](const char* data, qint64 size) {
                // gzwrite takes at most INT_MAX bytes a call.
                constexpr qint64 kMostACall = qint64(1) << 30;
                // For example, 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB.
                for (qint64 at = 0; !failed && at < size; at += kMostACall) {
                    const unsigned piece = unsigned(qMin(kMostACall, size - at));
                    if (gzwrite(file, data + at, piece) <= 0) {
                        int code = 0;
                        const char* message = gzerror(file, &code);
                        result.status = GzipWrite::WriteFailed;
                        result.message = QString::fromLocal8Bit(message ? message : "");
                        // zlib names the file before its message; here that is only "<fd:N>".
                        if (result.message.startsWith(QLatin1String("<fd:")))
                            result.message = result.message.section(QStringLiteral(": "), 1);
                        result.code = code;
                        failed = true;
                    }
                }
                return !failed;
            };
            produce(put);
            if (failed) {
                // Closed only to free the handle and its descriptor: the write error is already
                // recorded, so the result of closing is not looked at.
                gzclose(file);
                return false;
            }
            // zlib holds back compressed data until closing, so a write whose every put succeeded
            // can still fail here.
            const int closed = gzclose(file);
            if (closed != Z_OK) {
                // The last block goes to the disk here: a full disk shows as Z_ERRNO.
                if (closed == Z_ERRNO)
                    *reason = qt_error_string(errno);
                result.status = GzipWrite::CloseFailed;
                result.code = closed;
                return false;
            }
            return true;
        },
        &result.reason);
    // The file could not be made or could not take its name.
    if (!written && result.status == GzipWrite::Ok)
        result.status = GzipWrite::CannotOpen;
    return result;
}

GzipWrite writeGzipFile(const QString& path, const QByteArray& data)
{
    // The answer of put can be dropped because a failure is already kept in the returned result.
    return writeGzipFile(path, [&](const GzipPut& put) { put(data.constData(), data.size()); });
}
