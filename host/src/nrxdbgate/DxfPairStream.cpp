/*
 * Feeds the inline pair reader of the header with text, from memory or from a device in pieces,
 * and handles the cases too rare for its fast path. Construction settles the byte-order mark and
 * the line ends and reads the first pair; after that, advance() falls back on anyCode() for
 * unusual code lines, and refill() brings in the next piece when a line runs out. refill() also
 * passes new bytes to the digest and the code page guess, on a second thread from the second piece
 * on. Malformed text or a failed read ends in a thrown DxfError naming the line.
 */
#include "DxfPairStream.h"

#include "FileDigest.h"

#include <QIODevice>

#include <cctype>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dxfread {

// Hashes the pieces of a file on a thread of its own, in the order given, while the reader parses
// them: the digest costs the reader no time of its own. The pieces are shared, never written again
// while queued (PairStream only reuses a piece nobody else holds).
// The likely code page, where it is told (see PairStream::startGuess), takes the same pieces after
// the digest.
class BackgroundDigest {
public:
    BackgroundDigest(FileDigest& digest, dxfcodepage::LikelyCodec* guess)
        : m_digest(digest), m_guess(guess), m_thread([this] { run(); })
    {
    }
    ~BackgroundDigest() { finish(); }
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    // Copying the QByteArray shares its bytes rather than duplicating them. `from` skips the start
    // carried over from the previous piece, whose bytes were queued or hashed with that piece.
    void add(const QByteArray& piece, int from)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.emplace_back(piece, from);
        }
        m_wake.notify_one();
    }

    // Returns once every piece given is in the digest.
    void finish()
    {
        // finishDigest(), wholeGuess() and the destructor may each come here; after the first join
        // the others return at once.
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_closed = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (true) {
            // Closing does not drop work: with m_closed set, the loop still empties the queue
            // before it returns.
            m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            // Moved into a local, the piece stays held until this pass ends, so freshPiece() finds
            // it shared and does not write into it while it is hashed.
            const auto [piece, from] = std::move(m_queue.front());
            m_queue.pop_front();
            // Hashing runs unlocked, so that add() on the reader's thread does not wait for a
            // whole piece.
            lock.unlock();
            m_digest.add(piece.constData() + from, std::size_t(piece.size() - from));
            if (m_guess)
                m_guess->add(std::string_view(piece.constData() + from, std::size_t(piece.size() - from)));
            lock.lock();
        }
    }

    FileDigest& m_digest;
    dxfcodepage::LikelyCodec* m_guess;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<QByteArray, int>> m_queue;
    bool m_closed = false;
    std::thread m_thread;   // last: it starts once the members it uses are made
};

double realOf(const Pair& p)
{
    std::string_view s = trimmed(p.value);
    // from_chars takes no leading plus. "+-5" and a lone "+" keep theirs and so fail below.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+')   // "+0.5", as some programs write it
        s.remove_prefix(1);
    double v = 0;
    if (quickReal(s, v))
        return v;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole trimmed text: "1.5x" stops at the x and fails. from_chars
    // also accepts "inf" and "nan", which isfinite() turns away.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        fail(p.line, QStringLiteral("ожидалось число для кода группы %1, прочитано «%2»").arg(p.code).arg(shown(p.value)));
    return v;
}

long long toInt(const Pair& p)
{
    std::string_view s = trimmed(p.value);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // "12.0" fails here, since reading stops at the point, and so does a number too large for long
    // long.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        fail(p.line, QStringLiteral("ожидалось целое число для кода группы %1, прочитано «%2»").arg(p.code).arg(shown(p.value)));
    return v;
}

void PairStream::failNoValue(int line, int code) const
{
    fail(line, QStringLiteral("неожиданный конец файла: после кода группы %1 ожидалось значение").arg(code));
}

void PairStream::keepComment(std::string_view comment)
{
    m_comments.emplace_back(std::string(comment), 0);
    m_commentsUnplaced = true;
}

void PairStream::placeComments(int line)
{
    for (auto it = m_comments.rbegin(); it != m_comments.rend() && it->second == 0; ++it)
        it->second = line;
    m_commentsUnplaced = false;
}

void failHandleTooHigh(const Pair& p)
{
    fail(p.line, QStringLiteral("дескриптор «%1» (код группы %2) слишком велик: новым объектам чертежа не осталось бы дескрипторов")
                     .arg(shown(p.value)).arg(p.code));
}

void failNoHandle(const Pair& p)
{
    fail(p.line, QStringLiteral("ожидался шестнадцатеричный дескриптор для кода группы %1, прочитано «%2»").arg(p.code).arg(shown(p.value)));
}

// Keeps a pointer, not the array: the caller's bytes must stay alive and unchanged as long as the
// stream and the values taken from it.
PairStream::PairStream(const QByteArray& bytes) : m_data(bytes.constData()), m_size(std::size_t(bytes.size()))
{
    start();
}

