#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reading and writing the inspection exchange files.

// The most text a file may give, compressed or not: 1 GiB.
constexpr qint64 kExchangeFileLimit = qint64(1024) * 1024 * 1024;
// A gzip file whose text grows beyond this many times the bytes read from it,
// once the text is past kExchangeRatioFloor, is no exchange file the program
// made: a cycle of a 10,000-element project compresses 42 times as text only,
// 47 times with every sheet alike and empty, 1.5 times with photographs
// (bench/exchange_bomb_bench.cpp), while a gzip bomb reaches 1,000. So a bomb
// is refused after 16 MB of text instead of at the size limit.
constexpr qint64 kExchangeMaxRatio = 200;
constexpr qint64 kExchangeRatioFloor = qint64(16) * 1024 * 1024;

// The name the export writes to: ".gz" appended unless the name ends with
// ".gz" (case-sensitive), so "data.GZ" becomes "data.GZ.gz".
QString exportFileName(const QString& chosen);

// True when a file is read through the gzip reader: the text after the last
// dot is "gz" in any case.
bool isGzipName(const QString& path);

struct ExchangeRead {
    enum Status { Ok, CannotOpen, TooLarge, GzipError, Inflated };
    Status status = Ok;
    QByteArray data;
    QString gzipMessage;  // GzipError: gzerror's message and code
    int gzipCode = 0;
};

// The whole text of a file: gzip files in chunks of 64 KiB through zlib,
// other files as they are. Stops with TooLarge once more than limit bytes of
// text would be held, and with Inflated once a gzip file's text outgrows its
// bytes as no exchange file does (kExchangeMaxRatio); a failing or truncated
// gzip stream is a GzipError.
ExchangeRead readExchangeFile(const QString& path, qint64 limit = kExchangeFileLimit);

// The message of a failed read, as the import prints it ("" for Ok).
QString exchangeReadMessage(const ExchangeRead& read, const QString& path, qint64 limit = kExchangeFileLimit);

struct GzipWrite {
    enum Status { Ok, CannotOpen, WriteFailed, CloseFailed };
    Status status = Ok;
    QString message;  // WriteFailed: gzerror's message
    int code = 0;     // WriteFailed: gzerror's code; CloseFailed: gzclose's result
    QString reason;   // the system's reason, where it gives one
};

// Takes the next piece of a file's text; false once the file has failed, after
// which the rest of the text is not wanted.
using GzipPut = std::function<bool(const char* data, qint64 size)>;

// Writes the text `produce` gives piece by piece through `put` gzip-compressed
// (mode "wb", default level) as one whole file (core/WholeFile.h): path takes
// the file only when every write and the close succeeded; on any failure no
// file is left and an earlier file of that name stays as it was. The text never
// stands whole in memory.
GzipWrite writeGzipFile(const QString& path, const std::function<void(const GzipPut& put)>& produce);

// Writes data gzip-compressed as one whole file, as above.
GzipWrite writeGzipFile(const QString& path, const QByteArray& data);
