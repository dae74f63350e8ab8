#pragma once

// The group code / value pairs of a DXF text and the numbers in their values, as the reader takes them.

#include "DxfCodePage.h"
#include "DxfPlainDecimal.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

class FileDigest;
class QIODevice;

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table) and may be inlined.
namespace [[gnu::visibility("hidden")]] dxfread {

struct DxfError {
    std::wstring message;
};

// The code page the whole file tells, where its start told another (see PairStream::startGuess):
// the file is read again in this one.
struct CodePageOfWhole {
    QByteArray codec;
};

struct Pair {
    int code = 0;
    std::string_view value;
    int line = 0;
    // A real written as a plain decimal, read already (see toReal).
    bool plainReal = false;
    // Its text is the writer's own plain decimal of it (see dxfnumbers::hostDecimal).
    bool hostDecimal = false;
    double real = 0;
};

[[gnu::always_inline]] inline std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The first line end in [p, end), or null. Most lines are a few bytes long: they are looked through
// sixteen bytes at a time here, where a call of memchr would cost more than the looking.
inline const char* findNewline(const char* p, const char* end)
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

[[noreturn]] inline void fail(int line, const QString& what)
{
    throw DxfError{(QStringLiteral("строка %1: ").arg(line) + what).toStdWString()};
}

// A value or a name as a message shows it: the start of a long one (a name of a million characters
// would make a message no window can show), control characters (a NUL would end the message) as
// replacement characters.
inline QString shown(QString value)
{
    constexpr int kMost = 40;
    if (value.size() > kMost)
        value = value.left(kMost) + QChar(0x2026);
    for (QChar& c : value)
        if (c.unicode() < 32)
            c = QChar(QChar::ReplacementCharacter);
    return value;
}
inline QString shown(std::string_view value)
{
    return shown(QString::fromUtf8(value.data(), int(std::min<std::size_t>(value.size(), 41 * 4))));   // 41 characters
}
inline QString shown(const std::wstring& name)
{
    return shown(QString::fromWCharArray(name.data(), int(std::min<std::size_t>(name.size(), 41))));
}

class BackgroundDigest;

// Pulls group code / value pairs out of the text, one ahead: out of a text in memory, or out of a
// device piece by piece, so that a large file is never held whole. The values point into the
// pieces; a piece read past stays until the second release() after it (see Reader::readRecord),
// and is then read into again. The bytes read from a device go into the digest as they come: the
// first piece here, the rest on a thread of their own once the file proves larger than a piece.
class PairStream {
public:
    explicit PairStream(const QByteArray& bytes);
    PairStream(QIODevice& device, FileDigest* digest);
    ~PairStream();

    void release();

    // Every byte read is in the digest.
    void finishDigest();

    bool atEnd() const { return !m_hasNext; }
    // The whole text from its start, byte-order mark aside, given piece by piece, read or not: a
    // device that can seek is read through once more, and left where it was.
    void eachPiece(const std::function<void(std::string_view)>& take);

    // Starts telling the likely code page of the whole text (see dxfcodepage::LikelyCodec) in the
    // pass that reads it, rather than reading the file twice: the bytes read so far now, the
    // others as they are read, on the digest's thread where there is one. False, having started
    // nothing, unless only the first piece of a device that can seek is read, and it holds bytes
    // beyond ASCII to tell by or is the whole text (eachPiece() is then the way).
    bool startGuess();
    // The likely code page of the bytes read so far, once startGuess() started.
    QByteArray guessSoFar() const { return m_guess->codec(); }
    // The likely code page of the whole text: of every byte read, and of the rest of the device,
    // read through and left where it was. The reading of pieces ends here.
    QByteArray wholeGuess();
    const Pair& peek() const
    {
        if (!m_hasNext)
            fail(m_line, QStringLiteral("неожиданный конец файла"));
        return m_next;
    }
    Pair take()
    {
        Pair p = peek();
        if (p.code == 0 && dxfnumbers::sameBytes(trimmed(p.value), "ENDSEC"))
            m_sectionEnd = p.line;
        advance();
        return p;
    }

    // The pairs up to the next one of group 0, appended, each as `take` leaves it where it returns
    // true.
    template <class Take>
    void takeRecordBody(std::vector<Pair>& out, Take take)
    {
        while (peek().code != 0) {
            // Field by field: the pair ahead was just written so, and a copy of it whole would read
            // its fields back in wider loads, which wait for those writes to reach the cache.
            Pair& p = out.emplace_back();
            p.code = m_next.code;
            p.value = m_next.value;
            p.line = m_next.line;
            if (!take(p))
                out.pop_back();
            advance();
        }
    }

