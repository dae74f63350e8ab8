#include "DxfReader.h"
#include "DxfCodePage.h"
#include "DxfFileKeys.h"
#include "DxfGroupRoles.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbGroup.h"
#include "NcDbHatch.h"
#include "NcDbSortentsTable.h"
#include "NcDbTable.h"
#include "NcDbSummaryInfo.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "ObjectRegistry.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr double kDegToRad = M_PI / 180.0;

struct DxfError {
    std::wstring message;
};

struct Pair {
    int code = 0;
    std::string_view value;
    int line = 0;
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The first line end in [p, end), or null. Most lines are a few bytes long: they are looked through
// sixteen bytes at a time here, where a call of memchr would cost more than the looking.
const char* findNewline(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi8('\n');
    for (int k = 0; k < 4 && end - p >= 16; ++k, p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))))
            return p + __builtin_ctz(mask);
    }
#endif
    return static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
}

[[noreturn]] void fail(int line, const QString& what)
{
    throw DxfError{(QStringLiteral("строка %1: ").arg(line) + what).toStdWString()};
}

// A value as the message shows it: the start of a long one.
QString shown(std::string_view value)
{
    return QString::fromUtf8(value.data(), int(std::min<std::size_t>(value.size(), 40)));
}

// Hashes the pieces of a file on a thread of its own, in the order given, while the reader parses
// them: the digest costs the reader no time of its own. The pieces are shared, never written again
// while queued (PairStream only reuses a piece nobody else holds).
class BackgroundDigest {
public:
    explicit BackgroundDigest(QCryptographicHash& digest) : m_digest(digest), m_thread([this] { run(); }) {}
    ~BackgroundDigest() { finish(); }
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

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
            m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            const auto [piece, from] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_digest.addData(piece.constData() + from, piece.size() - from);
            lock.lock();
        }
    }

    QCryptographicHash& m_digest;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<QByteArray, int>> m_queue;
    bool m_closed = false;
    std::thread m_thread;   // last: it starts once the members it uses are made
};

// Pulls group code / value pairs out of the text, one ahead: out of a text in memory, or out of a
// device piece by piece, so that a large file is never held whole. The values point into the
// pieces; a piece read past stays until the second release() after it (see Reader::readRecord),
// and is then read into again. The bytes read from a device go into the digest as they come: the
// first piece here, the rest on a thread of their own once the file proves larger than a piece.
class PairStream {
public:
    explicit PairStream(const QByteArray& bytes) : m_data(bytes.constData()), m_size(std::size_t(bytes.size()))
    {
        start();
    }
    PairStream(QIODevice& device, QCryptographicHash* digest) : m_device(&device), m_digest(digest)
    {
        refill();
        start();
    }

    void release()
    {
        for (QByteArray& piece : m_retiredEarlier)
            if (m_spare.size() < 2)
                m_spare.push_back(std::move(piece));
        m_retiredEarlier.clear();
        m_retiredEarlier.swap(m_retired);
    }

    // Every byte read is in the digest.
    void finishDigest()
    {
        if (m_background)
            m_background->finish();
    }

    bool atEnd() const { return !m_hasNext; }
    // Up to `most` bytes of the text not yet read, as far as it is at hand.
    std::string_view ahead(std::size_t most) const
    {
        return std::string_view(m_data + m_pos, std::min(most, m_size - m_pos));
    }
    const Pair& peek() const
    {
        if (!m_hasNext)
            fail(m_line, QStringLiteral("неожиданный конец файла"));
        return m_next;
    }
    Pair take()
    {
        Pair p = peek();
        advance();
        return p;
    }

private:
    static constexpr int kPiece = 1 << 20;

    void start()
    {
        // A byte-order mark before the first group code is allowed.
        if (m_size >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
            m_pos = 3;
        advance();
    }

    // A piece to read into, holding `size` bytes: one retired earlier when nobody holds it still
    // (its pages are the process's already, where a new one costs a page fault per page).
    QByteArray freshPiece(int size)
    {
        while (!m_spare.empty()) {
            QByteArray piece = std::move(m_spare.back());
            m_spare.pop_back();
            if (piece.isDetached() && piece.capacity() >= size) {
                piece.resize(size);
                return piece;
            }
        }
        QByteArray piece;
        piece.reserve(std::max(size, kPiece + 4096));
        piece.resize(size);
        return piece;
    }

    // The next piece of the device, read straight after the unread rest of the current one (the
    // start of a line, copied); false at the end.
    bool refill()
    {
        if (!m_device)
            return false;
        const std::size_t rest = m_size - m_pos;
        QByteArray next = freshPiece(int(rest + kPiece));
        if (rest)
            std::memcpy(next.data(), m_data + m_pos, rest);
        const qint64 got = m_device->read(next.data() + rest, kPiece);
        if (got <= 0) {
            if (got < 0 || !m_device->atEnd())
                fail(m_line, QStringLiteral("не удалось прочитать файл: %1").arg(m_device->errorString()));
            return false;
        }
        next.resize(int(rest + std::size_t(got)));
        if (m_digest) {
            if (m_piece.isEmpty())
                m_digest->addData(next.constData() + rest, int(got));
            else {
                if (!m_background)
                    m_background = std::make_unique<BackgroundDigest>(*m_digest);
                m_background->add(next, int(rest));
            }
        }
        if (!m_piece.isEmpty())
            m_retired.push_back(std::move(m_piece));
        m_piece = std::move(next);
        m_data = m_piece.constData();
        m_size = std::size_t(m_piece.size());
        m_pos = 0;
        return true;
    }

    bool exhausted() { return m_pos >= m_size && !refill(); }

    bool readLine(std::string_view& out)
    {
        const void* nl = nullptr;
        while (true) {
            if (exhausted())
                return false;
            nl = findNewline(m_data + m_pos, m_data + m_size);
            if (nl || !refill())   // a line that goes on in the next piece is read whole
                break;
        }
        const char* start = m_data + m_pos;
        std::size_t len = nl ? std::size_t(static_cast<const char*>(nl) - start) : m_size - m_pos;
        m_pos += len + (nl ? 1 : 0);
        // CR LF ends a line, and so does CR CR LF: a value never keeps a carriage return at its end,
        // which the writer could not give back.
        while (len > 0 && start[len - 1] == '\r')
            --len;
        out = std::string_view(start, len);
        ++m_line;
        return true;
    }

    // A group code line as writers write it (blanks, digits, the line's end) read in place; false,
    // having read nothing, for anything else, which the general path reads.
    bool quickCode(int& code)
    {
        const char* p = m_data + m_pos;
        const char* end = m_data + m_size;
        while (p != end && *p == ' ')
            ++p;
        int value = 0, digits = 0;
        while (p != end && unsigned(*p - '0') < 10 && digits < 5) {
            value = value * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        while (p != end && *p == '\r')
            ++p;
        if (digits == 0 || digits == 5 || p == end || *p != '\n' || value > 1071)
            return false;
        m_pos = std::size_t(p + 1 - m_data);
        ++m_line;
        code = value;
        return true;
    }

    // The next pair; comments (group 999, which several libraries put before the first section)
    // are passed over wherever they stand.
    void advance()
    {
        if (m_atEof) {   // what follows the end of the drawing is not read
            m_hasNext = false;
            return;
        }
        int code = 0;
        if (!quickCode(code)) {
            std::string_view codeLine;
            if (!readLine(codeLine)) {
                m_hasNext = false;
                return;
            }
            const std::string_view c = trimmed(codeLine);
            if (c.empty() && exhausted()) {   // a final empty line
                m_hasNext = false;
                return;
            }
            auto res = std::from_chars(c.data(), c.data() + c.size(), code);
            if (c.empty() || res.ec != std::errc() || res.ptr != c.data() + c.size() || code < -5 || code > 1071)
                fail(m_line, QStringLiteral("ожидался код группы (целое число), прочитано «%1»").arg(shown(c)));
        }
        const int line = m_line;
        std::string_view valueLine;
        if (!readLine(valueLine))
            fail(line, QStringLiteral("неожиданный конец файла: после кода группы %1 ожидалось значение").arg(code));
        m_next = Pair{code, valueLine, line};
        m_hasNext = true;
        m_atEof = code == 0 && trimmed(valueLine) == "EOF";
        if (__builtin_expect(code == 999, 0))
            advance();
    }

    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    QIODevice* m_device = nullptr;
    QCryptographicHash* m_digest = nullptr;
    QByteArray m_piece;
    std::vector<QByteArray> m_retired, m_retiredEarlier, m_spare;
    int m_line = 0;
    Pair m_next;
    bool m_hasNext = false;
    bool m_atEof = false;   // the pair ahead is "0 EOF"
    std::unique_ptr<BackgroundDigest> m_background;   // last: finishes before the pieces go
};

// A plain decimal ("1165.0", "-0.75") of at most 15 digits, as writers write coordinates: its
// digits and the power of ten are exact doubles, so one division gives the correctly rounded
// value, the one from_chars gives. False for anything else.
bool quickReal(std::string_view s, double& out)
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = s.data();
    const char* end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    const char* first = p;
    while (p != end && unsigned(*p - '0') < 10) {
        digits = digits * 10 + unsigned(*p - '0');
        ++p;
        ++count;
    }
    if (p == first || count > 15)
        return false;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && unsigned(*p - '0') < 10 && count < 15) {
            digits = digits * 10 + unsigned(*p - '0');
            ++p;
            ++count;
            ++fraction;
        }
    }
    if (p != end)
        return false;
    const double v = double(digits) / kTens[fraction];
    out = negative ? -v : v;
    return true;
}

double toReal(const Pair& p)
{
    const std::string_view s = trimmed(p.value);
    double v = 0;
    if (quickReal(s, v))
        return v;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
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
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        fail(p.line, QStringLiteral("ожидалось целое число для кода группы %1, прочитано «%2»").arg(p.code).arg(shown(p.value)));
    return v;
}

std::int64_t toHandle(const Pair& p)
{
    const std::string_view s = trimmed(p.value);
    std::uint64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        fail(p.line, QStringLiteral("ожидался шестнадцатеричный дескриптор для кода группы %1, прочитано «%2»").arg(p.code).arg(shown(p.value)));
    return std::int64_t(v);   // all 64 bits: a handle with the highest bit set is as good as any
}

bool is(const Pair& p, int code, const char* value) { return p.code == code && p.value == value; }

// One record: the type (the value of group 0) and its pairs up to the next group 0. Its texts point
// into the file's text and stay valid until the second readRecord after it.
struct Record {
    std::string_view type;
    int line = 0;
    std::vector<Pair> pairs;
    std::size_t xdataStart = 0;   // index of the first 1001 pair, pairs.size() when none

    // The first pair of a code before the extended data, found in constant time: an entity asks
    // for some twenty codes.
    const Pair* find(int code) const
    {
        if (code < kLowestCode || code > kHighestCode)
            return nullptr;
        const std::size_t k = std::size_t(code - kLowestCode);
        return m_stamp[k] == m_generation ? &pairs[m_first[k]] : nullptr;
    }

    // Takes the pairs read since the type.
    void index()
    {
        ++m_generation;
        xdataStart = pairs.size();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const int code = pairs[i].code;
            if (code == 1001) {
                xdataStart = i;
                break;
            }
            const std::size_t k = std::size_t(code - kLowestCode);
            if (m_stamp[k] != m_generation) {
                m_stamp[k] = m_generation;
                m_first[k] = std::uint32_t(i);
            }
        }
    }

    static constexpr int kLowestCode = -5, kHighestCode = 1071;   // as PairStream accepts them

private:
    std::uint32_t m_generation = 0;
    std::array<std::uint32_t, kHighestCode - kLowestCode + 1> m_stamp{}, m_first{};
};

struct XItem {
    int code = 0;
    std::wstring text;
    double values[3] = {0, 0, 0};
    long long integer = 0;
};

// Items of one record's extended data, held in a buffer of the reader's until its next record.
struct XItems {
    const XItem* first = nullptr;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    const XItem& operator[](std::size_t i) const { return first[i]; }
    const XItem* begin() const { return first; }
    const XItem* end() const { return first + count; }
};

