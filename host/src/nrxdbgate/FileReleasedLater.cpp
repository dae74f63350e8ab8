/*
 * Opens the file read-only on Unix when constructed, and closes it on a pool thread when
 * destroyed.
 */
#include "FileReleasedLater.h"

#include <QFile>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

FileReleasedLater::FileReleasedLater(const QString& path)
{
#ifdef Q_OS_UNIX
    m_handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#else
    Q_UNUSED(path)
#endif
}

FileReleasedLater::~FileReleasedLater()
{
#ifdef Q_OS_UNIX
    if (m_handle < 0)
        return;
    // Copied out because the object may be gone when the pool runs the closing.
    const int handle = m_handle;
    QThreadPool::globalInstance()->start([handle] { ::close(handle); });
#endif
}