    // The comments (group 999) that stood before the pair of this line or an earlier one, as
    // written, taken out; the line of the last "0 ENDSEC" taken.
    std::vector<std::string> commentsBefore(int line)
    {
        std::vector<std::string> taken;
        auto it = m_comments.begin();
        for (; it != m_comments.end() && it->second != 0 && it->second <= line; ++it)
            taken.push_back(std::move(it->first));
        m_comments.erase(m_comments.begin(), it);
        return taken;
    }
    int lastSectionEnd() const { return m_sectionEnd; }
    // A group code line written otherwise than right-aligned in three places ("0", " 0", "0010"):
    // its line and its text as read. Most files write none; the reader takes those of each record.
    struct CodeLine {
        int line;
        std::string text;
    };
    bool hasCodeLines() const { return !m_codeLines.empty(); }
    // The code lines kept up to the line given, taken out; those before `from` passed over.
    void takeCodeLines(int from, int upTo, std::vector<CodeLine>& out)
    {
        auto it = m_codeLines.begin();
        for (; it != m_codeLines.end() && it->line <= upTo; ++it)
            if (it->line >= from)
                out.push_back(std::move(*it));
        m_codeLines.erase(m_codeLines.begin(), it);
    }
    // Whether a group code was read flush left so far.
    bool sawCodeFlushLeft() const { return m_codesFlushLeft != 0; }
    // Whether the file writes its group codes flush left ("0", as LibreCAD does) rather than
    // right-aligned in three places ("  0"): by a clear majority (over two in three) of the codes
    // of one or two digits read so far.
    bool codesFlushLeft() const { return m_codesFlushLeft > 2 * (m_codesAligned + m_quickCodes[0] + m_quickCodes[1]); }
    // Whether the file starts with a byte-order mark.
    bool byteOrderMark() const { return m_textStart == 3; }
    // Whether the file's lines end in CR LF, by the same majority of its group code lines.
    bool linesEndInCrLf() const
    {
        return m_codeLinesCrLf + m_quickCodes[1] + m_quickCodes[3] > 2 * (m_codeLinesLf + m_quickCodes[0] + m_quickCodes[2]);
    }

private:
    static constexpr int kPiece = 1 << 20;

    void start();

    // The device from the place given to its end, given piece by piece, the device left where it was.
    void eachPieceFrom(qint64 from, const std::function<void(std::string_view)>& take);

    // A piece to read into, holding `size` bytes: one retired earlier when nobody holds it still
    // (its pages are the process's already, where a new one costs a page fault per page).
    QByteArray freshPiece(int size);

    // The next piece of the device, read straight after the unread rest of the current one (the
    // start of a line, copied); false at the end.
    bool refill();

    bool exhausted() { return m_pos >= m_size && !refill(); }

