// Saving a drawing on a disk that fills up during the write, in the real host
// program: the command line says, in the host's words, which file could not be
// written and the system's reason, and the disk keeps nothing of the attempt.

#include "support/FullDisk.h"
#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A drawing of many lines, several times the size of the small disk.
QByteArray manyLines(int count)
{
    QByteArray dxf = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < count; ++i)
        dxf += QStringLiteral("  0\nLINE\n  8\n0\n 10\n%1.0\n 20\n0.0\n 30\n0.0\n 11\n%1.0\n 21\n100.0\n 31\n0.0\n").arg(i).toUtf8();
    return dxf + "  0\nENDSEC\n  0\nEOF\n";
}

} // namespace

TEST(DrawingFullDiskProgram, SaveSaysWhyInTheHostsWords)
{
    QTemporaryDir dir;
    velkatest::FullDisk disk(dir.filePath("full"));
    if (!disk.mounted())
        VELKA_SKIP_OR_FAIL("no right to mount a file system here");
    const QString source = dir.filePath("lines.dxf");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(manyLines(3000));
    f.close();
    ASSERT_TRUE(disk.place("earlier.dxf", "an earlier drawing"));

    const QString target = disk.filePath("d.dxf"), earlier = disk.filePath("earlier.dxf");
    const HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + source, "SAVEAS", "@file " + target, "SAVEAS",
                                                 "@file " + earlier});
    // Both saves failed: the run says so by its status and names them.
    ASSERT_EQ(r.exitCode, 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("cadhost: command SAVEAS of script line 3 failed: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("cadhost: command SAVEAS of script line 5 failed: ")) << r.out.toStdString();
    for (const QString& path : {target, earlier})
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nЧертеж не сохранен: не удалось записать файл %1\nНедостаточно места на диске\n").arg(path)))
            << r.out.toStdString();
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier drawing");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{"earlier.dxf"});
}
