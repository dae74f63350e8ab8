#include "DrawingFileLock.h"
#include "NcDbFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <map>
#include <pwd.h>
#include <unistd.h>

namespace {

// The start time of a process (clock ticks after boot, field 22 of its stat
// line), so that a process id used again by a later process does not count.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks: fields are counted after it.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

QString userName()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

struct Lock {
    DrawingLockHolder holder;
    QByteArray started;
};

const Lock& ownLock()
{
    static const Lock own = [] {
        Lock l;
        l.holder.user = userName();
        l.holder.host = QSysInfo::machineHostName();
        l.holder.pid = qint64(getpid());
        l.started = processStart(l.holder.pid);
        return l;
    }();
    return own;
}

QByteArray text(const Lock& l)
{
    return "user=" + l.holder.user.toUtf8() + "\nhost=" + l.holder.host.toUtf8() + "\npid="
           + QByteArray::number(l.holder.pid) + "\nstarted=" + l.started + '\n';
}

bool readLock(const QString& path, Lock* l)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "user")
            l->holder.user = QString::fromUtf8(value);
        else if (key == "host")
            l->holder.host = QString::fromUtf8(value);
        else if (key == "pid")
            l->holder.pid = value.toLongLong();
        else if (key == "started")
            l->started = value;
    }
    return true;
}

bool isOwn(const Lock& l)
{
    const Lock& own = ownLock();
    return l.holder.host == own.holder.host && l.holder.pid == own.holder.pid && l.started == own.started;
}

// A lock of this computer whose process has ended (or whose process id now
// belongs to a later process). Another computer's processes cannot be seen:
// their locks count.
bool isStale(const Lock& l)
{
    if (l.holder.host != ownLock().holder.host)
        return false;
    if (l.holder.pid <= 0)
        return true;
    const QByteArray started = processStart(l.holder.pid);
    return started.isEmpty() || (!l.started.isEmpty() && started != l.started);
}

// This process's locks and how many documents share each; whatever is left
// when the program ends is removed.
struct Held {
    std::map<QString, int> shares;
    ~Held()
    {
        for (const auto& entry : shares)
            QFile::remove(DrawingFileLock::lockPath(entry.first));
    }
};

Held& held()
{
    static Held h;
    return h;
}

QString key(const QString& drawing) { return QFileInfo(drawing).absoluteFilePath(); }

} // namespace

QString DrawingLockHolder::describe() const
{
    return QStringLiteral("пользователь %1 на компьютере %2 (процесс %3)").arg(user, host).arg(pid);
}

namespace DrawingFileLock {

QString lockPath(const QString& drawing)
{
    const QFileInfo file(key(drawing));
    return file.absoluteDir().filePath(QStringLiteral(".~") + file.fileName() + QStringLiteral(".lock"));
}

bool heldElsewhere(const QString& drawing, DrawingLockHolder* holder)
{
    Lock l;
    if (!readLock(lockPath(drawing), &l) || isOwn(l) || isStale(l))
        return false;
    if (holder)
        *holder = l.holder;
    return true;
}

bool acquire(const QString& drawing, DrawingLockHolder* holder)
{
    const QString path = lockPath(drawing);
    auto share = held().shares.find(key(drawing));
    if (share != held().shares.end()) {
        ++share->second;
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QByteArray content = text(ownLock());
            const bool written = f.write(content) == content.size() && f.flush();
            f.close();
            if (!written) {
                f.remove();
                return true;   // a folder that takes no lock file does not stop the work
            }
            held().shares[key(drawing)] = 1;
            return true;
        }
        Lock l;
        if (!QFileInfo::exists(path))
            return true;   // a folder where no file can be made: nothing to mark
        if (readLock(path, &l) && !isOwn(l) && !isStale(l)) {
            if (holder)
                *holder = l.holder;
            return false;
        }
        QFile::remove(path);   // left by a process that is gone
    }
    return true;
}

void release(const QString& drawing)
{
    auto share = held().shares.find(key(drawing));
    if (share == held().shares.end())
        return;
    if (--share->second > 0)
        return;
    held().shares.erase(share);
    Lock l;
    if (readLock(lockPath(drawing), &l) && isOwn(l))
        QFile::remove(lockPath(drawing));
}

} // namespace DrawingFileLock

QString ncdbDrawingFileHolder(const QString& path)
{
    DrawingLockHolder holder;
    return DrawingFileLock::heldElsewhere(path, &holder) ? holder.describe() : QString();
}
