/*
 * Checks that wholefile::write and wholefile::copy replace a file completely or leave what was
 * there. Each test works in its own temporary folder: it lays down files with put, runs the call,
 * then compares the bytes, the reported reason and, in most tests, the folder listing, where a
 * leftover temporary file would show. Failures come from writers that return false, a missing
 * folder or source, and a file system with no room left.
 */
#include "support/RequiredTools.h"
#include "core/WholeFile.h"
#include "support/FullDisk.h"
#include "support/PositionDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Hidden files are included so that a temporary file with a dot name is seen too; sorting by name
// lets a test compare the whole list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(WholeFile, ReplacesAFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    put(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Preset so that the check below shows a successful write leaves the caller's reason alone.
    QString reason = "untouched";
    ASSERT_TRUE(wholefile::write(path, QByteArray("new;text\n"), &reason));
    EXPECT_EQ(readFileBytes(path), "new;text\n");
    EXPECT_EQ(reason, "untouched");
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(QFile::permissions(path) & others);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"a.csv"});
}

// Every way a write can fail leaves the old file and no temporary file, and
// says why in the system's words.
TEST(WholeFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.velka");
    put(path, "good project");
    struct Case {
        const char* name;
        std::function<bool(QFileDevice&, QString*)> writer;
        QString reason;
    };
    // The second writer puts 7 bytes out before its "&& false" makes it fail, so a part is already
    // written; it sets no reason, and an empty one is expected.
    const Case cases[] = {
        {"writer refuses with its own reason", [](QFileDevice&, QString* why) { *why = "ошибка"; return false; },
         "ошибка"},
        {"writer fails after writing a part",
         [](QFileDevice& out, QString*) { return out.write("partial") == 7 && false; }, ""},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_FALSE(wholefile::write(path, c.writer, &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(readFileBytes(path), "good project") << c.name;
        EXPECT_EQ(filesIn(dir.path()), QStringList{"a.velka"}) << c.name;
    }
    QString reason;
    EXPECT_FALSE(wholefile::write(dir.filePath("gone/a.csv"), QByteArray("x"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(wholefile::withReason("Не удалось записать файл", reason),
              "Не удалось записать файл\nNo such file or directory");
    EXPECT_EQ(wholefile::withReason("Не удалось записать файл", QString()), "Не удалось записать файл");
}

TEST(WholeFile, AFullDiskKeepsTheOldFile)
{
    // Declared before disk, so it is destroyed after it, while the folder holding "full" still
    // exists.
    QTemporaryDir dir;
    velkatest::FullDisk disk(dir.filePath("full"));
    if (!disk.mounted())
        VELKA_SKIP_OR_FAIL("no right to mount a file system here");
    const QString path = disk.filePath("p.velka");
    const QString copy = disk.filePath("copy.docx");
    put(path, "good project");
    // The old file must be in place before the space is used up.
    ASSERT_TRUE(disk.fill());
    // 204800 bytes, against 13 in the small case: a short write may sit in a buffer and fail only
    // when flushed.
    const QByteArray big(200 * 1024, 'z');
    for (const QByteArray& bytes : {QByteArray("a little more"), big}) {
        QString reason;
        EXPECT_FALSE(wholefile::write(path, bytes, &reason)) << bytes.size();
        EXPECT_EQ(reason, "No space left on device") << bytes.size();
        EXPECT_EQ(readFileBytes(path), "good project") << bytes.size();
    }
    QString reason;
    // The source lies outside the full disk, so only the copy's target can run out of room.
    const QString source = dir.filePath("source.docx");
    put(source, big);
    EXPECT_FALSE(wholefile::copy(source, copy, &reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(filesIn(disk.path()), (QStringList{".filler", "p.velka"}));
}

TEST(WholeFile, CopiesAFileWhole)
{
    QTemporaryDir dir;
    const QByteArray bytes(300 * 1024, 'q');
    put(dir.filePath("a.docx"), bytes);
    put(dir.filePath("b.docx"), "old");
    QString reason;
    ASSERT_TRUE(wholefile::copy(dir.filePath("a.docx"), dir.filePath("b.docx"), &reason)) << reason.toStdString();
    EXPECT_EQ(readFileBytes(dir.filePath("b.docx")), bytes);
    // A missing source must not empty the existing target.
    EXPECT_FALSE(wholefile::copy(dir.filePath("none.docx"), dir.filePath("b.docx"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(readFileBytes(dir.filePath("b.docx")), bytes);
}
