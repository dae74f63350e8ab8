/*
 * Writes test drawings by running short ezdxf scripts in a separate Python process, with the
 * target path handed over as an argument. Both functions wait for the script to end, copy its
 * error output to the caller and judge success by how the process ended.
 */
#include "support/NestedInsertsDrawing.h"
#include "support/OutsideProgramWait.h"

#include <QProcess>

bool writeNestedInsertsDrawing(const QString& path, QString* failure)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "doc = ezdxf.new('R2010')\n"
                                 "for k in range(9, -1, -1):\n"
                                 "    b = doc.blocks.new(name='L%d' % k)\n"
                                 "    if k == 9:\n"
                                 "        b.add_line((0, 0), (1, 1))\n"
                                 "    else:\n"
                                 "        for i in range(10):\n"
                                 "            b.add_blockref('L%d' % (k + 1), (i * 2 * 10 ** (8 - k), 0))\n"
                                 "doc.modelspace().add_blockref('L0', (0, 0))\n"
                                 "doc.saveas(sys.argv[1])\n"),
                  path});
    python.waitForFinished(kOutsideProgramMs);
    *failure = QString::fromUtf8(python.readAllStandardError());
    // An uncaught Python exception exits with a nonzero code. The error text is stored on success
    // too, so callers go by the result.
    return python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

bool writeBlockChainDrawing(const QString& path, int depth, QString* failure)
{
    QProcess python;
    // Depth 3 shows three lines, starting at x = 0, 1 and 2. Depth must be at least 1, as model
    // space refers to C0.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "n = int(sys.argv[2])\n"
                                 "doc = ezdxf.new('R2010')\n"
                                 "for k in range(n - 1, -1, -1):\n"
                                 "    b = doc.blocks.new(name='C%d' % k)\n"
                                 "    b.add_line((0, 0), (1, 1))\n"
                                 "    if k < n - 1:\n"
                                 "        b.add_blockref('C%d' % (k + 1), (1, 0))\n"
                                 "doc.modelspace().add_blockref('C0', (0, 0))\n"
                                 "doc.saveas(sys.argv[1])\n"),
                  path, QString::number(depth)});
    python.waitForFinished(kOutsideProgramMs);
    *failure = QString::fromUtf8(python.readAllStandardError());
    return python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}
