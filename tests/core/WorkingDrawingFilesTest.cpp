/*
 * Checks that a drawing on disk is matched against known bytes by comparing content, by digest,
 * and by a digest recorded beside the file. Drawings go into temporary directories, and the table
 * cases take a fresh one each, so no record or timestamp carries over. The record cases depend on
 * order: write the file, fix its time, record the digest, and only then disturb and query it.
 */
#include "core/WorkingDrawingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

// Bytes of a drawing past one piece of the comparison (a megabyte), so that a difference in a
// later piece, in the last byte and in the length each show.
QByteArray drawingBytes()
{
    QByteArray bytes;
    // Stops at the first whole entry reaching 1,048,576 + 4,096 = 1,052,672 bytes, so the index (1
    // << 20) + 10 used below exists.
    for (int i = 0; bytes.size() < (1 << 20) + 4096; ++i)
        bytes += "  0\nINSERT\n  5\n" + QByteArray::number(i, 16) + "\n";
    return bytes;
}

// The name is fixed, so a second call on one directory replaces the file. The data is flushed when
// the QFile closes on return, before a caller reopens or stamps it.
QString written(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("positionID1.dwg"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

} // namespace

TEST(WorkingDrawingFiles, AFileHoldsTheBytesOnlyWhenEveryByteAndTheLengthAgree)
{
    const QByteArray stored = drawingBytes();
    QByteArray laterPiece = stored, lastByte = stored;
    // No generated entry contains an 'X', so this is sure to change the byte.
    laterPiece[(1 << 20) + 10] = 'X';
    lastByte[lastByte.size() - 1] = 'X';
    const struct
    {
        const char* what;
        QByteArray file;
        bool holds;
    } cases[] = {
        {"the same bytes", stored, true},
        {"a byte in the second piece", laterPiece, false},
        {"the last byte", lastByte, false},
        {"one byte shorter", stored.left(stored.size() - 1), false},
        {"one byte longer", stored + '\n', false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Declared after the directory, so it is closed before the directory is removed.
        QFile file(written(dir, c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(fileHoldsBytes(file, stored), c.holds) << c.what;
    }
    QTemporaryDir dir;
    QFile empty(written(dir, QByteArray()));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fileHoldsBytes(empty, QByteArray()));
}

TEST(WorkingDrawingFiles, TheDigestOfAFileIsThatOfItsBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes = drawingBytes();
    DrawingFileDigest digest(written(dir, bytes));
    EXPECT_EQ(digest.result(), drawingDigest(bytes));
    DrawingFileDigest missing(dir.filePath(QStringLiteral("none.dwg")));
    EXPECT_TRUE(missing.result().isEmpty());
}

namespace {

// Sets a file's modification time, seconds and nanoseconds since the epoch.
void setWritten(const QString& path, qint64 seconds, long nanoseconds = 0)
{
    // The access time comes first, the modification time second; both get the same value.
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // ASSERT leaves only this helper, so the calling test runs on after a failure.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// For positionID1.dwg this gives .positionID1.dwg.stored in the same directory. It has to match
// the place recordDrawingDigest writes to, or stamping the record fails.
QString recordPath(const QString& path)
{
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".stored"));
}

} // namespace

// A file's recorded digest stands for it without reading it only while the file
// is the one recorded: not written since (in place, by another file put in its
// place, or in the clock tick of the record, where its time would not show it).
TEST(WorkingDrawingFiles, ARecordedDigestStandsForAFileOnlyWhileNothingWroteIt)
{
    const QByteArray bytes = drawingBytes();
    const QString digest = drawingDigest(bytes);
    QByteArray edited = bytes;
    edited[100] = 'X';

    struct Case
    {
        const char* what;
        // Runs between recording and querying; the lambdas borrow the test's locals by reference.
        std::function<void(const QString& path)> after;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"left alone", [](const QString&) {}, true},
        {"edited in place, same length, a later time",
         [&](const QString& path) {
             // ReadWrite does not truncate, so the same file keeps its length and only its bytes
             // and time change.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(edited);
             // Closed before stamping, since a later flush would replace the time just set.
             f.close();
             setWritten(path, 1'000'000'100);
         },
         false},
        {"shortened in place, its time put back",
         [&](const QString& path) {
             ASSERT_TRUE(QFile::resize(path, bytes.size() - 1));
             // The original time again, so the modification time gives no hint and the length has
             // to.
             setWritten(path, 1'000'000'000, 5);
         },
         false},
        {"another file put in its place with the same time",
         [&](const QString& path) {
             const QString other = path + QStringLiteral(".new");
             // Made while the old file still exists, so the two cannot share an inode; length and
             // time are equal.
             QFile f(other);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(edited);
             f.close();
             setWritten(other, 1'000'000'000, 5);
             // QFile::rename does not overwrite an existing file.
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(other, path));
         },
         false},
        {"written in the tick of its record",
         [&](const QString& path) { setWritten(recordPath(path), 1'000'000'000, 5); }, false},
        {"a record of the digest alone",
         [&](const QString& path) { recordDrawingDigest(path, digest); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = written(dir, bytes);
        // Far in the past, so the record is clearly later than the drawing; otherwise even the
        // untouched case could fall in the record's tick.
        setWritten(path, 1'000'000'000, 5);
        recordDrawingDigest(path, digest, true);
        c.after(path);
        EXPECT_EQ(unchangedDrawingFileDigest(path), c.trusted ? digest : QString());
        // The recorded digest is still returned in every case, whatever happened to the drawing;
        // only the query above checks for changes.
        EXPECT_EQ(recordedDrawingDigest(path), digest);
    }
    QTemporaryDir dir;
    EXPECT_TRUE(unchangedDrawingFileDigest(dir.filePath(QStringLiteral("none.dwg"))).isEmpty());
}
