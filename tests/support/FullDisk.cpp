/*
 * Mounts a 64 KiB tmpfs over a folder, lets files be placed there and then uses up the rest of its
 * space. The destructor unmounts only what the constructor managed to mount.
 */
#include "support/FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <sys/mount.h>

namespace velkatest {

FullDisk::FullDisk(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
}

FullDisk::~FullDisk()
{
    // MNT_DETACH takes the mount off the tree even while a file on it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

QString FullDisk::filePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

bool FullDisk::place(const QString& name, const QByteArray& bytes) const
{
    QFile f(filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool FullDisk::fill()
{
    QFile filler(filePath(QStringLiteral(".filler")));
    // Unbuffered, so each write reaches the file system and its failure ends the loop below.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(512, 'x');
    while (filler.write(block) > 0) {
    }
    filler.close();
    QStorageInfo storage(m_folder);
    storage.refresh();
    return storage.bytesAvailable() == 0;
}

} // namespace velkatest