class Reader {
public:
    Reader(const QByteArray& bytes, NcDbDatabase& db) : m_in(bytes), m_db(db) {}
    Reader(QIODevice& device, NcDbDatabase& db, QCryptographicHash* digest) : m_in(device, digest), m_db(db) {}
    ~Reader()
    {
        for (NcDbObject* o : m_loose)
            delete o;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void run()
    {
        createTables();
        while (true) {
            const Pair p = m_in.take();
            if (is(p, 0, "EOF"))
                break;
            if (!is(p, 0, "SECTION"))
                fail(p.line, QStringLiteral("ожидалось «0 SECTION» (начало раздела), прочитано «%1 %2»").arg(p.code).arg(shown(p.value)));
            const Pair name = m_in.take();
            if (name.code != 2)
                fail(name.line, QStringLiteral("ожидалось имя раздела (код группы 2)"));
            if (name.value != "HEADER" && !m_codecSettled)
                settleCodec({}, {});
            if (name.value == "HEADER")
                header();
            else if (name.value == "TABLES")
                tables();
            else if (name.value == "BLOCKS" || name.value == "ENTITIES") {
                ensureStandardLinetypes();
                name.value == "BLOCKS" ? blocks() : entities();
            }
            else if (name.value == "OBJECTS")
                objects();
            else if (name.value == "CLASSES")
                classes();
            else
                otherSection(name.value);
        }
        finish();
        m_in.finishDigest();
    }

private:
    // ------------------------------------------------------------ objects not yet in the drawing

    // Objects made here belong to the reader until the drawing takes them, so that damage found
    // half-way through an entity loses nothing.
    template <class T, class... Args>
    T* make(Args&&... args)
    {
        T* o = new T(std::forward<Args>(args)...);
        m_loose.push_back(o);
        return o;
    }
    // Most objects are taken right after they are made: looked for from the newest.
    void adopted(NcDbObject* o)
    {
        const auto it = std::find(m_loose.rbegin(), m_loose.rend(), o);
        if (it != m_loose.rend())
            m_loose.erase(std::next(it).base());
    }
    void discard(NcDbObject* o)
    {
        adopted(o);
        delete o;
    }

    // ------------------------------------------------------------ text

    // Plain UTF-8 without escapes, as most values are: decoded here. False for anything else
    // (escapes, a byte-order mark, bytes that are no plain character), which Qt decodes.
    static bool plainUtf8(std::string_view bytes, std::wstring& out)
    {
        out.clear();
        out.reserve(bytes.size());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* end = p + bytes.size();
        while (p != end) {
            const unsigned b = *p;
            if (b < 0x80) {
                if (b == '\\')
                    return false;
                out.push_back(wchar_t(b));
                ++p;
            } else if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                out += wchar_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                const unsigned cp = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000) || cp >= 0xFDD0)
                    return false;
                out += wchar_t(cp);
                p += 3;
            } else {
                return false;
            }
        }
        return true;
    }

    std::wstring text(const Pair& p) const
    {
        std::wstring out;
        decode(p, out);
        return out;
    }

    void decode(const Pair& p, std::wstring& out) const
    {
        if (!m_codec && plainUtf8(p.value, out))
            return;
        QString s = m_codec ? m_codec->toUnicode(p.value.data(), int(p.value.size()))
                            : QString::fromUtf8(p.value.data(), int(p.value.size()));
        // "\U+XXXX" escapes of characters outside the code page; "\U+0000" stays as written, as a
        // text ends at its first NUL.
        int at = s.indexOf(QLatin1String("\\U+"));
        while (at >= 0) {
            bool ok = false;
            const uint cp = s.mid(at + 3, 4).toUInt(&ok, 16);
            if (ok && cp != 0 && s.size() >= at + 7) {
                s.replace(at, 7, QChar(cp));
                at = s.indexOf(QLatin1String("\\U+"), at + 1);
            } else {
                at = s.indexOf(QLatin1String("\\U+"), at + 3);
            }
        }
        out = s.toStdWString();
    }

    // The text of a code (or the fallback) in a buffer of the reader's, good until the next call:
    // for texts the object copies, so that the reading itself allocates nothing.
    const wchar_t* scratch(const Record& r, int code, const wchar_t* fallback = L"")
    {
        const Pair* p = r.find(code);
        if (!p)
            return fallback;
        decode(*p, m_scratch);
        return m_scratch.c_str();
    }

    // ------------------------------------------------------------ records

    bool readRecord(Record& r)
    {
        m_in.release();
        const Pair head = m_in.take();
        if (head.code != 0)
            fail(head.line, QStringLiteral("ожидался код группы 0 (начало записи)"));
        r.type = head.value;
        r.line = head.line;
        r.pairs.clear();
        while (m_in.peek().code != 0)
            r.pairs.push_back(m_in.take());
        r.index();
        return true;
    }

    // The extended-data item starting at pair i (with the pairs of its other coordinates); false for
    // kinds not kept (binary chunks and the like). The item's text keeps its room from earlier use.
    bool readXItem(const Record& r, std::size_t& i, XItem& item) const
    {
        const Pair& p = r.pairs[i];
        item.code = p.code;
        item.text.clear();
        item.values[0] = item.values[1] = item.values[2] = 0;
        item.integer = 0;
        if ((p.code >= 1000 && p.code <= 1005 && p.code != 1004) || p.code == 1001)
            decode(p, item.text);
        else if (p.code >= 1010 && p.code <= 1013) {
            item.values[0] = toReal(p);
            for (int k = 1; k <= 2; ++k)
                if (i + 1 < r.pairs.size() && r.pairs[i + 1].code == p.code + 10 * k) {
                    ++i;
                    item.values[k] = toReal(r.pairs[i]);
                }
        } else if (p.code >= 1040 && p.code <= 1042)
            item.values[0] = toReal(p);
        else if (p.code == 1070 || p.code == 1071)
            item.integer = toInt(p);
        else
            return false;
        return true;
    }

    // Splits extended data into ours (returned, good until the next call) and the rest (kept on the
    // object). Every block reference has some: its items are read into slots used again and again.
    XItems takeOwnXData(const Record& r, NcDbObject* object)
    {
        std::size_t ownCount = 0, otherCount = 0;
        bool inOwn = false;
        for (std::size_t i = r.xdataStart; i < r.pairs.size(); ++i) {
            if (ownCount == m_ownXItems.size())
                m_ownXItems.emplace_back();
            XItem& item = m_ownXItems[ownCount];
            if (!readXItem(r, i, item))
                continue;
            if (item.code == 1001)
                inOwn = item.text == L"CADHOST_DYN";
            if (inOwn) {
                if (item.code != 1001)
                    ++ownCount;
                continue;
            }
            if (otherCount == m_otherXItems.size())
                m_otherXItems.emplace_back();
            NcDbObject::XDataItem& x = m_otherXItems[otherCount++];
            x.code = short(item.code);
            x.text = item.text;
            std::memcpy(x.values, item.values, sizeof x.values);
            x.integer = item.integer;
        }
        if (object && otherCount > 0)
            object->setXDataItems({m_otherXItems.begin(), m_otherXItems.begin() + std::ptrdiff_t(otherCount)});
        return {m_ownXItems.data(), ownCount};
    }

    double real(const Record& r, int code, double fallback = 0) const
    {
        const Pair* p = r.find(code);
        return p ? toReal(*p) : fallback;
    }
    long long integer(const Record& r, int code, long long fallback = 0) const
    {
        const Pair* p = r.find(code);
        return p ? toInt(*p) : fallback;
    }
    std::wstring str(const Record& r, int code, const std::wstring& fallback = {}) const
    {
        const Pair* p = r.find(code);
        return p ? text(*p) : fallback;
    }
    NcGePoint3d point(const Record& r, int code, const NcGePoint3d& fallback = NcGePoint3d::kOrigin) const
    {
        if (!r.find(code))
            return fallback;
        return {real(r, code), real(r, code + 10), real(r, code + 20)};
    }
    NcGeVector3d vector(const Record& r, int code, const NcGeVector3d& fallback) const
    {
        if (!r.find(code))
            return fallback;
        NcGeVector3d v(real(r, code), real(r, code + 10), real(r, code + 20));
        return v.isZeroLength() ? fallback : v;
    }

    // ------------------------------------------------------------ records kept as read

    static bool isHandleCode(int code)
    {
        return code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399)
            || code == 480 || code == 481 || code == 1005;
    }
    static bool isTextCode(int code)
    {
        return (code >= 0 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309)
            || (code >= 410 && code <= 419) || (code >= 430 && code <= 439) || (code >= 470 && code <= 479)
            || code == 999 || (code >= 1000 && code <= 1003);
    }

    // The record with its group codes and values; handle values are the file's until finish()
    // points them at the objects they name. A table record that is a dimension style has its handle
    // in group 105: its group 5 is, in R12 files, the name of its arrow block.
    NcDbForeignRecord foreignRecord(const Record& r, bool tableRecord = false) const
    {
        NcDbForeignRecord f;
        f.type = QString::fromUtf8(r.type.data(), int(r.type.size())).toStdWString();
        f.pairs.reserve(r.pairs.size());
        const bool dimensionStyle = tableRecord && r.type == "DIMSTYLE";
        for (const Pair& p : r.pairs)
            f.pairs.push_back(keptPair(p, !(dimensionStyle && p.code == 5)));
        return f;
    }

    NcDbForeignPair keptPair(const Pair& p, bool handleCode = true) const
    {
        NcDbForeignPair fp;
        fp.code = short(p.code);
        const std::string_view h = trimmed(p.value);
        std::uint64_t handle = 0;
        const auto parsed = std::from_chars(h.data(), h.data() + h.size(), handle, 16);
        if (handleCode && isHandleCode(p.code) && !h.empty() && parsed.ec == std::errc() && parsed.ptr == h.data() + h.size()) {
            fp.kind = NcDbForeignPair::Handle;
            fp.handle = std::int64_t(handle);
            fp.value = std::string(p.value);   // as written, for a handle that names nothing read
            if (p.code == 5 || p.code == 105)   // a record's own, which a new object must not take
                m_highestHandle = std::max(m_highestHandle, fp.handle);
        } else if (isTextCode(p.code)) {
            fp.kind = NcDbForeignPair::Text;
            fp.text = text(p);
        } else {
            fp.value = std::string(p.value);
        }
        return fp;
    }

    // The "{...}" groups of a record the host interprets (an entity's extension dictionary and
    // reactors): they point at objects kept as read, and are written back with the record.
    void keepGroups(const Record& r, NcDbObjectId id)
    {
        if (!r.find(102))   // no group opens
            return;
        std::vector<NcDbForeignPair> kept, group;
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            const Pair& p = r.pairs[i];
            const std::string_view v = trimmed(p.value);
            if (p.code == 102 && !v.empty() && v.front() == '{') {
                group.assign(1, keptPair(p));
            } else if (!group.empty()) {
                group.push_back(keptPair(p));
                if (p.code == 102) {   // "}": a group is kept whole or not at all
                    kept.insert(kept.end(), group.begin(), group.end());
                    group.clear();
                }
            }
        }
        keepPairs(id, std::move(kept));
    }
    // The groups of an interpreted record the host does not interpret, kept with its object in
    // order, each run after the marker of the subclass it stood under; the entity subclass's own
    // under "AcDbEntity" wherever they stood (an R12 file has no markers). The pairs from skipFrom
    // up to skipTo are the host's (a hatch's boundary paths), and from skipTo on `tail` says which
    // groups are the host's.
    void keepOthers(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles, std::size_t skipFrom = SIZE_MAX,
                    std::size_t skipTo = SIZE_MAX, const dxfgroups::Roles* tail = nullptr)
    {
        // Most records hold only groups the host interprets: those are looked through first.
        const std::size_t end = std::min(r.xdataStart, skipFrom);
        std::size_t first = 0;
        for (; first < end; ++first) {
            const Pair& p = r.pairs[first];
            const dxfgroups::Role role = roles.of(p.code);
            if (role != dxfgroups::Interpreted && role != dxfgroups::Marker
                && !(role == dxfgroups::Fixed && roles.isHostValue(p.code, p.value)))
                break;
        }
        if (first == r.xdataStart)
            return;
        std::vector<NcDbForeignPair> entityPart, rest;
        std::string_view marker, restMarker;
        bool inGroup = false, embedded = false, anyRest = false;
        const dxfgroups::Roles* now = &roles;
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            if (i == skipFrom) {
                i = skipTo - 1;
                now = tail ? tail : &roles;
                continue;
            }
            const Pair& p = r.pairs[i];
            dxfgroups::Role role = now->of(p.code);
            if (role == dxfgroups::Interpreted && !embedded)
                continue;
            if (role == dxfgroups::Marker) {
                marker = p.value;
                continue;
            }
            if (role == dxfgroups::Group || inGroup) {
                if (p.code == 102)
                    inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
                continue;
            }
            if (role == dxfgroups::Embedded)
                embedded = true;
            if (embedded)
                role = dxfgroups::Kept;
            if (role == dxfgroups::Fixed && now->isHostValue(p.code, p.value))
                continue;
            if (role == dxfgroups::EntityKept) {
                entityPart.push_back(keptPair(p));
                continue;
            }
            if (!anyRest || marker != restMarker) {
                NcDbForeignPair m;
                m.code = 100;
                m.kind = NcDbForeignPair::Text;
                m.text = QString::fromUtf8(marker.data(), int(marker.size())).toStdWString();
                rest.push_back(std::move(m));
                restMarker = marker;
                anyRest = true;
            }
            rest.push_back(keptPair(p));
        }
        if (entityPart.empty() && rest.empty())
            return;
        std::vector<NcDbForeignPair> kept;
        if (!entityPart.empty()) {
            NcDbForeignPair m;
            m.code = 100;
            m.kind = NcDbForeignPair::Text;
            m.text = L"AcDbEntity";
            kept.push_back(std::move(m));
            kept.insert(kept.end(), entityPart.begin(), entityPart.end());
        }
        kept.insert(kept.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        auto& all = m_db.foreignData().otherPairs[o->objectId().handle()];
        all.insert(all.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
        m_othersKept.push_back(o->objectId().handle());
    }

    void keepPairs(NcDbObjectId id, std::vector<NcDbForeignPair> pairs)
    {
        if (pairs.empty())
            return;
        m_db.foreignData().recordPairs[id.handle()] = std::move(pairs);
        m_pairsKept.push_back(id.handle());
    }

    // Record types that only make sense where the file's structure puts them: out of place, they
    // are passed over.
    static bool isStructural(std::string_view type)
    {
        static const char* const names[] = {"", "EOF", "SECTION", "ENDSEC", "TABLE", "ENDTAB", "BLOCK", "ENDBLK",
                                            "VERTEX", "SEQEND", "ATTRIB", "CLASS"};
        return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return type == n; });
    }

    // An entity the drawing does not interpret joins its block as read.
    void foreignEntity(Record& r, NcDbBlockTableRecord* owner)
    {
        auto* f = make<NcDbForeignEntity>(std::vector<NcDbForeignRecord>{foreignRecord(r)});
        append(r, f, owner);
        m_foreign.push_back(f);
    }

    void classes()
    {
        Record r;
        readRecord(r);
        while (r.type != "ENDSEC") {
            if (r.type == "EOF" || r.type == "SECTION")
                fail(r.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
            if (r.type == "CLASS")
                m_classes.push_back(foreignRecord(r));
            readRecord(r);
        }
    }

    // ------------------------------------------------------------ tables

    void createTables()
    {
        m_db.createEmptyTables();
    }

    template <class T>
    T* table(NcDbObjectId id) const
    {
        return T::cast(ncdbregistry::find(id.handle()));
    }

    // Adds a record to a table; a duplicate name is damage.
    NcDbObjectId addRecord(NcDbObjectId tableId, NcDbSymbolTableRecord* record, const std::wstring& name, int line)
    {
        if (record->setNameAsRead(name) != Nc::eOk) {
            discard(record);
            fail(line, QStringLiteral("недопустимое имя «%1»").arg(QString::fromStdWString(name)));
        }
        auto* t = table<NcDbSymbolTable>(tableId);
        NcDbObject::Internal::setWriteOpen(t, true);
        NcDbObjectId id;
        const Nc::ErrorStatus es = t->add(id, record);
        NcDbObject::Internal::resetOpens(t);
        if (es != Nc::eOk) {
            discard(record);
            fail(line, QStringLiteral("имя «%1» повторяется").arg(QString::fromStdWString(name)));
        }
        adopted(record);
        NcDbObject::Internal::resetOpens(record);
        return id;
    }

    // The object keeps the handle it has in the file, and others' references to that handle lead to it.
    void rememberHandle(const Record& r, NcDbObject* o)
    {
        if (const Pair* h = r.find(5))
            noteHandle(toHandle(*h), o);
    }
    // The handle of a record the host writes anew, under its key (see recordHandles).
    void keepRecordHandle(const Record& r, std::string key)
    {
        if (const Pair* h = r.find(5)) {
            const std::int64_t handle = toHandle(*h);
            m_highestHandle = std::max(m_highestHandle, handle);
            m_db.foreignData().recordHandles[std::move(key)] = handle;
        }
    }
    void noteHandle(std::int64_t handle, NcDbObject* o)
    {
        if (handle == 0)
            return;
        m_handles.emplace_back(handle, o);
        m_handlesSorted = false;
        NcDbObject::Internal::setFileHandle(o, handle);
        m_highestHandle = std::max(m_highestHandle, handle);
    }

    void tables()
    {
        Record r;
        while (true) {
            readRecord(r);
            if (r.type == "ENDSEC")
                return;
            if (r.type != "TABLE")
                fail(r.line, QStringLiteral("ожидалось «0 TABLE» (начало таблицы)"));
            const std::string name = QString::fromStdWString(str(r, 2)).toUpper().toStdString();
            // The tables the drawing has keep their handles; the others' are kept for the writer.
            const std::pair<const char*, NcDbObjectId> own[] = {{"VPORT", m_db.viewportTableId()}, {"LTYPE", m_db.linetypeTableId()},
                                                                {"LAYER", m_db.layerTableId()}, {"UCS", m_db.UCSTableId()},
                                                                {"BLOCK_RECORD", m_db.blockTableId()}};
            const auto* table = std::find_if(std::begin(own), std::end(own), [&](const auto& t) { return name == t.first; });
            m_tableHandle = r.find(5) ? toHandle(*r.find(5)) : 0;
            if (table != std::end(own)) {
                rememberHandle(r, ncdbregistry::find(table->second.handle()));
                keepGroups(r, table->second);   // its extension dictionary (the layers' states)
            } else
                keepRecordHandle(r, "TABLE " + name);
            while (true) {
                readRecord(r);
                if (r.type == "ENDTAB")
                    break;
                if (r.type == "ENDSEC" || r.type == "TABLE")
                    fail(r.line, QStringLiteral("ожидалось «0 ENDTAB» (конец таблицы)"));
                tableRecord(r);
            }
        }
    }

    void tableRecord(const Record& r)
    {
        const std::wstring name = str(r, 2);
        if (r.type == "LAYER") {
            auto* layer = make<NcDbLayerTableRecord>();
            const long long flags = integer(r, 70);
            long long color = integer(r, 62, 7);
            layer->setIsOff(color < 0);
            color = std::llabs(color);
            layer->setColorIndex(color >= 1 && color <= 255 ? int(color) : 7);
            if (const Pair* tc = r.find(420)) {
                const long long rgb = toInt(*tc);
                NcCmColor c;
                c.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
                layer->setColor(c);
            }
            layer->setIsFrozen(flags & 1);
            layer->setIsLocked(flags & 4);
            for (const XItem& x : takeOwnXData(r, layer))
                if (x.text == L"HIDDEN")
                    layer->setIsHidden(true);
            m_layerLinetypes.emplace_back(layer, str(r, 6, L"Continuous"));
            const NcDbObjectId id = addRecord(m_db.layerTableId(), layer, name, r.line);
            rememberHandle(r, layer);
            if (r.find(420))
                keepColorIndex(r, layer, L"AcDbLayerTableRecord");
            if (const Pair* lt = r.find(6))   // the name of its line type as written
                keepAside(layer, L"AcDbLayerTableRecord", {lt});
            if (const Pair* c = r.find(62); c && !r.find(420) && (std::llabs(toInt(*c)) < 1 || std::llabs(toInt(*c)) > 255))
                keepAside(layer, L"AcDbLayerTableRecord", {c});   // a colour of no palette entry
            keepOwner(r, layer);
            // Its printing, line weight, plot style, material and the rest, as read.
            keepGroups(r, id);
            keepOthers(r, layer, dxfgroups::layer());
        } else if (r.type == "LTYPE") {
            auto* lt = make<NcDbLinetypeTableRecord>();
            lt->setComments(str(r, 3).c_str());
            takeOwnXData(r, lt);
            const NcDbObjectId id = addRecord(m_db.linetypeTableId(), lt, name, r.line);
            rememberHandle(r, lt);
            keepOwner(r, lt);
            // Its pattern (dashes, and the shapes or texts in them), as read.
            keepGroups(r, id);
            keepOthers(r, lt, dxfgroups::linetype());
        } else if (r.type == "UCS") {
            auto* ucs = make<NcDbUCSTableRecord>();
            ucs->setOrigin(point(r, 10));
            ucs->setXAxis(vector(r, 11, NcGeVector3d::kXAxis));
            ucs->setYAxis(vector(r, 12, NcGeVector3d::kYAxis));
            takeOwnXData(r, ucs);
            keepGroups(r, addRecord(m_db.UCSTableId(), ucs, name, r.line));
            rememberHandle(r, ucs);
            keepOthers(r, ucs, dxfgroups::ucs());
        } else if (r.type == "VPORT") {
            auto* t = table<NcDbViewportTable>(m_db.viewportTableId());
            if (t->has(name.c_str()))
                return;   // several "*ACTIVE" entries describe tiled views: the first one is kept
            auto* vp = make<NcDbViewportTableRecord>();
            vp->setCenterPoint(NcGePoint2d(real(r, 12), real(r, 22)));
            vp->setHeight(real(r, 40, 100));
            vp->setWidth(real(r, 41, 1) * vp->height());
            vp->setViewDirection(vector(r, 16, NcGeVector3d::kZAxis));
            vp->setTarget(point(r, 17));
            vp->setUcs(point(r, 110), vector(r, 111, NcGeVector3d::kXAxis), vector(r, 112, NcGeVector3d::kYAxis));
            takeOwnXData(r, vp);
            const NcDbObjectId id = addRecord(m_db.viewportTableId(), vp, name, r.line);
            if (const Pair* ucs = r.find(345))
                m_viewportUcs.emplace_back(vp, toHandle(*ucs));
            rememberHandle(r, vp);
            keepOwner(r, vp);
            keepGroups(r, id);
            keepOthers(r, vp, dxfgroups::viewportRecord());
        } else if (r.type == "BLOCK_RECORD") {
            auto* btr = make<NcDbBlockTableRecord>();
            const XItems own = takeOwnXData(r, btr);
            const NcDbObjectId id = addRecord(m_db.blockTableId(), btr, name, r.line);
            rememberHandle(r, btr);
            dynamicDefinition(own, btr, r.line);
            // Its layout, units, preview and the rest, as read.
            keepGroups(r, id);
            keepOthers(r, btr, dxfgroups::blockRecord());
        } else if (r.type == "STYLE" || r.type == "DIMSTYLE" || r.type == "VIEW") {
            // Kept as read: dimension styles, table and leader styles point at text styles by handle.
            const Pair* own = r.find(r.type == "DIMSTYLE" ? 105 : 5);
            m_db.foreignData().tableRecords.push_back(keepObject(foreignRecord(r, true), own ? toHandle(*own) : 0));
        } else if (r.type == "APPID") {
            m_db.foreignData().applications.push_back(foreignRecord(r));
        }
    }

    NcDbEvalVariant dynValue(const XItems& items, std::size_t& i, int line) const
    {
        if (i >= items.size())
            fail(line, QStringLiteral("данные динамического блока оборваны"));
        const XItem& x = items[i++];
        switch (x.code) {
        case 1000: return NcDbEvalVariant(x.text.c_str());
        case 1040: return NcDbEvalVariant(x.values[0]);
        case 1070: return NcDbEvalVariant(short(x.integer));
        case 1071: return NcDbEvalVariant(std::int32_t(x.integer));
        default: fail(line, QStringLiteral("неверное значение свойства динамического блока"));
        }
    }

    const XItem& item(const XItems& items, std::size_t& i, int code, int line) const
    {
        if (i >= items.size() || items[i].code != code)
            fail(line, QStringLiteral("неверные данные динамического блока"));
        return items[i++];
    }

    void dynamicDefinition(const XItems& items, NcDbBlockTableRecord* btr, int line)
    {
        std::size_t i = 0;
        while (i < items.size()) {
            const std::wstring key = item(items, i, 1000, line).text;
            if (key == L"INSTANCE") {
                m_instances.emplace_back(btr, item(items, i, 1000, line).text);
            } else if (key == L"DEFINITION") {
                while (i < items.size() && items[i].code == 1002 && items[i].text == L"{") {
                    ++i;
                    NcDbDynBlockPropertyDefinition def;
                    def.name = item(items, i, 1000, line).text;
                    def.type = short(item(items, i, 1070, line).integer);
                    def.readOnly = item(items, i, 1070, line).integer != 0;
                    def.description = item(items, i, 1000, line).text;
                    def.defaultValue = dynValue(items, i, line);
                    const long long count = item(items, i, 1071, line).integer;
                    if (count < 0 || count > (long long)(items.size() - i))
                        fail(line, QStringLiteral("неверные данные динамического блока"));
                    for (long long k = 0; k < count; ++k)
                        def.allowedValues.push_back(dynValue(items, i, line));
                    const XItem& close = item(items, i, 1002, line);
                    if (close.text != L"}")
                        fail(line, QStringLiteral("неверные данные динамического блока"));
                    if (btr->addDynamicProperty(def) != Nc::eOk)
                        fail(line, QStringLiteral("недопустимое свойство динамического блока «%1»").arg(QString::fromStdWString(def.name)));
                }
            } else {
                fail(line, QStringLiteral("неверные данные динамического блока"));
            }
        }
    }

    // ------------------------------------------------------------ header

    void header()
    {
        // The variables first: their texts are decoded once the version and the code page are known.
        std::vector<std::pair<std::string_view, std::vector<Pair>>> variables;
        while (true) {
            const Pair p = m_in.take();
            // Some libraries (dxflib) write more variables after the header's end, then end it again.
            if (is(p, 0, "ENDSEC") && !(!m_in.atEnd() && m_in.peek().code == 9))
                break;
            if (is(p, 0, "ENDSEC"))
                continue;
            if (p.code != 9)
                fail(p.line, QStringLiteral("ожидалась переменная заголовка (код группы 9)"));
            variables.emplace_back(trimmed(p.value), std::vector<Pair>());
            while (m_in.peek().code != 9 && m_in.peek().code != 0)
                variables.back().second.push_back(m_in.take());
        }
        auto firstOf = [](const std::vector<Pair>& values, int code) -> const Pair* {
            for (const Pair& v : values)
                if (v.code == code)
                    return &v;
            return nullptr;
        };
        std::string_view codePage;
        std::string texts;   // the header's own texts, which tell the code page too
        for (const auto& [name, values] : variables) {
            if (name == "$ACADVER" && firstOf(values, 1))
                m_version = std::string(trimmed(firstOf(values, 1)->value));
            else if (name == "$DWGCODEPAGE" && firstOf(values, 3))
                codePage = trimmed(firstOf(values, 3)->value);
            for (const Pair& v : values)
                if (isTextCode(v.code))
                    texts.append(v.value).append("\n");
        }
        if (!m_codecSettled)
            settleCodec(codePage, texts);

        std::wstring pendingTag;
        for (const auto& [name, values] : variables) {
            auto first = [&, &values = values](int code) { return firstOf(values, code); };
            auto pointOf = [&]() {
                const Pair *x = first(10), *y = first(20), *z = first(30);
                return NcGePoint3d(x ? toReal(*x) : 0, y ? toReal(*y) : 0, z ? toReal(*z) : 0);
            };
            static const std::set<std::string_view> interpreted = {
                "$ACADVER", "$CLAYER", "$TILEMODE", "$CVPORT", "$UCSORG", "$UCSXDIR", "$UCSYDIR",
                "$CADHOST_CURRENTVIEWPORT", "$CUSTOMPROPERTYTAG", "$CUSTOMPROPERTY", "$CADHOST_TITLE",
                "$CADHOST_SUBJECT", "$CADHOST_AUTHOR", "$CADHOST_KEYWORDS", "$CADHOST_COMMENTS",
                // worked out anew on save
                "$EXTMIN", "$EXTMAX", "$HANDSEED"};
            NcDbForeignRecord kept;
            kept.type = QString::fromUtf8(name.data(), int(name.size())).toStdWString();
            if (!interpreted.count(name)) {
                for (const Pair& v : values)
                    kept.pairs.push_back(keptPair(v));
                m_db.foreignData().headerVariables.push_back(std::move(kept));
                continue;
            }
            // Its place, where the writer puts the drawing's value (see headerVariables).
            m_db.foreignData().headerVariables.push_back(std::move(kept));
            if (name == "$CLAYER" && first(8)) {
                m_clayer = text(*first(8));
            } else if (name == "$TILEMODE" && first(70)) {
                m_db.setTilemode(toInt(*first(70)) == 0 ? 0 : 1);
            } else if (name == "$CVPORT" && first(70)) {
                m_db.setCvport(int(toInt(*first(70))));
            } else if (name == "$UCSORG") {
                m_ucsOrigin = pointOf();
            } else if (name == "$UCSXDIR") {
                m_ucsX = pointOf().asVector();
            } else if (name == "$UCSYDIR") {
                m_ucsY = pointOf().asVector();
            } else if (name == "$HANDSEED" && first(5)) {
                m_handleSeed = toHandle(*first(5));
            } else if (name == "$CADHOST_CURRENTVIEWPORT" && first(5)) {
                m_currentViewport = toHandle(*first(5));
            } else if (name == "$CUSTOMPROPERTYTAG" && first(1)) {
                pendingTag = text(*first(1));
            } else if (name == "$CUSTOMPROPERTY" && first(1)) {
                if (!pendingTag.empty())
                    m_db.summaryInfo().addCustomSummaryInfo(pendingTag.c_str(), text(*first(1)).c_str());
                pendingTag.clear();
            } else if (first(1) && name != "$ACADVER") {
                auto& info = m_db.summaryInfo();
                const std::wstring v = text(*first(1));
                if (name == "$CADHOST_TITLE") info.setTitle(v.c_str());
                else if (name == "$CADHOST_SUBJECT") info.setSubject(v.c_str());
                else if (name == "$CADHOST_AUTHOR") info.setAuthor(v.c_str());
                else if (name == "$CADHOST_KEYWORDS") info.setKeywords(v.c_str());
                else if (name == "$CADHOST_COMMENTS") info.setComments(v.c_str());
            }
        }
    }

    // The code page of the texts: UTF-8 from DXF 2007 on; before, the one the header names, else
    // the likely one of the texts of the header and of what follows it (as much as is at hand).
    void settleCodec(std::string_view codePage, const std::string& headerTexts)
    {
        m_codecSettled = true;
        if (m_version >= "AC1021") {
            setCodec(nullptr);
            return;
        }
        QByteArray name;
        if (!codePage.empty()) {
            name = dxfcodepage::codecOf(codePage);
        } else {
            const std::string_view ahead = m_in.ahead(kCodePageSample);
            std::string sample = headerTexts;
            sample.append(ahead.data(), ahead.size());
            name = dxfcodepage::likelyCodec(sample);
        }
        QTextCodec* codec = name == "UTF-8" ? nullptr : QTextCodec::codecForName(name);
        setCodec(codec);
        if (codec)
            m_db.foreignData().recordHandles[dxfkeys::textCodecPrefix() + name.toStdString()] = 0;
    }
    static constexpr std::size_t kCodePageSample = 4u << 20;

    // Names already decoded are decoded anew after a change of code page.
    void setCodec(QTextCodec* codec)
    {
        m_codec = codec;
        m_layerIds.clear();
        m_lastInserted = nullptr;
    }

    // A section the host does not know (the bodies of 3D solids, "ACDSDATA"; a preview image): kept
    // as read, its handles those of the file as the objects keep theirs.
    void otherSection(std::string_view name)
    {
        NcDbForeignRecord section;
        section.type = QString::fromUtf8(name.data(), int(name.size())).toStdWString();
        while (true) {
            const Pair p = m_in.take();
            if (is(p, 0, "ENDSEC"))
                break;
            if (is(p, 0, "SECTION") || is(p, 0, "EOF"))
                fail(p.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
            NcDbForeignPair kept;
            kept.code = short(p.code);
            kept.value = std::string(p.value);
            section.pairs.push_back(std::move(kept));
        }
        m_db.foreignData().sections.push_back(std::move(section));
    }

    // ------------------------------------------------------------ blocks and entities

    NcDbBlockTableRecord* blockNamed(const std::wstring& name)
    {
        NcDbObjectId id;
        if (table<NcDbBlockTable>(m_db.blockTableId())->getAt(name.c_str(), id) != Nc::eOk)
            return nullptr;
        return NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
    }

    void blocks()
    {
        Record r;
        readRecord(r);
        while (true) {
            if (r.type == "ENDSEC")
                return;
            if (r.type != "BLOCK")
                fail(r.line, QStringLiteral("ожидалось «0 BLOCK» (начало блока)"));
            std::wstring name = str(r, 2);
            // R12 names the spaces' blocks "$MODEL_SPACE" and "$PAPER_SPACE".
            for (const auto& [r12, space] : {std::pair{L"$MODEL_SPACE", NCDB_MODEL_SPACE}, {L"$PAPER_SPACE", NCDB_PAPER_SPACE}})
                if (QString::fromStdWString(name).compare(QString::fromWCharArray(r12), Qt::CaseInsensitive) == 0)
                    name = space;
            NcDbBlockTableRecord* btr = blockNamed(name);
            if (!btr) {
                btr = make<NcDbBlockTableRecord>();
                addRecord(m_db.blockTableId(), btr, name, r.line);
            }
            if (m_blocksSeen.count(btr))
                fail(r.line, QStringLiteral("блок «%1» определен дважды").arg(QString::fromStdWString(name)));
            m_blocksSeen[btr] = true;
            const std::string key = std::to_string(btr->objectId().handle());
            keepRecordHandle(r, "BLOCK " + key);
            btr->setOrigin(point(r, 10));
            btr->setComments(str(r, 4).c_str());
            // An external reference's flags and path, as read.
            keepOthers(r, btr, dxfgroups::block());
            readRecord(r);
            while (r.type != "ENDBLK") {
                if (r.type == "ENDSEC" || r.type == "BLOCK")
                    fail(r.line, QStringLiteral("ожидалось «0 ENDBLK» (конец блока)"));
                entity(r, btr);
            }
            keepRecordHandle(r, "ENDBLK " + key);
            readRecord(r);
        }
    }

    void entities()
    {
        Record r;
        readRecord(r);
        NcDbBlockTableRecord* model = blockNamed(NCDB_MODEL_SPACE);
        NcDbBlockTableRecord* paper = blockNamed(NCDB_PAPER_SPACE);
        if (!model)
            model = ensureBlock(NCDB_MODEL_SPACE);
        if (!paper)
            paper = ensureBlock(NCDB_PAPER_SPACE);
        while (r.type != "ENDSEC")
            entity(r, integer(r, 67) == 1 ? paper : model);
    }

    NcDbBlockTableRecord* ensureBlock(const wchar_t* name)
    {
        auto* btr = make<NcDbBlockTableRecord>();
        addRecord(m_db.blockTableId(), btr, name, 0);
        return btr;
    }

    // Reads one entity (and, for an insert, its attributes); leaves the next record in r.
    void entity(Record& r, NcDbBlockTableRecord* owner)
    {
        NcDbEntity* ent = nullptr;
        const dxfgroups::Roles* roles = nullptr;
        const std::string_view type = r.type;
        if (type == "LINE") {
            auto* line = make<NcDbLine>(point(r, 10), point(r, 11));
            line->setThickness(real(r, 39));
            line->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
            ent = line;
            roles = &dxfgroups::line();
        } else if (type == "CIRCLE" || type == "ARC") {
            const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
            const NcGePoint3d c = ocsToWorld(n, point(r, 10));
            const double radius = real(r, 40);
            // One of no radius (other programs write them) is kept as read.
            if (radius > 0 && type == "CIRCLE") {
                ent = make<NcDbCircle>(c, n, radius);
                roles = &dxfgroups::circle();
            } else if (radius > 0) {
                auto* arc = make<NcDbArc>(c, radius, real(r, 50) * kDegToRad, real(r, 51) * kDegToRad);
                arc->setNormal(n);
                ent = arc;
                roles = &dxfgroups::arc();
            }
        } else if (type == "POINT") {
            ent = make<NcDbPoint>(point(r, 10));
            roles = &dxfgroups::point();
        } else if (type == "LWPOLYLINE") {
            ent = polyline(r);
            roles = &dxfgroups::lwPolyline();
        } else if (type == "TEXT") {
            auto* t = make<NcDbText>();
            textBody(r, t);
            t->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 73), 0, 3)));
            ent = t;
            roles = &dxfgroups::text();
        } else if (type == "MTEXT") {
            auto* m = make<NcDbMText>();
            mtextBody(r, m);
            mtextExtras(takeOwnXData(r, m), m, nullptr, r.line);
            ent = m;
            roles = &dxfgroups::mtext();
        } else if (type == "ATTDEF") {
            // The tag as it was saved: the constructor takes tags that setTag would refuse.
            auto* d = make<NcDbAttributeDefinition>(NcGePoint3d::kOrigin, L"", str(r, 2).c_str(), str(r, 3).c_str());
            textBody(r, d);
            d->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 74), 0, 3)));
            const long long flags = integer(r, 70);
            d->setInvisible(flags & 1);
            d->setConstant(flags & 2);
            d->setVerifiable(flags & 4);
            d->setPreset(flags & 8);
            d->setFieldLength(int(integer(r, 73)));
            ent = d;
            roles = &dxfgroups::attributeDefinition();
        } else if (type == "INSERT") {
            insert(r, owner);
            return;
        } else if (type == "POLYLINE") {
            polyline2d(r, owner);
            return;
        } else if (type == "VIEWPORT") {
            ent = viewport(r);
            roles = &dxfgroups::viewport();
        } else if (type == "HATCH") {
            ent = hatch(r);
        } else if (type == "ACAD_TABLE") {
            ent = table(r);
        }
        if (!ent) {
            if (!isStructural(type))
                foreignEntity(r, owner);   // kept as read
        } else {
            append(r, ent, owner);
            if (roles)
                keepOthers(r, ent, *roles);
            else if (NcDbHatch::cast(ent))
                keepOthers(r, ent, dxfgroups::hatch(), m_hatchPaths.first, m_hatchPaths.second, &dxfgroups::hatchTail());
        }
        readRecord(r);
    }

    static NcGePoint3d ocsToWorld(const NcGeVector3d& n, const NcGePoint3d& p)
    {
        return n.isEqualTo(NcGeVector3d::kZAxis) ? p : NcGeMatrix3d::planeToWorld(n) * p;
    }

    // Layer, colour, line type and visibility; then the entity joins its block.
    void commonProperties(const Record& r, NcDbEntity* ent)
    {
        // A drawing's entities use a few layers (a block on its own, its attributes on "0"): each
        // name, as written, is decoded and looked up once.
        const Pair* layerPair = r.find(8);
        const std::string_view layerBytes = layerPair ? layerPair->value : std::string_view("0");
        auto known = m_layerIds.find(layerBytes);
        if (known == m_layerIds.end()) {
            std::wstring layer = layerPair ? text(*layerPair) : std::wstring(L"0");
            if (layer.empty())
                layer = L"0";
            ensureLayer(layer);
            NcDbObjectId id;
            table<NcDbLayerTable>(m_db.layerTableId())->getAt(layer.c_str(), id);
            known = m_layerIds.emplace(std::string(layerBytes), id).first;
        }
        ent->setLayer(known->second, false, true);
        if (const Pair* c = r.find(62)) {
            const long long index = toInt(*c);
            if (index >= 0 && index <= 256)
                ent->setColorIndex(int(index), false);
            if (index == 256 && !r.find(420))   // "by layer" written out
                keepAside(ent, L"AcDbEntity", {c});
        }
        if (const Pair* tc = r.find(420)) {
            const long long rgb = toInt(*tc);
            NcCmColor c;
            c.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
            ent->setColor(c, false);
            keepColorIndex(r, ent, L"AcDbEntity");
        }
        // A name the tables lack, one written in another case or an explicit "BYLAYER" is kept
        // as written.
        if (const Pair* lt = r.find(6)) {
            const std::wstring name = text(*lt);
            if (ent->setLinetype(name.c_str(), false) != Nc::eOk || ent->linetype() != name || ent->linetype() == L"ByLayer")
                keepAside(ent, L"AcDbEntity", {lt});
        }
        if (integer(r, 60) == 1)
            ent->setVisibility(false);
        if (!ent->hasColor())
            ent->setColorIndex(256, false);
    }

    // The palette index read with a true colour, which programs that read only the index draw, and
    // that colour: the writer gives the index back while the colour is the one read.
    void keepColorIndex(const Record& r, const NcDbObject* o, const wchar_t* marker)
    {
        if (const Pair* index = r.find(62))
            keepAside(o, marker, {index, r.find(420)});
    }

    // Groups of an interpreted record kept with its other groups (see keepOthers), under the marker.
    void keepAside(const NcDbObject* o, const wchar_t* marker, std::initializer_list<const Pair*> pairs)
    {
        NcDbForeignPair m;
        m.code = 100;
        m.kind = NcDbForeignPair::Text;
        m.text = marker;
        auto& kept = m_db.foreignData().otherPairs[o->objectId().handle()];
        kept.push_back(std::move(m));
        for (const Pair* p : pairs)
            kept.push_back(keptPair(*p));
        m_othersKept.push_back(o->objectId().handle());
    }

    // A table record's owner as read, when that is not its table (some programs name another).
    void keepOwner(const Record& r, const NcDbObject* o)
    {
        bool inGroup = false;
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            const Pair& p = r.pairs[i];
            if (p.code == 102)
                inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
            else if (p.code == 330 && !inGroup) {
                if (toHandle(p) != m_tableHandle)
                    keepAside(o, L"AcDbSymbolTableRecord", {&p});
                return;
            }
        }
    }

    // Names are checked against this drawing, so the entity joins it first.
    void append(const Record& r, NcDbEntity* ent, NcDbBlockTableRecord* owner)
    {
        const NcDbObjectId id = m_db.addObject(ent, owner->objectId());
        adopted(ent);
        owner->mutableEntityIds().push_back(id);
        rememberHandle(r, ent);
        commonProperties(r, ent);
        if (!NcDbMText::cast(ent) && !NcDbAttribute::cast(ent) && !NcDbForeignEntity::cast(ent))
            takeOwnXData(r, ent);
        if (!NcDbForeignEntity::cast(ent))
            keepGroups(r, id);
    }

    void ensureLayer(const std::wstring& name)
    {
        auto* layers = table<NcDbLayerTable>(m_db.layerTableId());
        if (layers->has(name.c_str()))
            return;
        auto* layer = make<NcDbLayerTableRecord>();
        addRecord(m_db.layerTableId(), layer, name, 0);
    }

    NcDbPolyline* polyline(const Record& r)
    {
        auto* pl = make<NcDbPolyline>();
        pl->setClosed(integer(r, 70) & 1);
        pl->setElevation(real(r, 38));
        pl->setThickness(real(r, 39));
        pl->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
        const double constantWidth = real(r, 43);
        if (constantWidth > 0)
            pl->setConstantWidth(constantWidth);
        int index = -1;
        double x = 0;
        bool haveX = false;
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            const Pair& p = r.pairs[i];
            if (p.code == 10) {
                x = toReal(p);
                haveX = true;
            } else if (p.code == 20 && haveX) {
                pl->addVertexAt(pl->numVerts(), NcGePoint2d(x, toReal(p)));
                index = int(pl->numVerts()) - 1;
                haveX = false;
            } else if (index >= 0 && (p.code == 40 || p.code == 41)) {
                double s = 0, e = 0;
                pl->getWidthsAt(unsigned(index), s, e);
                const double w = std::fabs(toReal(p));
                pl->setWidthsAt(unsigned(index), p.code == 40 ? w : s, p.code == 41 ? w : e);
            } else if (index >= 0 && p.code == 42) {
                pl->setBulgeAt(unsigned(index), toReal(p));
            }
        }
        return pl;
    }

    // A heavy polyline and its vertices up to SEQEND; 3D polylines and meshes are kept as read.
    void polyline2d(Record& r, NcDbBlockTableRecord* owner)
    {
        // Curve- and spline-fit polylines (their frame and fit vertices), 3D polylines and meshes
        // are kept as read.
        const long long flags = integer(r, 70);
        const bool kept = (flags & (2 | 4 | 8 | 16 | 64)) == 0;
        NcDb2dPolyline* pl = nullptr;
        NcDbForeignEntity* foreign = nullptr;
        if (kept) {
            pl = make<NcDb2dPolyline>();
            pl->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
            pl->setElevation(real(r, 30));
            if (flags & 1)
                pl->makeClosed();
            append(r, pl, owner);
            keepOthers(r, pl, dxfgroups::polyline());
        } else {
            foreignEntity(r, owner);
            foreign = static_cast<NcDbForeignEntity*>(m_foreign.back());
        }
        readRecord(r);
        std::vector<std::int64_t> handles;
        while (r.type == "VERTEX") {
            if (pl && (integer(r, 70) & 16) == 0) {
                const NcGePoint3d local(real(r, 10), real(r, 20), pl->elevation());
                pl->appendVertex(ocsToWorld(pl->normal(), local), real(r, 42));
                handles.push_back(ownHandle(r));
            }
            if (foreign)
                foreign->mutableRecords().push_back(foreignRecord(r));
            readRecord(r);
        }
        if (r.type != "SEQEND")
            fail(r.line, QStringLiteral("после вершин ожидалось «0 SEQEND»"));
        if (foreign)
            foreign->mutableRecords().push_back(foreignRecord(r));
        if (pl)
            keepSequenceHandles(pl, handles, r);
        readRecord(r);
    }

    // A record's own handle, 0 for none; no new object may take it.
    std::int64_t ownHandle(const Record& r)
    {
        const Pair* h = r.find(5);
        const std::int64_t handle = h ? toHandle(*h) : 0;
        m_highestHandle = std::max(m_highestHandle, handle);
        return handle;
    }
    // The handles of the records after an entity (its vertices), with that of their end (r).
    void keepSequenceHandles(const NcDbEntity* ent, const std::vector<std::int64_t>& vertices, const Record& end)
    {
        auto& kept = m_db.foreignData().recordHandles;
        const std::int64_t id = ent->objectId().handle();
        for (std::size_t k = 0; k < vertices.size(); ++k)
            if (vertices[k])
                kept[dxfkeys::vertex(id, k)] = vertices[k];
        if (const std::int64_t handle = ownHandle(end))
            kept[dxfkeys::sequenceEnd(id)] = handle;
    }

    void textBody(const Record& r, NcDbText* t)
    {
        const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
        t->setNormal(n);
        t->setPosition(ocsToWorld(n, point(r, 10)));
        t->setAlignmentPoint(r.find(11) ? ocsToWorld(n, point(r, 11)) : t->position());
        const double h = real(r, 40, 2.5);
        t->setHeight(h > 0 ? h : 2.5);
        t->NcDbText::setTextString(scratch(r, 1));
        t->setRotation(real(r, 50) * kDegToRad);
        const double wf = real(r, 41, 1);
        t->setWidthFactor(wf > 0 ? wf : 1);
        t->setOblique(real(r, 51) * kDegToRad);
        t->setTextStyleName(scratch(r, 7, L"Standard"));
        t->setHorizontalMode(NcDb::TextHorzMode(std::clamp<long long>(integer(r, 72), 0, 5)));
    }

    void mtextBody(const Record& r, NcDbMText* m)
    {
        m->setLocation(point(r, 10));
        const double h = real(r, 40, 2.5);
        m->setTextHeight(h > 0 ? h : 2.5);
        m->setWidth(real(r, 41));
        m->setAttachment(NcDbMText::AttachmentPoint(std::clamp<long long>(integer(r, 71, 1), 1, 9)));
        // The chunks are one text: an escape may go on from one chunk to the next.
        std::string bytes;
        for (std::size_t i = 0; i < r.xdataStart; ++i)
            if (r.pairs[i].code == 3)
                bytes.append(r.pairs[i].value);
        if (const Pair* last = r.find(1))
            bytes.append(last->value);
        QString q = QString::fromStdWString(text(Pair{1, bytes, r.line}));
        q.replace(QLatin1String("\\P"), QLatin1String("\n"));
        m->setContents(q.toStdWString().c_str());
        m->setTextStyleName(scratch(r, 7, L"Standard"));
        m->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
        m->setRotation(real(r, 50));
        const long long fill = integer(r, 90);
        m->setBackgroundFill(fill & 1);
        m->setUseBackgroundColor(fill & 2);
        const double scale = real(r, 45, 1.5);
        if (scale >= 1 && scale <= 5)
            m->setBackgroundScaleFactor(scale);
    }

    void mtextExtras(const XItems& own, NcDbMText* m, NcDbAttribute* attribute, int line)
    {
        std::size_t i = 0;
        while (i < own.size()) {
            const std::wstring key = item(own, i, 1000, line).text;
            if (key != L"MTEXT" && key != L"MTEXTATTRIBUTE")
                fail(line, QStringLiteral("неверные данные многострочного текста"));
            // An attribute's multi-line text is a copy that lives for this item only.
            std::unique_ptr<NcDbMText> made;
            NcDbMText* target = m;
            if (key == L"MTEXTATTRIBUTE") {
                if (!attribute)
                    fail(line, QStringLiteral("неверные данные многострочного текста"));
                attribute->convertIntoMTextAttribute(true);
                made.reset(attribute->getMTextAttribute());
                target = made.get();
            } else if (!m) {
                fail(line, QStringLiteral("неверные данные многострочного текста"));
            }
            const long long attachment = item(own, i, 1070, line).integer;
            if (attachment >= 1 && attachment <= 24)
                target->setAttachment(NcDbMText::AttachmentPoint(attachment));
            if (key == L"MTEXTATTRIBUTE") {
                target->setWidth(item(own, i, 1040, line).values[0]);
                const double h = item(own, i, 1041, line).values[0];
                if (h > 0)
                    target->setTextHeight(h);
                target->setRotation(item(own, i, 1042, line).values[0]);
                const XItem& loc = item(own, i, 1010, line);
                target->setLocation(NcGePoint3d(loc.values[0], loc.values[1], loc.values[2]));
            }
            target->setBackgroundFill(item(own, i, 1070, line).integer != 0);
            const double scale = item(own, i, 1040, line).values[0];
            if (scale >= 1 && scale <= 5)
                target->setBackgroundScaleFactor(scale);
            target->setUseBackgroundColor(item(own, i, 1070, line).integer != 0);
            if (attribute)
                attribute->setMTextAttribute(target);
        }
    }

    NcDbViewport* viewport(const Record& r)
    {
        auto* vp = make<NcDbViewport>();
        vp->setCenterPoint(point(r, 10));
        vp->setWidth(real(r, 40));
        vp->setHeight(real(r, 41));
        vp->setViewCenter(NcGePoint2d(real(r, 12), real(r, 22)));
        vp->setViewDirection(vector(r, 16, NcGeVector3d::kZAxis));
        vp->setViewTarget(point(r, 17));
        vp->setViewHeight(real(r, 45));
        vp->setTwistAngle(real(r, 51) * kDegToRad);
        if (integer(r, 90) & 0x10000)
            vp->setNonRectClipOn();
        if (const Pair* clip = r.find(340))
            m_viewportClips.emplace_back(vp, toHandle(*clip));
        vp->setUcs(point(r, 110), vector(r, 111, NcGeVector3d::kXAxis), vector(r, 112, NcGeVector3d::kYAxis));
        return vp;
    }

    void insert(Record& r, NcDbBlockTableRecord* owner)
    {
        // Inserts come in runs of one block: its name is decoded and looked up once a run.
        const Pair* namePair = r.find(2);
        const std::string_view nameBytes = namePair ? namePair->value : std::string_view();
        if (!m_lastInserted || nameBytes != m_lastInsertedBytes) {
            const std::wstring name = namePair ? text(*namePair) : std::wstring();
            m_lastInserted = blockNamed(name);
            if (!m_lastInserted) {
                // The format sets no order of definition: a block may insert one defined after it.
                // The drawing's end finds whether it came.
                if (name.empty())
                    fail(r.line, QStringLiteral("вставка отсутствующего блока «»"));
                m_lastInserted = make<NcDbBlockTableRecord>();
                addRecord(m_db.blockTableId(), m_lastInserted, name, r.line);
                m_awaitedBlocks.emplace_back(m_lastInserted, r.line);
            }
            m_lastInsertedBytes.assign(nameBytes.data(), nameBytes.size());
        }
        NcDbBlockTableRecord* btr = m_lastInserted;
        const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
        auto* ref = make<NcDbBlockReference>(ocsToWorld(n, point(r, 10)), btr->objectId());
        ref->setNormal(n);
        const double sx = real(r, 41, 1), sy = real(r, 42, 1), sz = real(r, 43, 1);
        ref->setScaleFactors(NcGeScale3d(sx != 0 ? sx : 1, sy != 0 ? sy : 1, sz != 0 ? sz : 1));
        ref->setRotation(real(r, 50) * kDegToRad);
        const bool hasAttributes = integer(r, 66) == 1;
        const XItems own = takeOwnXData(r, ref);
        // Values of dynamic properties.
        std::size_t i = 0;
        ref->mutableDynamicValues().reserve(own.size() / 2);
        while (i < own.size()) {
            if (item(own, i, 1000, r.line).text != L"VALUES")
                fail(r.line, QStringLiteral("неверные значения свойств динамического блока"));
            while (i < own.size()) {
                const std::wstring& prop = item(own, i, 1000, r.line).text;
                ref->mutableDynamicValues().push_back({prop, dynValue(own, i, r.line)});
            }
        }
        const NcDbObjectId refId = m_db.addObject(ref, owner->objectId());
        adopted(ref);
        owner->mutableEntityIds().push_back(refId);
        rememberHandle(r, ref);
        commonProperties(r, ref);
        keepGroups(r, refId);
        keepOthers(r, ref, dxfgroups::insert());
        readRecord(r);
        if (!hasAttributes)
            return;
        while (r.type == "ATTRIB") {
            auto* att = make<NcDbAttribute>(NcGePoint3d::kOrigin, L"", scratch(r, 2));
            textBody(r, att);
            att->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 74), 0, 3)));
            att->setInvisible(integer(r, 70) & 1);
            att->setFieldLength(int(integer(r, 73)));
            NcDbObject::Internal::setWriteOpen(ref, true);
            NcDbObjectId attId;
            ref->appendAttribute(attId, att);
            adopted(att);
            NcDbObject::Internal::resetOpens(att);
            NcDbObject::Internal::resetOpens(ref);
            commonProperties(r, att);
            mtextExtras(takeOwnXData(r, att), nullptr, att, r.line);
            rememberHandle(r, att);
            keepGroups(r, attId);
            keepOthers(r, att, dxfgroups::attribute());
            readRecord(r);
        }
        if (r.type != "SEQEND")
            fail(r.line, QStringLiteral("после атрибутов ожидалось «0 SEQEND»"));
        keepSequenceHandles(ref, {}, r);
        readRecord(r);
    }

    // ------------------------------------------------------------ hatches and tables

    // Polyline boundary paths, and edge paths of lines and arcs; other edges leave the hatch out.
    NcDbHatch* hatch(const Record& r)
    {
        auto* h = make<NcDbHatch>();
        std::size_t i = 0;
        const std::size_t end = r.xdataStart;
        auto at = [&](std::size_t k) -> const Pair& {
            if (k >= end)
                fail(r.line, QStringLiteral("контур штриховки оборван"));
            return r.pairs[k];
        };
        auto expect = [&](int code) -> const Pair& {
            const Pair& p = at(i++);
            if (p.code != code)
                fail(p.line, QStringLiteral("контур штриховки: ожидался код группы %1").arg(code));
            return p;
        };
        auto count = [&](int code, long long limit) {
            const long long n = toInt(expect(code));
            if (n < 0 || n > limit)
                fail(r.pairs[i - 1].line, QStringLiteral("контур штриховки: неверное количество %1").arg(n));
            return int(n);
        };
        while (i < end && r.pairs[i].code != 100)
            ++i;
        while (i < end && !(r.pairs[i].code == 100 && r.pairs[i].value == "AcDbHatch"))
            ++i;
        h->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
        h->setElevation(real(r, 30));
        h->setAssociative(integer(r, 71) != 0);
        const std::wstring pattern = str(r, 2, L"SOLID");
        h->setPattern(NcDbHatch::HatchPatternType(std::clamp<long long>(integer(r, 76, 1), 0, 2)),
                      pattern.empty() ? L"SOLID" : pattern.c_str());
        h->setHatchStyle(NcDbHatch::HatchStyle(std::clamp<long long>(integer(r, 75), 0, 2)));
        while (i < end && r.pairs[i].code != 91)
            ++i;
        if (i >= end) {
            discard(h);
            fail(r.line, QStringLiteral("штриховка без контуров"));
        }
        m_hatchPaths.first = i;
        const int loops = count(91, 100000);
        bool kept = true;
        for (int l = 0; l < loops; ++l) {
            const int flags = int(toInt(expect(92)));
            NcGePoint2dArray vertices;
            NcGeDoubleArray bulges;
            if (flags & NcDbHatch::kPolyline) {
                const bool bulged = toInt(expect(72)) != 0;
                expect(73);
                const int n = count(93, 10000000);
                for (int v = 0; v < n; ++v) {
                    const double x = toReal(expect(10));
                    const double y = toReal(expect(20));
                    vertices.append(NcGePoint2d(x, y));
                    bulges.append(bulged ? toReal(expect(42)) : 0.0);
                }
            } else {
                const int edges = count(93, 10000000);
                for (int k = 0; k < edges; ++k) {
                    const long long type = toInt(expect(72));
                    if (type == 1) {
                        const double x = toReal(expect(10)), y = toReal(expect(20));
                        expect(11);
                        expect(21);
                        vertices.append(NcGePoint2d(x, y));
                        bulges.append(0.0);
                    } else if (type == 2) {
                        const double cx = toReal(expect(10)), cy = toReal(expect(20)), radius = toReal(expect(40));
                        const double a0 = toReal(expect(50)) * kDegToRad, a1 = toReal(expect(51)) * kDegToRad;
                        const bool ccw = toInt(expect(73)) != 0;
                        double sweep = ccw ? a1 - a0 : -(a1 - a0);
                        vertices.append(NcGePoint2d(cx + radius * std::cos(ccw ? a0 : -a0), cy + radius * std::sin(ccw ? a0 : -a0)));
                        bulges.append(std::tan(sweep / 4));
                    } else {
                        kept = false;   // ellipses and splines: not kept
                        while (i < end && r.pairs[i].code != 97 && r.pairs[i].code != 92)
                            ++i;
                        break;
                    }
                }
            }
            const int sources = count(97, 10000000);
            for (int k = 0; k < sources; ++k)
                expect(330);
            if (kept && h->appendLoop(flags & ~NcDbHatch::kPolyline, vertices, bulges) != Nc::eOk)
                fail(r.line, QStringLiteral("контур штриховки менее чем из двух вершин"));
        }
        if (!kept || h->numLoops() == 0) {
            discard(h);
            return nullptr;
        }
        m_hatchPaths.second = i;
        h->evaluateHatch();
        return h;
    }

    NcDbTable* table(const Record& r)
    {
        auto* t = make<NcDbTable>();
        t->setPosition(point(r, 10));
        if (t->setDirection(NcGeVector3d(real(r, 11, 1), real(r, 21), real(r, 31))) != Nc::eOk
            || t->setNormal(vector(r, 210, NcGeVector3d::kZAxis)) != Nc::eOk)
            fail(r.line, QStringLiteral("таблица с нулевым направлением"));
        const long long rows = integer(r, 91), columns = integer(r, 92);
        if (rows < 1 || columns < 1 || rows * columns > 1000000)
            fail(r.line, QStringLiteral("таблица из %1 строк и %2 столбцов").arg(rows).arg(columns));
        t->setSize(int(rows), int(columns));
        int row = 0, column = 0, cell = -1;
        std::vector<std::pair<int, int>> spans;   // (columns, rows) of merge starts, per cell
        spans.assign(std::size_t(rows * columns), {0, 0});
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            const Pair& p = r.pairs[i];
            if (p.code == 141 || p.code == 142) {
                const int index = p.code == 141 ? row++ : column++;
                if (index >= (p.code == 141 ? rows : columns) || !(toReal(p) > 0))
                    fail(p.line, QStringLiteral("неверная высота строки или ширина столбца таблицы"));
                if (p.code == 141)
                    t->setRowHeight(index, toReal(p));
                else
                    t->setColumnWidth(index, toReal(p));
                continue;
            }
            if (p.code == 171) {
                if (++cell >= rows * columns)
                    fail(p.line, QStringLiteral("ячеек таблицы больше, чем строк и столбцов"));
                continue;
            }
            if (cell < 0)
                continue;
            const int cr = int(cell / columns), cc = int(cell % columns);
            NcDbTable::Cell& c = t->mutableCell(cr, cc);
            if (p.code == 175)
                spans[std::size_t(cell)].first = int(toInt(p));
            else if (p.code == 176)
                spans[std::size_t(cell)].second = int(toInt(p));
            else if (p.code == 170)
                c.alignment = NcDbTable::CellAlignment(std::clamp<long long>(toInt(p), 1, 9));
            else if (p.code == 140) {
                if (!(toReal(p) > 0))
                    fail(p.line, QStringLiteral("неверная высота текста таблицы"));
                c.textHeight = toReal(p);
            } else if (p.code == 283)
                c.backgroundNone = toInt(p) == 0;
            else if (p.code == 63)
                c.background.setColorIndex(int(std::clamp<long long>(toInt(p), 0, 256)));
            else if (p.code == 421) {
                const long long rgb = toInt(p);
                c.background.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
            } else if (p.code == 1 || p.code == 3)
                c.text += text(p);
        }
        if (row != rows || column != columns)
            fail(r.line, QStringLiteral("размеры таблицы не совпадают с числом ее строк и столбцов"));
        for (int k = 0; k < rows * columns; ++k) {
            const auto [spanColumns, spanRows] = spans[std::size_t(k)];
            const int cr = int(k / columns), cc = int(k % columns);
            if ((spanColumns > 1 || spanRows > 1)
                && t->mergeCells(cr, cr + std::max(spanRows, 1) - 1, cc, cc + std::max(spanColumns, 1) - 1) != Nc::eOk)
                fail(r.line, QStringLiteral("неверно объединенные ячейки таблицы"));
        }
        return t;
    }

    // ------------------------------------------------------------ groups and draw orders

    struct DictionaryRecord {
        std::int64_t handle = 0, owner = 0;
        std::vector<std::pair<std::wstring, std::int64_t>> entries;
        int line = 0;
        NcDbForeignRecord record;
    };

    NcDbObjectId keepObject(NcDbForeignRecord record, std::int64_t handle)
    {
        auto* o = make<NcDbForeignObject>(std::move(record));
        const NcDbObjectId id = m_db.addObject(o, NcDbObjectId());
        adopted(o);
        noteHandle(handle, o);
        m_foreign.push_back(o);
        return id;
    }
    struct GroupRecord {
        std::wstring description;
        bool selectable = true;
        std::vector<std::int64_t> members;
        int line = 0;
    };

    void objects()
    {
        std::vector<DictionaryRecord> dictionaries;
        std::unordered_map<std::int64_t, GroupRecord> groups;
        Record r;
        readRecord(r);
        while (r.type != "ENDSEC") {
            if (r.type == "EOF" || r.type == "SECTION")
                fail(r.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
            const Pair* own = r.find(5);
            const std::int64_t handle = own ? toHandle(*own) : 0;
            if (r.type == "DICTIONARY") {
                DictionaryRecord d;
                d.handle = handle;
                d.line = r.line;
                if (const Pair* o = r.find(330))
                    d.owner = toHandle(*o);
                std::wstring key;
                bool haveKey = false;
                for (std::size_t i = 0; i < r.xdataStart; ++i) {
                    const Pair& p = r.pairs[i];
                    if (p.code == 3) {
                        key = text(p);
                        haveKey = true;
                    } else if ((p.code == 350 || p.code == 360) && haveKey) {
                        d.entries.emplace_back(key, toHandle(p));
                        haveKey = false;
                    }
                }
                d.record = foreignRecord(r);
                dictionaries.push_back(std::move(d));
            } else if (r.type == "GROUP") {
                GroupRecord g;
                g.line = r.line;
                g.description = str(r, 300);
                g.selectable = integer(r, 71, 1) != 0;
                for (std::size_t i = 0; i < r.xdataStart; ++i)
                    if (r.pairs[i].code == 340)
                        g.members.push_back(toHandle(r.pairs[i]));
                groups[handle] = std::move(g);
            } else if (r.type == "SORTENTSTABLE") {
                sortentsTable(r);
            } else if (!isStructural(r.type)) {
                keepObject(foreignRecord(r), handle);   // kept as read
            }
            readRecord(r);
        }
        // The group dictionary: the "ACAD_GROUP" entry of the root dictionary.
        // The root dictionary is the first one that has no owner.
        const auto root = std::find_if(dictionaries.begin(), dictionaries.end(),
                                       [](const DictionaryRecord& d) { return d.owner == 0; });
        std::int64_t groupDictionary = 0;
        if (root != dictionaries.end())
            for (const auto& [key, h] : root->entries)
                if (key == L"ACAD_GROUP")
                    groupDictionary = h;
        // The root dictionary, the group dictionary and the draw orders' dictionaries are the
        // drawing's own; every other dictionary is kept as read, and the root's entries that
        // name kept objects stay in the root.
        if (root != dictionaries.end()) {
            m_rootHandle = root->handle;
            m_db.foreignData().rootHandle = root->handle;
            m_db.foreignData().recordPairs[dxfkeys::kRootDictionary] = root->record.pairs;
            m_highestHandle = std::max(m_highestHandle, root->handle);
        }
        if (groupDictionary)
            m_db.foreignData().recordHandles["GROUPS"] = groupDictionary;
        for (const DictionaryRecord& d : dictionaries)
            if (groupDictionary && d.handle == groupDictionary && (root == dictionaries.end() || &d != &*root))
                m_db.foreignData().recordPairs[dxfkeys::kGroupDictionary] = d.record.pairs;
        for (auto d = dictionaries.begin(); d != dictionaries.end(); ++d) {
            const bool sortents = std::any_of(d->entries.begin(), d->entries.end(),
                                              [](const auto& entry) { return entry.first == L"ACAD_SORTENTS"; });
            // A block's extension dictionary holding its draw order and more (its geolocation) is
            // kept as read: the draw order is then written into it.
            const bool more = sortents && d->entries.size() > 1;
            if (sortents && d->handle && !mapped(d->owner).isNull()) {
                const std::string block = std::to_string(mapped(d->owner).handle());
                m_db.foreignData().recordHandles["SORTENTS " + block] = d->handle;
                if (more)
                    m_db.foreignData().recordHandles["SORTENTS KEPT " + block] = d->handle;
                else
                    m_db.foreignData().recordPairs[dxfkeys::sortentsDictionary(mapped(d->owner).handle())] = d->record.pairs;
                m_highestHandle = std::max(m_highestHandle, d->handle);
            }
            if (d != root && (d->handle != groupDictionary || groupDictionary == 0) && (!sortents || more))
                keepObject(std::move(d->record), d->handle);
        }
        if (root != dictionaries.end())
            for (const auto& [key, h] : root->entries) {
                const NcDbObjectId id = key == L"ACAD_GROUP" ? NcDbObjectId() : mapped(h);
                if (NcDbForeignObject::cast(ncdbregistry::find(id.handle())))
                    m_db.foreignData().namedObjects.emplace_back(key, id);
            }
        for (const DictionaryRecord& d : dictionaries) {
            if (d.handle != groupDictionary || groupDictionary == 0 || d.entries.empty())
                continue;
            if (!m_db.groupDictionaryId().isNull())
                fail(d.line, QStringLiteral("второй словарь групп"));
            auto* dict = make<NcDbDictionary>();
            NcDbObjectId dictId;
            m_db.addNcDbObject(dictId, dict);
            adopted(dict);
            noteHandle(d.handle, dict);
            m_db.setGroupDictionaryIdInternal(dictId);
            for (const auto& [entry, h] : d.entries) {
                const std::wstring key(entry.c_str());   // a name ends at its first NUL, as the dictionary takes it
                auto it = groups.find(h);
                if (it == groups.end())
                    fail(d.line, QStringLiteral("группа «%1» без объекта группы").arg(QString::fromStdWString(key)));
                if (key.empty() || dict->has(key.c_str()))
                    fail(it->second.line, QStringLiteral("повторяющееся или пустое имя группы «%1»").arg(QString::fromStdWString(key)));
                auto* group = make<NcDbGroup>(it->second.description.c_str(), it->second.selectable);
                NcDbObjectId groupId;
                dict->setAt(key.c_str(), group, groupId);
                adopted(group);
                noteHandle(h, group);
                for (std::int64_t member : it->second.members) {
                    const NcDbObjectId id = mapped(member);
                    if (id.isNull() || !NcDbEntity::cast(ncdbregistry::find(id.handle())))
                        fail(it->second.line, QStringLiteral("группа «%1» ссылается на отсутствующий объект").arg(QString::fromStdWString(key)));
                    if (group->append(id) != Nc::eOk)
                        fail(it->second.line, QStringLiteral("группа «%1» содержит объект дважды").arg(QString::fromStdWString(key)));
                }
            }
            break;
        }
    }

    void sortentsTable(const Record& r)
    {
        // Each entity (331) with its sort handle (5): entities are drawn by their sort handles, an
        // entity without one by its own handle.
        std::int64_t block = 0;
        bool afterSubclass = false;
        std::vector<std::pair<std::int64_t, NcDbObjectId>> sorted;
        std::vector<NcDbForeignPair> entries;   // as read, null ones too, for a save of the same order
        bool nullEntry = false;
        for (std::size_t i = 0; i < r.xdataStart; ++i) {
            const Pair& p = r.pairs[i];
            if (p.code == 100 && p.value == "AcDbSortentsTable")
                afterSubclass = true;
            else if (afterSubclass && p.code == 330 && block == 0)
                block = toHandle(p);
            else if (afterSubclass && p.code == 331) {
                for (std::size_t k = i; k <= i + 1 && k < r.xdataStart && (k == i || r.pairs[k].code == 5); ++k) {
                    NcDbForeignPair kept;
                    kept.code = short(r.pairs[k].code);
                    kept.value = std::string(r.pairs[k].value);
                    entries.push_back(std::move(kept));
                }
                const std::int64_t handle = toHandle(p);
                if (handle == 0) {
                    nullEntry = true;
                    continue;   // an entry of no entity (other programs write them): nothing to order
                }
                const NcDbObjectId id = mapped(handle);
                if (id.isNull())
                    fail(p.line, QStringLiteral("порядок прорисовки отсутствующего объекта"));
                const bool sortHandle = i + 1 < r.xdataStart && r.pairs[i + 1].code == 5;
                sorted.emplace_back(sortHandle ? toHandle(r.pairs[i + 1]) : handle, id);
            }
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return std::uint64_t(a.first) < std::uint64_t(b.first); });
        std::vector<NcDbObjectId> order;
        for (const auto& entry : sorted)
            order.push_back(entry.second);
        auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(mapped(block).handle()));
        if (!btr)
            fail(r.line, QStringLiteral("порядок прорисовки отсутствующего блока"));
        for (const NcDbObjectId& id : order)
            if (std::find(btr->entityIds().begin(), btr->entityIds().end(), id) == btr->entityIds().end())
                fail(r.line, QStringLiteral("порядок прорисовки объекта другого блока"));
        if (!btr->sortentsTableId().isNull())
            fail(r.line, QStringLiteral("второй порядок прорисовки одного блока"));
        auto* table = make<NcDbSortentsTable>();
        table->setBlockIdInternal(btr->objectId());
        table->setOrderInternal(std::move(order));
        const NcDbObjectId id = m_db.addObject(table, btr->objectId());
        adopted(table);
        rememberHandle(r, table);
        btr->setSortentsTableIdInternal(id);
        if (nullEntry)
            m_db.foreignData().otherPairs[id.handle()] = std::move(entries);
    }

    // ------------------------------------------------------------ after the last section

    static bool byHandle(const std::pair<std::int64_t, NcDbObject*>& a, const std::pair<std::int64_t, NcDbObject*>& b)
    {
        return a.first < b.first;
    }
    void sortHandles()
    {
        if (!m_handlesSorted) {
            std::stable_sort(m_handles.begin(), m_handles.end(), byHandle);
            m_handlesSorted = true;
        }
    }

    // The object read with this handle (the last one, should the file repeat a handle).
    NcDbObjectId mapped(std::int64_t handle)
    {
        sortHandles();
        auto it = std::upper_bound(m_handles.begin(), m_handles.end(), std::make_pair(handle, nullptr), byHandle);
        return it == m_handles.begin() || std::prev(it)->first != handle ? NcDbObjectId() : std::prev(it)->second->objectId();
    }

    // Every record written has a handle of its own. A handle the file gives more than one record
    // stays with the one references to it lead to: the root dictionary, else the object read last
    // with it (see mapped()). The others get new ones on save: other objects, and the records that
    // are no objects but are written with the handle read (a table, a block's start or end, the
    // group or a draw order dictionary the writer makes anew, an application, a vertex or the like
    // kept with an entity). New handles start above every handle kept and the file's own seed.
    void settleHandles()
    {
        sortHandles();
        // An object read again under another handle (a table repeated) carries the later one.
        auto carries = [](const std::pair<std::int64_t, NcDbObject*>& entry) {
            return NcDbObject::Internal::fileHandle(entry.second) == entry.first;
        };
        for (std::size_t i = 0, end = 0; i < m_handles.size(); i = end) {
            end = i + 1;
            while (end < m_handles.size() && m_handles[end].first == m_handles[i].first)
                ++end;
            const NcDbObject* keeper = nullptr;
            for (std::size_t k = end; k-- > i;) {
                if (!carries(m_handles[k]))
                    continue;
                if (!keeper && m_handles[k].first != m_rootHandle)
                    keeper = m_handles[k].second;
                else if (m_handles[k].second != keeper)
                    NcDbObject::Internal::setFileHandle(m_handles[k].second, 0);
            }
        }
        std::unordered_set<std::int64_t> records;   // taken by records that are no objects
        std::int64_t highest = 0;
        auto take = [&](std::int64_t handle) {
            if (handle == 0)
                return true;
            auto it = std::lower_bound(m_handles.begin(), m_handles.end(), std::make_pair(handle, nullptr), byHandle);
            for (; it != m_handles.end() && it->first == handle; ++it)
                if (carries(*it))
                    return false;
            if (handle == m_rootHandle || !records.insert(handle).second)
                return false;
            highest = std::max(highest, handle);
            return true;
        };
        NcDbForeignDrawingData& data = m_db.foreignData();
        // A block's draw order dictionary kept as read is an object, which took its handle.
        auto keptObject = [&](const std::string& key) {
            const std::string sortents = "SORTENTS ", kept = "SORTENTS KEPT ";
            return key.compare(0, kept.size(), kept) == 0
                || (key.compare(0, sortents.size(), sortents) == 0 && data.recordHandles.count(kept + key.substr(sortents.size())));
        };
        std::vector<std::string> keys;
        for (const auto& entry : data.recordHandles)
            if (!keptObject(entry.first))
                keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys)
            if (!take(data.recordHandles[key]))
                data.recordHandles.erase(key);   // the writer gives it a new one
        auto takeOwn = [&](NcDbForeignRecord& record) {
            for (NcDbForeignPair& p : record.pairs)
                if (p.kind == NcDbForeignPair::Handle && p.code == 5) {
                    if (!take(p.handle))
                        p.handle = 0;   // the writer gives it a new one
                    return;
                }
        };
        for (NcDbForeignRecord& application : data.applications)
            takeOwn(application);
        for (NcDbObject* o : m_foreign)
            if (auto* f = NcDbForeignEntity::cast(o))
                for (std::size_t i = 1; i < f->mutableRecords().size(); ++i)
                    takeOwn(f->mutableRecords()[i]);
        data.handleSeed = std::max({m_handleSeed, m_highestHandle + 1, highest + 1});
    }

    // The text and dimension style "Standard" that every drawing has, when the file lacked them,
    // so that the drawing written holds the same records as the one read.
    void ensureStandardStyles()
    {
        auto has = [this](const wchar_t* type) {
            for (const NcDbObjectId& id : m_db.foreignData().tableRecords) {
                const auto* f = NcDbForeignObject::cast(ncdbregistry::find(id.handle()));
                if (f && f->record().type == type)
                    // A record's name is its first group 2, as the writer takes it: a later one
                    // reading "Standard" does not make the record the style "Standard".
                    for (const NcDbForeignPair& p : f->record().pairs)
                        if (p.code == 2) {
                            if (QString::fromStdWString(p.text).compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
                                return true;
                            break;
                        }
            }
            return false;
        };
        auto text = [](short code, const wchar_t* value) {
            NcDbForeignPair p;
            p.code = code;
            p.kind = NcDbForeignPair::Text;
            p.text = value;
            return p;
        };
        auto value = [](short code, const char* v) {
            NcDbForeignPair p;
            p.code = code;
            p.value = v;
            return p;
        };
        if (!has(L"STYLE")) {
            NcDbForeignRecord style{L"STYLE",
                                    {text(100, L"AcDbSymbolTableRecord"), text(100, L"AcDbTextStyleTableRecord"),
                                     text(2, L"Standard"), value(70, "0"), value(40, "0.0"), value(41, "1.0"),
                                     value(50, "0.0"), value(71, "0"), value(42, "2.5"), text(3, L"txt"), text(4, L"")}};
            m_db.foreignData().tableRecords.push_back(keepObject(std::move(style), 0));
        }
        if (!has(L"DIMSTYLE")) {
            NcDbForeignRecord dimension{L"DIMSTYLE", {text(100, L"AcDbSymbolTableRecord"), text(100, L"AcDbDimStyleTableRecord"),
                                                      text(2, L"Standard"), value(70, "0")}};
            m_db.foreignData().tableRecords.push_back(keepObject(std::move(dimension), 0));
        }
    }

    // The line types every drawing has, which entities name without the file's table defining them.
    void ensureStandardLinetypes()
    {
        auto* lts = table<NcDbLinetypeTable>(m_db.linetypeTableId());
        for (const wchar_t* name : {L"ByBlock", L"ByLayer", L"Continuous"})
            if (!lts->has(name))
                addRecord(m_db.linetypeTableId(), make<NcDbLinetypeTableRecord>(), name, 0);
    }

    void finish()
    {
        for (const auto& [btr, line] : m_awaitedBlocks)
            if (!m_blocksSeen.count(btr))
                fail(line, QStringLiteral("вставка отсутствующего блока «%1»").arg(QString::fromStdWString(btr->getName())));
        // The standard contents, when the file lacked them.
        ensureStandardLinetypes();
        auto* lts = table<NcDbLinetypeTable>(m_db.linetypeTableId());
        ensureLayer(L"0");
        if (!blockNamed(NCDB_MODEL_SPACE))
            ensureBlock(NCDB_MODEL_SPACE);
        if (!blockNamed(NCDB_PAPER_SPACE))
            ensureBlock(NCDB_PAPER_SPACE);
        if (!table<NcDbViewportTable>(m_db.viewportTableId())->has(L"*ACTIVE"))
            addRecord(m_db.viewportTableId(), make<NcDbViewportTableRecord>(), L"*Active", 0);

        for (auto& [layer, linetype] : m_layerLinetypes) {
            NcDbObjectId id;
            lts->getAt(linetype.c_str(), id);
            layer->setLinetypeObjectId(id.isNull() ? m_db.continuousLinetype() : id);
        }
        for (auto& [btr, name] : m_instances) {
            NcDbBlockTableRecord* def = blockNamed(name);
            if (!def || !def->isDynamicBlock())
                throw DxfError{QStringLiteral("анонимный экземпляр отсутствующего динамического блока «%1»").arg(QString::fromStdWString(name)).toStdWString()};
            btr->setDynamicBlockDefinitionId(def->objectId());
        }
        for (auto& [vp, handle] : m_viewportClips)
            vp->setNonRectClipEntityId(mapped(handle));
        for (auto& [vp, handle] : m_viewportUcs)
            if (!mapped(handle).isNull())
                vp->setUcs(mapped(handle));
        if (m_currentViewport)
            m_db.setCurrentViewportId(mapped(m_currentViewport));
        NcDbObjectId clayer;
        if (table<NcDbLayerTable>(m_db.layerTableId())->getAt(m_clayer.c_str(), clayer) == Nc::eOk)
            m_db.setClayer(clayer);
        if (!m_ucsX.isZeroLength() && !m_ucsY.isZeroLength())
            m_db.setUcs(m_ucsOrigin, m_ucsX, m_ucsY);
        // Anonymous names continue after the highest "*U" number read.
        for (const NcDbObjectId& id : table<NcDbBlockTable>(m_db.blockTableId())->recordIds()) {
            auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle()));
            const std::wstring name = btr->getName();
            if (name.size() > 2 && (name[1] == L'U' || name[1] == L'u') && name[0] == L'*')
                m_db.noteAnonymousNumber(QString::fromStdWString(name.substr(2)).toInt());
        }
        // Handles kept as read now name the objects read with them.
        auto resolvePairs = [this](std::vector<NcDbForeignPair>& pairs, bool ownFirst) {
            bool own = ownFirst;   // the first 5 is the record's own handle
            for (NcDbForeignPair& p : pairs) {
                if (p.kind == NcDbForeignPair::Handle && p.code == 5 && own) {
                    own = false;
                    continue;
                }
                if (p.kind != NcDbForeignPair::Handle || p.handle == 0)
                    continue;
                p.root = p.handle == m_rootHandle;
                const std::int64_t read = p.handle;
                p.handle = p.root ? 0 : mapped(read).handle();
                // A handle that names no record of the file (another program's placeholder, a
                // dictionary entry of an object it left out) stays as written, and no new object
                // takes it; an owner of none is the root dictionary's (see the writer).
                if (!p.root && p.handle == 0 && p.code != 330) {
                    p.kind = NcDbForeignPair::Value;
                    m_highestHandle = std::max(m_highestHandle, read);
                } else {
                    p.value.clear();
                }
            }
        };
        auto resolve = [&](NcDbForeignRecord& record) { resolvePairs(record.pairs, true); };
        NcDbForeignDrawingData& kept = m_db.foreignData();
        for (NcDbForeignRecord& variable : kept.headerVariables)
            resolvePairs(variable.pairs, false);
        for (NcDbForeignRecord& application : kept.applications)
            resolve(application);
        for (auto& [key, pairs] : kept.recordPairs)
            if (key < 0)   // the dictionaries the writer writes anew (see dxfkeys)
                resolvePairs(pairs, true);
        for (std::int64_t handle : m_pairsKept)
            resolvePairs(kept.recordPairs[handle], false);
        std::sort(m_othersKept.begin(), m_othersKept.end());
        m_othersKept.erase(std::unique(m_othersKept.begin(), m_othersKept.end()), m_othersKept.end());
        for (std::int64_t handle : m_othersKept)
            resolvePairs(kept.otherPairs[handle], false);
        kept.version = m_version;
        ensureStandardStyles();
        for (NcDbObject* o : m_foreign) {
            if (auto* f = NcDbForeignEntity::cast(o)) {
                for (NcDbForeignRecord& record : f->mutableRecords())
                    resolve(record);
            } else if (auto* f = NcDbForeignObject::cast(o)) {
                resolve(f->mutableRecord());
            }
        }
        // Every class declared, as other programs' objects may need theirs.
        for (NcDbForeignRecord& c : m_classes)
            m_db.foreignData().classes.push_back(std::move(c));
        settleHandles();
        // Nothing read is left open.
        for (std::size_t k = 0; k < m_db.objectCount(); ++k)
            NcDbObject::Internal::resetOpens(m_db.objectAt(k));
    }

    PairStream m_in;
    NcDbDatabase& m_db;
    QTextCodec* m_codec = nullptr;
    // The layer and the block of the entity read last, by the bytes of their names.
    std::map<std::string, NcDbObjectId, std::less<>> m_layerIds;   // by the name's bytes as written
    NcDbBlockTableRecord* m_lastInserted = nullptr;
    std::string m_lastInsertedBytes;
    std::wstring m_scratch;
    std::string m_version;   // $ACADVER as read
    bool m_codecSettled = false;
    std::wstring m_clayer = L"0";
    NcGePoint3d m_ucsOrigin;
    NcGeVector3d m_ucsX = NcGeVector3d::kXAxis, m_ucsY = NcGeVector3d::kYAxis;
    std::int64_t m_currentViewport = 0;
    std::vector<std::pair<std::int64_t, NcDbObject*>> m_handles;   // in reading order until mapped() sorts
    mutable std::int64_t m_highestHandle = 0;   // of every record read
    std::int64_t m_handleSeed = 0;
    bool m_handlesSorted = true;
    std::vector<std::pair<NcDbLayerTableRecord*, std::wstring>> m_layerLinetypes;
    std::vector<std::pair<NcDbBlockTableRecord*, std::wstring>> m_instances;
    std::vector<std::pair<NcDbViewport*, std::int64_t>> m_viewportClips;
    std::vector<std::pair<NcDbViewportTableRecord*, std::int64_t>> m_viewportUcs;
    std::unordered_map<const NcDbBlockTableRecord*, bool> m_blocksSeen;
    std::vector<std::pair<NcDbBlockTableRecord*, int>> m_awaitedBlocks;   // inserted before their definition, at that line
    std::vector<NcDbObject*> m_loose;   // made, not yet taken by the drawing
    std::vector<NcDbObject*> m_foreign;   // kept as read, in reading order
    std::vector<NcDbForeignRecord> m_classes;
    std::int64_t m_rootHandle = 0;
    std::vector<XItem> m_ownXItems;   // slots of takeOwnXData
    std::vector<NcDbObject::XDataItem> m_otherXItems;
    std::vector<std::int64_t> m_pairsKept;   // handles of records with keepPairs()
    std::vector<std::int64_t> m_othersKept;   // handles of records with keepOthers()
    std::int64_t m_tableHandle = 0;   // of the table being read
    std::pair<std::size_t, std::size_t> m_hatchPaths;   // the boundary paths' pairs of the hatch read last
};

} // namespace

bool NcDbDxfReader::read(const QByteArray& bytes, NcDbDatabase& db, std::wstring& error)
{
    try {
        Reader(bytes, db).run();
        return true;
    } catch (const DxfError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what()).toStdWString();
    }
    return false;
}

bool NcDbDxfReader::read(QIODevice& device, NcDbDatabase& db, std::wstring& error, QCryptographicHash* digest)
{
    try {
        Reader(device, db, digest).run();
        // What follows the end of the drawing belongs to the file's digest too.
        if (digest && !device.atEnd() && !digest->addData(&device))
            fail(0, QStringLiteral("не удалось прочитать файл: %1").arg(device.errorString()));
        return true;
    } catch (const DxfError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what()).toStdWString();
    }
    return false;
}