PairStream::PairStream(QIODevice& device, FileDigest* digest)
    : m_device(&device), m_deviceStart(device.pos()), m_digest(digest)
{
    // Must come before start(), which looks for the byte-order mark and the first line end in the
    // piece read here.
    refill();
    start();
}

// Defined here, where BackgroundDigest is a complete type, as its unique_ptr needs.
PairStream::~PairStream() = default;

void PairStream::release()
{
    // Pieces age by one step a call: retired, then retired earlier, then spare. Two spares at most
    // are kept and the rest let go, so values from a piece outlive one release() but not the
    // second.
    for (QByteArray& piece : m_retiredEarlier)
        if (m_spare.size() < 2)
            m_spare.push_back(std::move(piece));
    m_retiredEarlier.clear();
    m_retiredEarlier.swap(m_retired);
}

void PairStream::finishDigest()
{
    // Without a thread, the digest took its bytes directly in refill(). Call this when reading is
    // over: the thread ends here, and a piece queued later would not be hashed.
    if (m_background)
        m_background->finish();
}

void PairStream::start()
{
    // A byte-order mark before the first group code is allowed.
    if (m_size >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
        m_pos = m_textStart = 3;
    // Lines ending in a carriage return alone: the first line's end tells.
    const char* begin = m_data + m_pos;
    const char* end = m_data + m_size;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', std::size_t(end - begin)));
    // "0\rSECTION" gives true; "0\r\n" and "0\r\r\n" give false, as does a newline found before
    // the first carriage return.
    m_crOnly = cr && cr + 1 < end && cr[1] != '\n' && cr[1] != '\r' && !std::memchr(begin, '\n', std::size_t(cr - begin));
    advance();
}

void PairStream::eachPiece(const std::function<void(std::string_view)>& take)
{
    if (!m_device) {
        take(std::string_view(m_data + m_textStart, m_size - m_textStart));
        return;
    }
    if (m_device->isSequential()) {   // only the rest at hand
        take(std::string_view(m_data + m_pos, m_size - m_pos));
        return;
    }
    eachPieceFrom(m_deviceStart + qint64(m_textStart), take);
}

void PairStream::eachPieceFrom(qint64 from, const std::function<void(std::string_view)>& take)
{
    // refill() goes on from the device's position, so it is put back after the pass.
    const qint64 at = m_device->pos();
    if (!m_device->seek(from))
        fail(m_line, QStringLiteral("не удалось прочитать файл: %1").arg(m_device->errorString()));
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = m_device->read(piece.data(), kPiece)) > 0)
        take(std::string_view(piece.constData(), std::size_t(got)));
    if (got < 0 || !m_device->seek(at))
        fail(m_line, QStringLiteral("не удалось прочитать файл: %1").arg(m_device->errorString()));
}

bool PairStream::startGuess()
{
    if (!m_device || m_device->isSequential() || m_piecesRead != 1)
        return false;
    auto guess = std::make_unique<dxfcodepage::LikelyCodec>();
    // The first piece was read before the guess existed, so it is given here; refill() gives the
    // later ones.
    guess->add(std::string_view(m_piece.constData() + m_textStart, std::size_t(m_piece.size()) - m_textStart));
    // A start of plain ASCII tells nothing of the rest.
    if (!guess->anyBeyondAscii() && !m_device->atEnd())
        return false;
    // BackgroundDigest receives this pointer once, when the second piece creates it, which is why
    // the guess has to be set while only one piece is read.
    m_guess = std::move(guess);
    return true;
}

QByteArray PairStream::wholeGuess()
{
    if (m_background)
        m_background->finish();   // every piece read is in the guess
    // With the thread joined, the guess is used by this thread alone. The device stands just after
    // the last piece read, so no byte is given twice or left out.
    eachPieceFrom(m_device->pos(), [this](std::string_view piece) { m_guess->add(piece); });
    return m_guess->codec();
}

bool PairStream::anyCode(int& code)
{
    std::string_view codeLine;
    if (!readLine(codeLine))
        return false;
    const std::string_view c = trimmed(codeLine);
    // An empty line with more text after it is still an error.
    if (c.empty() && exhausted())   // a final empty line
        return false;
    auto res = std::from_chars(c.data(), c.data() + c.size(), code);
    if (c.empty() || res.ec != std::errc() || res.ptr != c.data() + c.size() || code < -5 || code > 1071) {
        if (m_line == 1)
            failNotTextDxf(codeLine);
        fail(m_line, QStringLiteral("ожидался код группы (целое число), прочитано «%1»").arg(shown(c)));
    }
    char aligned[8];
    const auto digits = std::size_t(std::to_chars(aligned, aligned + sizeof aligned, code).ptr - aligned);
    // Keeps the line unless it is the code right-aligned in three places. For code 10, " 10"
    // passes, while "010" is kept because its first non-blank stands at 0, not 1. The length is
    // compared first, so the subtractions after it cannot wrap on a short line.
    if (codeLine.size() != std::max<std::size_t>(3, digits) || codeLine.substr(codeLine.size() - digits) != std::string_view(aligned, digits)
        || codeLine.find_first_not_of(' ') != codeLine.size() - digits)
        keepCodeLine(m_line, codeLine);
    return true;
}

