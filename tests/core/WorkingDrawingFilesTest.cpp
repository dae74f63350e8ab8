#include "core/WorkingDrawingFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Bytes of a drawing past one piece of the comparison (a megabyte), so that a difference in a
// later piece, in the last byte and in the length each show.
QByteArray drawingBytes()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < (1 << 20) + 4096; ++i)
        bytes += "  0\nINSERT\n  5\n" + QByteArray::number(i, 16) + "\n";
    return bytes;
}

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
