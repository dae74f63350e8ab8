#pragma once

// A drawing file open for writing is marked as in use by a lock file beside it,
// ".~<file name>.lock" (hidden, and out of the way of "<file name>.*"), that names the user, the computer and the process holding it.
// The lock is removed when its holder closes the drawing (and when the program
// ends); a lock whose process is gone on this computer no longer counts. Several
// documents of one process share its lock.

#include <QString>

struct DrawingLockHolder {
    QString user;
    QString host;
    qint64 pid = 0;
    // "пользователь U на компьютере H (процесс P)"
    QString describe() const;
};

namespace DrawingFileLock {

QString lockPath(const QString& drawing);
// True when another live process holds the drawing; *holder names it.
bool heldElsewhere(const QString& drawing, DrawingLockHolder* holder);
// Takes (or shares) this process's lock on the drawing; false with *holder when
// another live process holds it.
bool acquire(const QString& drawing, DrawingLockHolder* holder);
// Gives back one share of this process's lock; the last one removes the file.
void release(const QString& drawing);

} // namespace DrawingFileLock
