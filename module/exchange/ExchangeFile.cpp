#include "exchange/ExchangeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <zlib.h>

QString exportFileName(const QString& chosen)
{
    return chosen.endsWith(QLatin1String(".gz")) ? chosen : chosen + QLatin1String(".gz");
}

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
    char chunk[4096];
    for (;;) {
        const int n = gzread(file, chunk, sizeof chunk);
        if (n <= 0) {
            // A stream that ends inside a member leaves Z_BUF_ERROR behind.
            int code = 0;
            const char* message = gzerror(file, &code);
            if (n < 0 || code != Z_OK) {
                read.status = ExchangeRead::GzipError;
                read.gzipMessage = QString::fromLocal8Bit(message ? message : "");
                read.gzipCode = code;
            }
            break;
        }
        if (read.data.size() + qint64(n) > limit) {
            read.status = ExchangeRead::TooLarge;
            break;
        }
        read.data.append(chunk, n);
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

QString exchangeReadMessage(const ExchangeRead& read, const QString& path, qint64 limit)
{
    switch (read.status) {
    case ExchangeRead::Ok:
        return QString();
    case ExchangeRead::CannotOpen:
        return QStringLiteral("\nОшибка: Не удалось открыть файл %1\n").arg(path);
    case ExchangeRead::TooLarge:
        return QStringLiteral("\nОшибка: Файл %1 слишком велик (больше %2 МБ).\n")
            .arg(path)
            .arg(limit / (1024 * 1024));
    case ExchangeRead::GzipError:
        return QStringLiteral("\nОшибка чтения GZIP: %1 (Код: %2)\n").arg(read.gzipMessage).arg(read.gzipCode);
    }
    return QString();
}

GzipWrite writeGzipFile(const QString& path, const QByteArray& data)
{
    GzipWrite result;
    QString tempPath;
    {
        // Reserves a fresh name beside the target; gzopen then writes it anew.
        QTemporaryFile reserve(path + QLatin1String(".XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            result.status = GzipWrite::CannotOpen;
            return result;
        }
        tempPath = reserve.fileName();
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    gzFile file = gzopen(tempName.constData(), "wb");
    if (!file) {
        QFile::remove(tempPath);
        result.status = GzipWrite::CannotOpen;
        return result;
    }
    bool written = true;
    if (!data.isEmpty() && gzwrite(file, data.constData(), unsigned(data.size())) <= 0) {
        int code = 0;
        const char* message = gzerror(file, &code);
        result.status = GzipWrite::WriteFailed;
        result.message = QString::fromLocal8Bit(message ? message : "");
        result.code = code;
        written = false;
    }
    const int closed = gzclose(file);
    if (written && closed != Z_OK) {
        result.status = GzipWrite::CloseFailed;
        result.code = closed;
        written = false;
    }
    if (!written || std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tempPath);
        if (written)
            result.status = GzipWrite::CannotOpen;
        return result;
    }
    // The temporary file was made readable by its owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return result;
}
