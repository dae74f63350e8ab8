/*
 * Starts the host program with the module in an environment confined to a test folder, then
 * collects its exit code and output. runHostScript is the start and the finish in one; callers
 * that run several hosts use startHostScript, may poll with hostEnded, and end with finishHostRun.
 */
#include "support/HostProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>

std::unique_ptr<QProcess> startHostScript(const QString& folder, const QStringList& lines,
                                          const QStringList& extraArguments, const QStringList& launcher)
{
    QStringList arguments{QStringLiteral("--module"), QStringLiteral(VELKA_MODULE_FILE)};
    // Without lines there is no script argument, and the folder is not written to here.
    if (!lines.isEmpty()) {
        const QString script = QDir(folder).filePath(QStringLiteral("run.scr"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write(lines.join('\n').toUtf8() + "\n");
        f.close();
        arguments << QStringLiteral("--script") << script;
    }
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("PGPASSFILE"), QDir(folder).filePath(QStringLiteral("pgpass")));
    p->setProcessEnvironment(env);
    // With a launcher, its first item is the program started, and the host's path goes after the
    // launcher's own arguments and before the host's.
    if (launcher.isEmpty())
        p->start(QStringLiteral(CADHOST_PROGRAM), arguments + extraArguments);
    else
        p->start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(CADHOST_PROGRAM)} + arguments +
                                       extraArguments);
    return p;
}

bool hostEnded(QProcess& p)
{
    // The zero wait lets QProcess notice an exit that its state does not show yet when no event
    // loop runs.
    return p.state() == QProcess::NotRunning || p.waitForFinished(0);
}

HostRun finishHostRun(QProcess& p, int timeoutMs)
{
    // Seen ended already (hostEnded), it is not waited for again.
    const bool finished = p.state() == QProcess::NotRunning ? p.error() != QProcess::FailedToStart
                                                            : p.waitForFinished(timeoutMs);
    if (!finished) {
        // After a timeout the host is killed and given up to five seconds to go, so that its
        // output so far can still be read.
        p.kill();
        p.waitForFinished(5000);
    }
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

HostRun runHostScript(const QString& folder, const QStringList& lines, const QStringList& extraArguments,
                      int timeoutMs)
{
    const std::unique_ptr<QProcess> p = startHostScript(folder, lines, extraArguments);
    if (!p)
        return {-1, QStringLiteral("cannot write the script ") + QDir(folder).filePath(QStringLiteral("run.scr"))};
    return finishHostRun(*p, timeoutMs);
}
