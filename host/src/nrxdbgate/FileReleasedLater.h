#pragma once

#include <QString>

// A file whose blocks the system gives back on another thread. Removing a large file, or
// replacing it by another's rename, costs the one who does it the time the system takes to
// free its blocks (50 to 100 ms for 80 MB), which a save need not wait for: held open from
// construction, removing or replacing its name frees nothing, and the destructor lets go of
// it on Qt's global thread pool. Where an open file cannot be removed or replaced, nothing
// is held and the file is freed as before.
class FileReleasedLater
{
public:
    explicit FileReleasedLater(const QString& path);
    ~FileReleasedLater();
    FileReleasedLater(const FileReleasedLater&) = delete;
    FileReleasedLater& operator=(const FileReleasedLater&) = delete;

private:
    int m_handle = -1;
};
