#pragma once

// The digest of a drawing file's bytes that the host keeps to see the file changed by another
// program before a save writes over it: XXH3's 128 bits. It is taken while the file is read and
// while it is written, so it runs at memory speed (SHA-1, even on the processor's own instructions,
// took about a twentieth of the reading of a large plan on one core). The digest never leaves the
// process: nothing stored compares with it, and no one is expected to forge a file to match it.

#include <QByteArray>
#include <QIODevice>

#include <xxhash.h>

#include <memory>
#include <string>

class FileDigest
{
public:
    FileDigest() : m_state(XXH3_createState(), &XXH3_freeState) { restart(); }
    // From the first byte again, what was added forgotten.
    void restart() { m_ok = m_state && XXH3_128bits_reset(m_state.get()) == XXH_OK; }
    void add(const QByteArray& bytes) { add(bytes.constData(), std::size_t(bytes.size())); }
    void add(const char* bytes, std::size_t size) { m_ok = m_ok && XXH3_128bits_update(m_state.get(), bytes, size) == XXH_OK; }
    // The rest of the device from where it stands, a megabyte at a time; false when it cannot be read.
    bool add(QIODevice& device)
    {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        qint64 got;
        while ((got = device.read(piece.data(), piece.size())) > 0)
            add(piece.constData(), std::size_t(got));
        return got == 0 && m_ok;
    }
    // Lower-case hex; empty after a failure.
    std::string hex() const
    {
        if (!m_ok)
            return std::string();
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state.get()));
        return QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest)).toHex().toStdString();
    }

private:
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> m_state;
    bool m_ok = false;
};