void PairStream::failNotTextDxf(std::string_view firstLine) const
{
    const std::string_view c = trimmed(firstLine);
    if (c == "AutoCAD Binary DXF")   // the first line of a binary DXF file
        fail(m_line, QStringLiteral("двоичный DXF не поддерживается, сохраните чертёж в текстовом DXF"));
    // A drawing file of the CAD programs' own format starts with its version ("AC1032"): a file
    // named .dxf that is none.
    if (c.size() >= 6 && c.substr(0, 2) == "AC" && std::isdigit((unsigned char)c[2]) && std::isdigit((unsigned char)c[5]))
        fail(m_line, QStringLiteral("это файл DWG (версия %1), а не DXF, хотя назван .dxf: откройте его в программе САПР "
                                    "и сохраните как DXF (текстовый), затем откройте этот DXF")
                         .arg(shown(c.substr(0, 6))));
    // Text of two bytes a character: its byte-order mark, or a zero byte beside each character of
    // the group code.
    const bool mark = firstLine.size() >= 2
                   && ((firstLine[0] == '\xFF' && firstLine[1] == '\xFE') || (firstLine[0] == '\xFE' && firstLine[1] == '\xFF'));
    if (mark || firstLine.find('\0') != std::string_view::npos)
        fail(m_line, QStringLiteral("файл в кодировке UTF-16, а DXF пишется в UTF-8 или в однобайтовой кодировке: "
                                    "сохраните его в кодировке UTF-8 (или сохраните чертёж в программе САПР как DXF заново) "
                                    "и откройте снова"));
    fail(m_line, QStringLiteral("ожидался код группы (целое число), прочитано «%1»").arg(shown(c)));
}

QByteArray PairStream::freshPiece(int size)
{
    while (!m_spare.empty()) {
        QByteArray piece = std::move(m_spare.back());
        m_spare.pop_back();
        // A piece still shared with the digest's queue is dropped from the spares, and its memory
        // goes with its last holder. Enough capacity means resize() does not allocate.
        if (piece.isDetached() && piece.capacity() >= size) {
            piece.resize(size);
            return piece;
        }
    }
    QByteArray piece;
    // The extra 4096 bytes leave room for a carried line start, so the piece can serve again when
    // the next rest is longer.
    piece.reserve(std::max(size, kPiece + 4096));
    piece.resize(size);
    return piece;
}

bool PairStream::refill()
{
    if (!m_device)
        return false;
    const std::size_t rest = m_size - m_pos;
    // The unread rest goes in front of the new bytes, so a line cut by the piece's end lies in one
    // stretch and a string_view can cover it.
    QByteArray next = freshPiece(int(rest + kPiece));
    if (rest)
        std::memcpy(next.data(), m_data + m_pos, rest);
    const qint64 got = m_device->read(next.data() + rest, kPiece);
    if (got <= 0) {
        if (got < 0 || !m_device->atEnd())
            fail(m_line, QStringLiteral("не удалось прочитать файл: %1").arg(m_device->errorString()));
        // The current piece and position are untouched, so readLine() can still return a last line
        // without a line end.
        return false;
    }
    next.resize(int(rest + std::size_t(got)));
    ++m_piecesRead;
    if (m_digest) {
        // An empty m_piece means this is the first piece. It is hashed before the thread exists,
        // which keeps the bytes in file order and spares a small file the thread.
        if (m_piece.isEmpty())
            m_digest->add(next.constData() + rest, std::size_t(got));
        else {
            if (!m_background)
                m_background = std::make_unique<BackgroundDigest>(*m_digest, m_guess.get());
            // With a rest of 7 bytes, hashing starts at byte 7, as the first 7 were counted with
            // the piece before.
            m_background->add(next, int(rest));
        }
    }
    if (m_guess && !m_background)
        m_guess->add(std::string_view(next.constData() + rest, std::size_t(got)));
    // Values already handed out point into the old piece, so it is retired rather than
    // overwritten.
    if (!m_piece.isEmpty())
        m_retired.push_back(std::move(m_piece));
    m_piece = std::move(next);
    // constData() does not detach; data() would copy a piece the queue shares.
    m_data = m_piece.constData();
    m_size = std::size_t(m_piece.size());
    m_pos = 0;
    return true;
}

} // namespace dxfread
