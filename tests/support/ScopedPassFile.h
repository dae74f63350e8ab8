#pragma once

#include <QByteArray>
#include <QString>

// Points libpq's password file (PGPASSFILE) at a file of the test's own while it
// lives, so that nothing is written to the user's ~/.pgpass, and gives the
// previous value back afterwards.
class ScopedPassFile
{
public:
    explicit ScopedPassFile(const QString& path) : m_previous(qgetenv("PGPASSFILE"))
    {
        qputenv("PGPASSFILE", path.toUtf8());
    }
    ~ScopedPassFile()
    {
        if (m_previous.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", m_previous);
    }
    ScopedPassFile(const ScopedPassFile&) = delete;
    ScopedPassFile& operator=(const ScopedPassFile&) = delete;

private:
    const QByteArray m_previous;
};
