#include "docx/DocxZip.h"

#include <QDateTime>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace DocxZip {

bool readEntry(QuaZip& zip, const QString& name, QByteArray& bytes, QString* error)
{
    bytes.clear();
    if (!zip.setCurrentFile(name))
        return false;
    const auto tooLarge = [&] {
        bytes.clear();
        if (error)
            *error = QStringLiteral("часть %1 распаковывается более чем в %2 МБ — больше предела для шаблонов и "
                                    "отчетов; файл не прочитан")
                         .arg(name, QString::number(EntryLimit / (1024 * 1024)));
        return false;
    };
    // The archive's own word first (it may lie: the inflating below counts).
    QuaZipFileInfo64 info;
    if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(EntryLimit))
        return tooLarge();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            file.close();
            bytes.clear();
            return false;
        }
        if (read == 0)
            break;
        if (bytes.size() + read > EntryLimit) {
            file.close();
            return tooLarge();
        }
        bytes.append(chunk.constData(), int(read));
    }
    file.close();
    if (file.getZipError() != UNZ_OK) {
        bytes.clear();
        return false;
    }
    return true;
}

namespace {

// The pieces of one entry deflated and written by a second thread, in the
// order given, while the caller makes the next ones: the deflating of a large
// part runs beside its making. Deflating does not depend on how its input is
// cut, so the entry's bytes are those written in turn. At most a few pieces
// wait, so the memory held stays bounded.
class PieceWriter
{
public:
    explicit PieceWriter(QuaZipFile& file) : m_file(file) { m_thread = std::thread([this] { run(); }); }
    ~PieceWriter() { finish(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void add(const QByteArray& piece)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_room.wait(lock, [this] { return m_failed || m_queue.size() < MaxWaiting; });
        if (m_failed)
            return;
        m_queue.push_back(piece);
        lock.unlock();
        m_wake.notify_one();
    }

    // Returns once every piece given is written; true when all were whole.
    bool finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_closed = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }
        return !m_failed;
    }

private:
    static constexpr std::size_t MaxWaiting = 2;

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            QByteArray piece = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_room.notify_one();
            const bool whole = m_file.write(piece) == piece.size();
            piece = QByteArray();
            lock.lock();
            if (!whole) {
                m_failed = true;
                m_queue.clear();
                m_room.notify_one();
            }
        }
    }

    QuaZipFile& m_file;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::deque<QByteArray> m_queue;
    bool m_closed = false;
    bool m_failed = false;
    std::thread m_thread;
};

bool openEntry(QuaZipFile& file, const QString& name, bool compress)
{
    QuaZipNewInfo info(name);
    // One fixed time for every entry, so that the same content makes the same
    // file byte for byte; the first time a zip entry can hold.
    info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    const int method = compress ? Z_DEFLATED : 0;
    const int level = compress ? Z_DEFAULT_COMPRESSION : 0;
    return file.open(QIODevice::WriteOnly, info, nullptr, 0, method, level);
}

} // namespace

bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool compress)
{
    QuaZipFile file(&zip);
    if (!openEntry(file, name, compress))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

bool writeEntry(QuaZip& zip, const QString& name,
                const std::function<void(const std::function<void(const QByteArray&)>&)>& produce, bool compress)
{
    QuaZipFile file(&zip);
    if (!openEntry(file, name, compress))
        return false;
    bool written = false;
    {
        PieceWriter writer(file);
        produce([&](const QByteArray& bytes) { writer.add(bytes); });
        written = writer.finish();
    }
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

} // namespace DocxZip
