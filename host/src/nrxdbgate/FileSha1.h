#pragma once

// The SHA-1 of a drawing file's bytes, the digest the host keeps to see a file changed by another
// program (QCryptographicHash gives the same), through OpenSSL: it uses the processor's own
// instructions, several times the speed of Qt's, which took a third of the saving of a large
// drawing and more processor time than the reading of one.

#include <QByteArray>
#include <QIODevice>

#include <openssl/evp.h>

#include <memory>
#include <string>

class FileSha1
{
public:
    FileSha1() : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
    {
        m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha1(), nullptr) == 1;
    }
    // From the first byte again, what was added forgotten.
    void restart() { m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha1(), nullptr) == 1; }
    void add(const QByteArray& bytes) { add(bytes.constData(), std::size_t(bytes.size())); }
    void add(const char* bytes, std::size_t size) { m_ok = m_ok && EVP_DigestUpdate(m_context.get(), bytes, size) == 1; }
    // The rest of the device from where it stands, a megabyte at a time; false when it cannot be read.
    bool add(QIODevice& device)
    {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        qint64 got;
        while ((got = device.read(piece.data(), piece.size())) > 0)
            m_ok = m_ok && EVP_DigestUpdate(m_context.get(), piece.constData(), std::size_t(got)) == 1;
        return got == 0 && m_ok;
    }
    // Lower-case hex; empty after a failure.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1)
            return std::string();
        return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex().toStdString();
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
    bool m_ok = false;
};