    bool readLine(std::string_view& out)
    {
        const void* nl = nullptr;
        while (true) {
            if (exhausted())
                return false;
            nl = __builtin_expect(m_crOnly, 0) ? std::memchr(m_data + m_pos, '\r', m_size - m_pos)
                                               : findNewline(m_data + m_pos, m_data + m_size);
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
    // Inlined in the loops that take pairs, as advance() is: a call a pair was a twentieth of the
    // reading of a plan.
    [[gnu::always_inline]] bool quickCode(int& code)
    {
        const char* p = m_data + m_pos;
        const char* end = m_data + m_size;
        // Most often right-aligned in three places ("  0", " 10", "330"): told at a glance.
        if (end - p >= 5 && (p[3] == '\n' || (p[3] == '\r' && p[4] == '\n'))) {
            const bool hundreds = unsigned(p[0] - '0') < 10, tens = unsigned(p[1] - '0') < 10;
            if (unsigned(p[2] - '0') < 10 && (tens ? hundreds || p[0] == ' ' : p[1] == ' ' && p[0] == ' ')) {
                code = (hundreds ? (p[0] - '0') * 100 : 0) + (tens ? (p[1] - '0') * 10 : 0) + (p[2] - '0');
                const bool crLf = p[3] == '\r';
                ++m_quickCodes[int(crLf) | int(hundreds) << 1];
                m_pos += 4 + crLf;
                ++m_line;
                return true;
            }
        }
        return otherQuickCode(code);
    }
    // The other codes quickCode() reads in place: those of four digits (extended data), codes
    // written flush left or with other blanks.
    [[gnu::noinline]] bool otherQuickCode(int& code)
    {
        const char* p = m_data + m_pos;
        const char* end = m_data + m_size;
        if (end - p >= 6 && p[0] == '1' && p[1] == '0' && unsigned(p[2] - '0') < 10 && unsigned(p[3] - '0') < 10
            && (p[4] == '\n' || (p[4] == '\r' && p[5] == '\n'))) {
            const int value = 1000 + (p[2] - '0') * 10 + (p[3] - '0');
            if (value <= 1071) {
                code = value;
                const bool crLf = p[4] == '\r';
                m_codeLinesCrLf += crLf;
                m_codeLinesLf += !crLf;
                m_pos += 5 + crLf;
                ++m_line;
                return true;
            }
        }
        while (p != end && *p == ' ')
            ++p;
        const long spaces = p - (m_data + m_pos);
        int value = 0, digits = 0;
        while (p != end && unsigned(*p - '0') < 10 && digits < 5) {
            value = value * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        const char* digitsEnd = p;
        while (p != end && *p == '\r')
            ++p;
        if (digits == 0 || digits == 5 || p == end || *p != '\n' || value > 1071)
            return false;
        const int places = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
        if (__builtin_expect(digits != places || spaces + digits != std::max(3, digits), 1))
            keepCodeLine(m_line + 1, std::string_view(m_data + m_pos, std::size_t(digitsEnd - (m_data + m_pos))));
        m_codeLinesCrLf += p != digitsEnd;
        m_codeLinesLf += p == digitsEnd;
        if (digits < 3) {
            m_codesFlushLeft += spaces == 0;
            m_codesAligned += spaces + digits == 3;
        }
        m_pos = std::size_t(p + 1 - m_data);
        ++m_line;
        code = value;
        return true;
    }

    // The next pair; comments (group 999, which several libraries put before the first section)
    // are passed over wherever they stand, each kept with the line of the pair it stood before.
    // Made part of the loops that take pairs: a call a pair was a tenth of the cost of a pair.
    __attribute__((always_inline)) void advance()
    {
        while (true) {
            if (m_atEof) {   // what follows the end of the drawing is not read
                m_hasNext = false;
                return;
            }
            int code = 0;
            if (!quickCode(code) && !anyCode(code)) {
                m_hasNext = false;
                return;
            }
            const int line = m_line;
            std::string_view valueLine;
            if (__builtin_expect(!readLine(valueLine), 0))
                failNoValue(line, code);
            m_next = Pair{code, valueLine, line};
            m_hasNext = true;
            m_atEof = code == 0 && trimmed(valueLine) == "EOF";
            if (__builtin_expect(code == 999, 0)) {
                keepComment(valueLine);
                continue;
            }
            if (__builtin_expect(m_commentsUnplaced, 0))
                placeComments(line);
            return;
        }
    }

    // A group code line however written (see quickCode); false at the end of the text.
    bool anyCode(int& code);
    // The rare turns of advance(), apart, so that the loops it is part of stay short.
    [[noreturn, gnu::cold, gnu::noinline]] void failNoValue(int line, int code) const;
    // The first line is no group code: says what the file is where it tells (a binary DXF, a DWG file,
    // text in UTF-16) and what to do, else that a group code was expected.
    [[noreturn, gnu::cold, gnu::noinline]] void failNotTextDxf(std::string_view firstLine) const;
    [[gnu::cold, gnu::noinline]] void keepComment(std::string_view comment);
    [[gnu::noinline]] void placeComments(int line);
    [[gnu::noinline]] void keepCodeLine(int line, std::string_view text) { m_codeLines.push_back({line, std::string(text)}); }

    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    QIODevice* m_device = nullptr;
    qint64 m_deviceStart = 0;
    std::size_t m_textStart = 0;   // after a byte-order mark
    bool m_crOnly = false;         // the file's lines end in a carriage return alone (old Macintosh files)
    FileDigest* m_digest = nullptr;
    QByteArray m_piece;
    std::vector<QByteArray> m_retired, m_retiredEarlier, m_spare;
    int m_line = 0;
    Pair m_next;
    bool m_hasNext = false;
    bool m_atEof = false;   // the pair ahead is "0 EOF"
    std::vector<std::pair<std::string, int>> m_comments;   // with the line of the pair after them, 0 until read
    bool m_commentsUnplaced = false;   // the last comments kept wait for the line of the pair after them
    int m_sectionEnd = 0;
    std::vector<CodeLine> m_codeLines;   // see takeCodeLines()
    long long m_codesFlushLeft = 0, m_codesAligned = 0;   // see codesFlushLeft()
    long long m_codeLinesCrLf = 0, m_codeLinesLf = 0;   // see linesEndInCrLf()
    // The codes of three places read at a glance (see quickCode), by their kind: ending in CR LF
    // (1), of three digits (2): one count a code, where three were a tenth of the cost of a pair.
    long long m_quickCodes[4] = {0, 0, 0, 0};
    int m_piecesRead = 0;
    std::unique_ptr<dxfcodepage::LikelyCodec> m_guess;   // see startGuess()
    std::unique_ptr<BackgroundDigest> m_background;   // last: finishes before the pieces go
};

// A plain decimal ("1165.0", "-0.75") of at most 15 digits, as writers write coordinates, read
// to the value from_chars gives. False for anything else.
inline bool quickReal(std::string_view s, double& out)
{
    dxfnumbers::PlainDecimal d;
    if (!dxfnumbers::plainDecimal(s, d))
        return false;
    const double v = double(d.digits) / dxfnumbers::kTens[d.fraction];
    out = d.negative ? -v : v;
    return true;
}

// A real read in full (not a plain decimal, or not read yet as the pair was taken): apart from
// toReal, which the reader inlines at many places. Both fail on a value that is no number.
double realOf(const Pair& p);
inline double toReal(const Pair& p)
{
    return __builtin_expect(p.plainReal, 1) ? p.real : realOf(p);
}

long long toInt(const Pair& p);

// New objects take handles above every handle the file holds short of the highest bit (one with it
// set is above them all): a handle this close below that bit would leave them none, and counting on
// from it would overflow.
[[noreturn]] void failHandleTooHigh(const Pair& p);
inline void checkHandleRoom(const Pair& p, std::uint64_t handle)
{
    constexpr std::uint64_t kHighestBit = std::uint64_t(1) << 63, kRoom = std::uint64_t(1) << 32;
    if (__builtin_expect(handle < kHighestBit && handle >= kHighestBit - kRoom, 0))
        failHandleTooHigh(p);
}

// The higher of two handles: handles are unsigned, those of the highest bit (other programs give
// them) above all others.
inline std::int64_t higherHandle(std::int64_t a, std::int64_t b)
{
    return std::uint64_t(a) < std::uint64_t(b) ? b : a;
}

// The value of each byte as a hexadecimal digit, 16 for a byte that is none.
constexpr std::array<std::uint8_t, 256> kHexDigits = [] {
    std::array<std::uint8_t, 256> digits{};
    for (int b = 0; b < 256; ++b)
        digits[std::size_t(b)] = b >= '0' && b <= '9' ? std::uint8_t(b - '0')
                               : b >= 'a' && b <= 'f' ? std::uint8_t(b - 'a' + 10)
                               : b >= 'A' && b <= 'F' ? std::uint8_t(b - 'A' + 10)
                                                      : std::uint8_t(16);
    return digits;
}();

// Hexadecimal digits, nothing else, of a value of 64 bits at most, as from_chars takes them whole.
inline bool hexNumber(std::string_view s, std::uint64_t& out)
{
    if (s.empty())
        return false;
    // Sixteen digits at most hold 64 bits whatever they are: a record names every other record by
    // a handle of a few.
    if (s.size() <= 16) {
        std::uint64_t v = 0;
        for (const char c : s) {
            const unsigned digit = kHexDigits[static_cast<unsigned char>(c)];
            if (digit > 15)
                return false;
            v = v << 4 | digit;
        }
        out = v;
        return true;
    }
    std::uint64_t v = 0;
    int significant = 0;
    for (const char c : s) {
        unsigned digit = unsigned(c - '0');
        if (digit >= 10) {
            digit = unsigned((c | 0x20) - 'a');
            if (digit >= 6)
                return false;
            digit += 10;
        }
        if ((significant > 0 || digit > 0) && ++significant > 16)
            return false;
        v = v << 4 | digit;
    }
    out = v;
    return true;
}

// Its failure is made apart, so that the reading itself stays small: a record reads several handles.
[[noreturn]] void failNoHandle(const Pair& p);
inline std::int64_t toHandle(const Pair& p)
{
    const std::string_view s = trimmed(p.value);
    std::uint64_t v = 0;
    if (__builtin_expect(!hexNumber(s, v), 0))
        failNoHandle(p);
    checkHandleRoom(p, v);
    return std::int64_t(v);   // all 64 bits: a handle with the highest bit set is as good as any
}

// A record's type or a section's name kept as read: its bytes, each as the character of its number,
// so that the writer gives back the bytes read, whatever they are (as UTF-8, bytes that are none
// became replacement characters, and a drawing saved read back as another).
inline std::wstring recordName(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), int(bytes.size())).toStdWString();
}

inline bool is(const Pair& p, int code, const char* value) { return p.code == code && p.value == value; }

} // namespace dxfread
