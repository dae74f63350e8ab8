/*
 * Finds the private PostgreSQL server from the files in its state folder, without connecting to
 * it. findRunning takes port and user from their one-line files, then checks the port and the
 * process against postmaster.pid before it fills the login.
 */
#include "projects/LocalServer.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace localServer {

namespace {

QString firstLine(const QString& path)
{
    // An unreadable file and a blank first line both give an empty string.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

bool processAlive(qint64 pid)
{
    // kill treats 0 and negative ids as process groups, and a pid that fails to parse arrives here
    // as 0.
    if (pid <= 0)
        return false;
    // A process of another user (the postgres user, when root started it) answers EPERM.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString stateFolder()
{
    const QString configured = qEnvironmentVariable("VELKA_STATE_DIR");
    if (!configured.isEmpty())
        return configured;
    if (::geteuid() == 0)
        return QStringLiteral("/var/lib/velka");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    return (data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : data) + QStringLiteral("/velka");
}

bool findRunning(const QString& folder, Login* login)
{
    const QString port = firstLine(folder + QStringLiteral("/pgport"));
    const QString user = firstLine(folder + QStringLiteral("/pguser"));
    if (port.isEmpty() || user.isEmpty())
        return false;
    // postmaster.pid: the server's process id on line 1, its port on line 4.
    QFile pidFile(folder + QStringLiteral("/pg/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(pidFile.readAll()).split(QLatin1Char('\n'));
    // The pid file can outlive a crashed server, hence the process check; the size test guards
    // lines[3].
    if (lines.size() < 4 || lines[3].trimmed() != port || !processAlive(lines[0].trimmed().toLongLong()))
        return false;
    *login = Login{QStringLiteral("127.0.0.1"), port, user, firstLine(folder + QStringLiteral("/pgpassword"))};
    return true;
}

} // namespace localServer
