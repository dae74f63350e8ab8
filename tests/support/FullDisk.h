#pragma once

#include <QByteArray>
#include <QString>

namespace velkatest {

// A small file system of its own (a 64 KiB tmpfs) mounted on a folder for the
// life of the object, to try writes on a full disk. Mounting needs the right
// to mount (root in the test container); where it is missing, `mounted()` is
// false and the caller skips. Files put there before `fill()` stay readable;
// after it no byte more fits.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_folder; }
    QString filePath(const QString& name) const;
    // Writes a file on the disk (before `fill`); false when it cannot.
    bool place(const QString& name, const QByteArray& bytes) const;
    // Takes the free space with a filler file; true when the disk is full.
    bool fill();

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace velkatest
