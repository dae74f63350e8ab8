/*
 * Looks LibreCAD up on the path, runs its PDF conversion in the given folder and records the
 * outcome. When the program is not found, the other fields keep their defaults.
 */
#include "support/LibreCadPlot.h"
#include "support/OutsideProgramWait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

LibreCadPlot plotWithLibreCad(const QString& folder, const QString& name)
{
    LibreCadPlot plot;
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    plot.installed = !librecad.isEmpty();
    if (!plot.installed)
        return plot;
    QProcess p;
    // The drawing and PDF are passed as bare file names, so they resolve against this folder.
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    p.setProcessEnvironment(env);
    const QString pdf = name + QStringLiteral(".pdf");
    p.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), pdf, name + QStringLiteral(".dxf")});
    plot.finished = p.waitForFinished(kOutsideProgramMs);
    plot.exitCode = p.exitCode();
    plot.errors = p.readAllStandardError();
    // The size is 0 when no PDF was written.
    plot.pdfSize = QFileInfo(QDir(folder).filePath(pdf)).size();
    return plot;
}
