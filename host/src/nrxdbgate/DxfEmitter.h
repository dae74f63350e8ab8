#pragma once

// What the DXF writer writes with: the handles of the file and the group code / value pairs.

#include "DxfCodePage.h"
#include "DxfNumberStyle.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcGeMatrix3d.h"
#include "NcGePoint.h"
#include "ObjectRegistry.h"

#include <QByteArray>
#include <QIODevice>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dxfwrite {

constexpr double kRadToDeg = 180.0 / M_PI;
constexpr double kDegToRad = M_PI / 180.0;   // as the reader turns degrees read

// Writes all of the bytes, going on after a write the system took only in part (a disk filling
// up): such a write sets no error, the next one fails with the system's reason.
inline bool writeAll(QIODevice& out, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 size = bytes.size();
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The text written with its lines ended as the file read ended them: CR LF, as written on Windows,
// where it did so (the writer ends them in LF alone; no value holds a line's end).
inline QByteArray withLineEnds(QByteArray text, bool crLf)
{
    if (!crLf)
        return text;
    const char* from = text.constData();
    const char* const end = from + text.size();
    int lines = 0;
    for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
        ++lines;
    if (lines == 0)
        return text;
    // Copied once, line by line: a replacement in place moves the rest of the text at each line.
    QByteArray ended(text.size() + lines, Qt::Uninitialized);
    char* to = ended.data();
    while (const char* nl = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)))) {
        std::memcpy(to, from, std::size_t(nl - from));
        to += nl - from;
        *to++ = '\r';
        *to++ = '\n';
        from = nl + 1;
    }
    std::memcpy(to, from, std::size_t(end - from));
    return ended;
}

// The handles a drawing has in its file: an object keeps the one it was read with, and one that has
// none (made since, or read without one) gets a new one above every handle the file held, which it
// then keeps for later saves. The writer names objects by their ids; the records it makes up itself
// (tables, block ends, the root dictionary) take handles of the file, given as negative numbers
// (see literal()).
class FileHandles {
public:
    explicit FileHandles(const NcDbDatabase& db)
        : m_data(const_cast<NcDbDatabase&>(db).foreignData()), m_next(m_data.handleSeed != 0 ? m_data.handleSeed : 1)
    {
    }
    ~FileHandles() { m_data.handleSeed = m_next; }
    FileHandles(const FileHandles&) = delete;
    FileHandles& operator=(const FileHandles&) = delete;

    std::int64_t fresh() { return m_next++; }
    std::int64_t made() { return literal(fresh()); }
    std::int64_t seed() const { return m_next; }
    // A handle of the file as the writer passes it on: its negative, or, for a handle of the highest
    // bits (other programs give them, and their negatives are no negative numbers), a token past
    // every such negative.
    std::int64_t literal(std::int64_t handle)
    {
        if (handle >= 0 && handle < kTokens)
            return -handle;
        m_literals.push_back(handle);
        return -(kTokens + std::int64_t(m_literals.size()) - 1);
    }

    std::int64_t of(std::int64_t id)
    {
        if (id <= 0)
            return -id >= kTokens ? m_literals[std::size_t(-id - kTokens)] : -id;
        return ofObject(ncdbregistry::find(id));
    }
    // The file's handle of an object at hand (0 for none), as of() gives it for its id.
    std::int64_t ofObject(const NcDbObject* o)
    {
        if (!o)
            return 0;
        std::int64_t h = NcDbObject::Internal::fileHandle(o);
        if (h == 0) {
            h = m_next++;
            NcDbObject::Internal::setFileHandle(o, h);
        }
        return h;
    }

private:
    static constexpr std::int64_t kTokens = std::int64_t(1) << 62;
    NcDbForeignDrawingData& m_data;
    std::int64_t m_next;
    std::vector<std::int64_t> m_literals;
};

// The lines of the group codes 0 to kLast, right-aligned in the places given, each in a slot of
// its own: made when the program is built, so that a group's code is a copy of eight bytes.
class CodeTexts {
public:
    static constexpr int kLast = 1071;
    static constexpr int kSlot = 8;
    constexpr explicit CodeTexts(int places) : m_lines(), m_sizes()
    {
        for (int i = 0; i <= kLast; ++i) {
            char digits[4] = {};
            int n = 0;
            for (int rest = i; n == 0 || rest > 0; rest /= 10)
                digits[n++] = char('0' + rest % 10);
            int w = 0;
            for (int pad = n; pad < places; ++pad)
                m_lines[i][w++] = ' ';
            while (n > 0)
                m_lines[i][w++] = digits[--n];
            m_lines[i][w++] = '\n';
            m_sizes[i] = char(w);
        }
    }
    const char* text(int c) const { return m_lines[c]; }
    int size(int c) const { return m_sizes[c]; }

private:
    char m_lines[kLast + 1][kSlot];
    char m_sizes[kLast + 1];
};
inline constexpr CodeTexts kCodesAligned(3), kCodesFlushLeft(0);

class Emitter {
public:
    FileHandles* files = nullptr;   // when set, handle() writes the file's handle of an id
    // The code page of the texts before DXF 2007; null for UTF-8.
    QTextCodec* codec = nullptr;
    QByteArray out;
    // When set, the text goes on to this device whenever a chunk has gathered, so that a large
    // drawing never holds its whole text in memory.
    QIODevice* sink = nullptr;
    bool sinkFailed = false;
    // When set, given what goes on to the sink, for the code page its bytes suggest.
    dxfcodepage::LikelyCodec* spilled = nullptr;
    // Set while a record's text may still be rearranged: it stays in memory.
    bool hold = false;
    // Set while a TABLES section the file lacked may yet be taken back: it stays in memory.
    bool held = false;
    // Writing DXF R12: the groups the version lacks are left out (see laterThanR12()).
    bool r12 = false;
    // Set while an R12 file without a version gets a record as read in a later version's form:
    // its groups stay, but for pointers, R12's records having no handles to point at.
    bool laterForm = false;
    // Set while records of a drawing read without handles are written: the handles the writer
    // gives them and its pointers to them are left out (see dxfkeys::handlesLeftOut()).
    bool handlesLeftOut = false;
    // Set while records of a drawing read without subclass markers are written: they are left out
    // (see dxfkeys::markersLeftOut()).
    bool markersLeftOut = false;
    // The way the file read writes its numbers, which the whole drawing is written in, and the
    // reals it wrote otherwise, written so while they have the value read (null for none).
    dxfnumbers::Style numbers;
    const dxfnumbers::RealTexts* realTexts = nullptr;
    // The reals of the record being written that it was read with in a form of its own (see
    // NcDbForeignDrawingData::realFormsByRecord), null for none; a record's start (group 0) ends it.
    const std::vector<NcDbForeignDrawingData::RealForm>* recordForms = nullptr;
    // How the record being written was read otherwise than the file's style (see
    // NcDbForeignDrawingData::recordStyles), 0 for as the style; a record's start (group 0) ends it.
    std::uint8_t recordStyle = 0;

    static constexpr int kChunk = 1 << 20;

    // The record being written (set after its group 0, ended by the next): its group codes written
    // in the other style than the file's (see NcDbForeignDrawingData::kCodesOtherwise), and those
    // it wrote otherwise than the rest of it, by their place (null for none). The record's text is
    // given them when it ends (it may yet be rearranged into the order it was read in).
    void codesOfRecord(bool otherwise, const std::vector<NcDbForeignDrawingData::CodeText>* texts)
    {
        m_codesOtherwise = otherwise;
        m_recordCodes = texts && !texts->empty() ? texts : nullptr;
    }

    // A header variable starts (its group 9): the one before it is given its codes' texts, as a
    // record is when the next starts (see codesOfRecord).
    void variableStarts() { recordStarts(); }

    // Subclass markers, owners and other pointers, 32-bit, 8-bit and boolean values, a viewport's
    // coordinate system, line weights, true colours and the rest the format gained with R13.
    static bool laterThanR12(int c)
    {
        return c == 100 || c == 102 || (c >= 90 && c <= 99) || (c >= 110 && c <= 139) || (c >= 160 && c <= 169)
            || (c >= 280 && c <= 481);
    }
    static bool pointer(int c) { return c == 102 || (c >= 330 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481; }
    bool dropped(int c) const
    {
        return (r12 && laterThanR12(c) && !(laterRecord() && !pointer(c))) || (markersLeftOut && c == 100);
    }
    // A record of a later version's form being written into an R12 file (see laterForm, recordStyle).
    bool laterRecord() const { return laterForm || (recordStyle & NcDbForeignDrawingData::kLaterForm); }
    // A record's own handle or a pointer, left out of a file without handles.
    bool handleLeftOut(int c) const { return handlesLeftOut && (c == 5 || c == 105 || pointer(c)); }

    // Appends to `out` in place while its block has the room (it is reserved for a chunk or for the
    // whole drawing): most groups are a few bytes, and Qt's append() is a call and its checks each.
    __attribute__((always_inline)) void append(const char* bytes, int size)
    {
        QByteArray::DataPtr& d = out.data_ptr();
        if (!d->ref.isShared() && d->size + size < int(d->alloc)) {
            char* to = d->data() + d->size;
            std::memcpy(to, bytes, std::size_t(size));
            d->size += size;
            to[size] = '\0';
        } else {
            out.append(bytes, size);
        }
    }
    // Where a group's line of at most `size` bytes is made, its code's line written there and
    // `value` set after it: in place at the end of `out` while its block has the room (what has
    // gathered gone on to the sink first), else in `buf`; keepLine() then keeps the line. A code
    // beyond the table's has its line appended at once: the value is made at `buf`.
    __attribute__((always_inline)) char* lineStart(char* buf, std::size_t size, int c, char*& value)
    {
        spillIfFull();
        if (c < 0 || c > CodeTexts::kLast) {
            code(c);
            value = buf;
            return buf;
        }
        QByteArray::DataPtr& d = out.data_ptr();
        char* const start = d->ref.isShared() || std::size_t(d->size) + size >= d->alloc ? buf : d->data() + d->size;
        const CodeTexts& texts = codeTexts();
        std::memcpy(start, texts.text(c), CodeTexts::kSlot);
        value = start + texts.size(c);
        return start;
    }
    // The line made from lineStart()'s `start` to `end` kept.
    __attribute__((always_inline)) void keepLine(char* buf, char* start, char* end)
    {
        if (start == buf) {
            append(buf, int(end - buf));
            return;
        }
        QByteArray::DataPtr& d = out.data_ptr();
        d->size = int(end - d->data());
        *end = '\0';
    }

    __attribute__((always_inline)) void spillIfFull()
    {
        if (sink && !hold && !held && out.size() >= kChunk)
            spill();
    }
    void spill()
    {
        // A record whose codes are yet to be given their texts stays.
        const int sent = m_codesOtherwise || m_recordCodes ? std::min(m_recordFrom, out.size()) : out.size();
        const QByteArray rest = sent < out.size() ? out.mid(sent) : QByteArray();
        out.resize(sent);
        if (spilled)
            spilled->add(std::string_view(out.constData(), std::size_t(out.size())));
        if (!sinkFailed && !out.isEmpty() && !writeAll(*sink, out))
            sinkFailed = true;
        out.resize(0);
        out.append(rest);
        m_recordFrom = 0;
    }

    void code(int c)
    {
        spillIfFull();
        // Group codes as the format writes them: right-aligned in three places (or flush left, as
        // the file read wrote them).
        if (c >= 0 && c <= CodeTexts::kLast) {
            const CodeTexts& texts = codeTexts();
            append(texts.text(c), texts.size(c));
        } else {
            out.append(QByteArray::number(c).rightJustified(codesFlushLeft() ? 0 : 3, ' ') + '\n');
        }
    }
    void str(int c, const std::wstring& s)
    {
        if (c == 0) {
            recordForms = nullptr;
            recordStyle = 0;
            recordStarts();
        }
        if (dropped(c))
            return;
        // Line breaks cannot live inside a value: they are written as the escape "\U+000A", which the
        // reader turns back into a line break ("\P" means one only in multi-line texts); a lone
        // carriage return is dropped. A "\U+" that is part of the text has its backslash escaped,
        // so that it is not read as an escape ("\U+0000" excepted, which the reader keeps as written).
        const std::size_t n = s.size();
        std::string& t = m_scratch;
        if (t.size() < CodeTexts::kSlot + kCharBytes * n + 1)
            t.resize(CodeTexts::kSlot + kCharBytes * n + 1);
        char* value = nullptr;
        char* const start = lineStart(t.data(), CodeTexts::kSlot + kCharBytes * n + 1, c, value);
        char* w = value;
        for (std::size_t i = 0; i < n; ++i) {
            const wchar_t ch = s[i];
            if (ch >= 0x20 && ch < 0x80 && ch != L'\\') {
                *w++ = char(ch);
            } else if (ch == L'\\') {
                if (i + 2 < n && s[i + 1] == L'U' && s[i + 2] == L'+' && s.compare(i + 3, 4, L"0000") != 0) {
                    w = put(w, "\\U+005CU+");
                    i += 2;
                } else {
                    *w++ = '\\';
                }
            } else if (ch == L'\r') {
                if (i + 1 < n && s[i + 1] == L'\n') {
                    w = put(w, "\\U+000A");
                    ++i;
                }
            } else if (ch == L'\n') {
                w = put(w, "\\U+000A");
            } else if (!(w = codec ? appendEncoded(w, ch) : appendUtf8(w, ch))) {
                keepLine(t.data(), start, value);
                strThroughQString(s);
                return;
            }
        }
        *w++ = '\n';
        keepLine(t.data(), start, w);
    }
    // The last text written at one place of the writer (a property's name at its place among a
    // reference's values, an attribute's tag), with the line it made: written again as made while
    // the code and the text are the same. Most of a drawing's references write the same texts there,
    // in the same code page.
    struct RepeatedText {
        int code = -1;
        const QTextCodec* codec = nullptr;
        bool codesFlushLeft = false;
        std::wstring text;
        QByteArray written;   // the code's line and the text's, as str() writes them
    };
    void str(int c, const std::wstring& s, RepeatedText& last)
    {
        if (dropped(c))
            return;
        // What has gathered goes on to the sink first, as str() would send it: the line str() writes
        // then stands whole at the end of `out`.
        spillIfFull();
        if (last.code == c && last.codec == codec && last.codesFlushLeft == codesFlushLeft() && last.text == s) {
            append(last.written.constData(), last.written.size());
            return;
        }
        const int before = out.size();
        str(c, s);
        last.code = c;
        last.codec = codec;
        last.codesFlushLeft = codesFlushLeft();
        last.text = s;
        last.written = out.mid(before);
    }
    // A name the reader takes as its bytes, not as a text (a record's type, a section's), as read: a
    // lone carriage return in it, which str() drops, could make it a name of the file's structure.
    // The reader holds each byte as the character of its number (see recordName()).
    void name(int c, const std::wstring& s)
    {
        if (c == 0)
            recordStarts();
        if (dropped(c))
            return;
        code(c);
        out.append(QString::fromStdWString(s).toLatin1());
        out.append('\n');
    }
    // A value kept as read.
    void raw(int c, const std::string& value)
    {
        if (!dropped(c))
            rawLine(c, value);
    }
    // The same whatever the version (a pointer kept as written in a record of a later form).
    void rawLine(int c, const std::string& value)
    {
        char buf[64];
        if (value.size() + 1 + CodeTexts::kSlot > sizeof buf) {
            code(c);
            out.append(value.data(), int(value.size()));
            out.append('\n');
            return;
        }
        char* w = nullptr;
        char* const start = lineStart(buf, sizeof buf, c, w);
        std::memcpy(w, value.data(), value.size());
        w += value.size();
        *w++ = '\n';
        keepLine(buf, start, w);
    }
    // Made in place where called, so that the length of a name the writer gives (a record's type, a
    // subclass marker) is known when the program is built.
    __attribute__((always_inline)) void str(int c, const char* s) { str(c, s, std::strlen(s)); }
    void str(int c, const char* s, std::size_t length)
    {
        if (c == 0) {
            recordForms = nullptr;
            recordStyle = 0;
            recordStarts();
        }
        if (dropped(c))
            return;
        char buf[64];
        if (length + 1 + CodeTexts::kSlot > sizeof buf) {
            code(c);
            out.append(s, int(length));
            out.append('\n');
            return;
        }
        char* w = nullptr;
        char* const start = lineStart(buf, sizeof buf, c, w);
        std::memcpy(w, s, length);
        w += length;
        *w++ = '\n';
        keepLine(buf, start, w);
    }
    void real(int c, double v)
    {
        if (dropped(c))
            return;
        if (!std::isfinite(v))
            v = 0;
        char buf[CodeTexts::kSlot + dxfnumbers::kRealChars + 1];
        char* w = nullptr;
        char* const start = lineStart(buf, sizeof buf, c, w);
        // The line has the room of kRealChars for the value: its text is made there.
        const std::string_view text = realText(w, c, v);
        if (text.size() > dxfnumbers::kRealChars) {   // a text as read, of any length
            keepLine(buf, start, w);
            out.append(text.data(), int(text.size()));
            out.append('\n');
            return;
        }
        if (text.data() != w)
            std::memcpy(w, text.data(), text.size());
        w += text.size();
        *w++ = '\n';
        keepLine(buf, start, w);
    }
    // An angle in degrees: of the numbers the reader turns back into these radians (degrees
    // times kDegToRad), the one read, else the one of fewest digits, so that a drawing saved,
    // opened and saved again gives the same text, and an angle read is written as it was.
    void degrees(int c, double radians)
    {
        if (radians == 0) {   // the search below passes over +0, and would write 0 as "-0.0"
            real(c, radians);
            return;
        }
        real(c, fewestDigits(radians * kRadToDeg, [&](double degrees) { return degrees * kDegToRad == radians; }));
    }
    // Of the numbers next to `nearest` that the reader makes the same value of (`same`), one the
    // file wrote, else the one of fewest digits, the nearest of those (in a file of fixed decimals,
    // where the value read has as many digits as the others, the nearest); `nearest` when none is.
    template <class Same>
    double fewestDigits(double nearest, Same same) const
    {
        double best = nearest;
        std::size_t bestLength = SIZE_MAX;
        int bestDistance = 0;
        double candidate = nearest;
        for (int k = 0; k < 4; ++k)
            candidate = std::nextafter(candidate, -HUGE_VAL);
        for (int k = 0; k < 9; ++k, candidate = std::nextafter(candidate, HUGE_VAL)) {
            if (!same(candidate))
                continue;
            if (dxfnumbers::textRead(realTexts, candidate))
                return candidate;
            char buf[dxfnumbers::kRealChars];
            const std::size_t length = numbers.realDecimals > 0 ? 0 : std::size_t(dxfnumbers::shortest(buf, candidate) - buf);
            const int distance = std::abs(k - 4);
            if (length < bestLength || (length == bestLength && distance < bestDistance)) {
                best = candidate;
                bestLength = length;
                bestDistance = distance;
            }
        }
        return best;
    }
    void integer(int c, long long v)
    {
        if (dropped(c))
            return;
        char line[CodeTexts::kSlot + 64];
        char* w = nullptr;
        char* const start = lineStart(line, sizeof line, c, w);
        char buf[32];
        char* end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
        if (numbers.integersPadded != bool(recordStyle & NcDbForeignDrawingData::kIntegersOtherwise))
            if (const int width = dxfnumbers::paddedWidth(c); end - buf < width) {
                std::memset(w, ' ', std::size_t(width - (end - buf)));
                w += width - (end - buf);
            }
        std::memcpy(w, buf, std::size_t(end - buf));
        w += end - buf;
        *w++ = '\n';
        keepLine(line, start, w);
    }
    void handle(int c, std::int64_t h)
    {
        if (dropped(c))
            return;
        if (handleLeftOut(c)) {
            // Left out of the file, an object still has one in memory.
            if (files && h > 0)
                files->of(h);
            return;
        }
        fileHandle(c, files ? files->of(h) : h);
    }
    // A handle of the file as it is (see FileHandles::of()).
    void fileHandle(int c, std::int64_t h)
    {
        if (dropped(c) || handleLeftOut(c))
            return;
        // In hexadecimal, all 64 bits: in upper case, or in lower case where the file wrote so.
        char buf[CodeTexts::kSlot + 32];
        char* start = nullptr;
        char* const line = lineStart(buf, sizeof buf, c, start);
        char digits[16];
        char* first = digits + sizeof digits;
        auto rest = std::uint64_t(h);
        const bool ownOtherwise = c == 5 && (recordStyle & NcDbForeignDrawingData::kOwnHandleOtherwise);
        const char* const hex = numbers.handlesInLowerCase != ownOtherwise ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            *--first = hex[rest & 15];
            rest >>= 4;
        } while (rest != 0);
        const auto length = std::size_t(digits + sizeof digits - first);
        std::memcpy(start, first, length);
        char* end = start + length;
        *end++ = '\n';
        keepLine(buf, line, end);
    }
    void point(int c, const NcGePoint3d& p)
    {
        real(c, p.x);
        real(c + 10, p.y);
        real(c + 20, p.z);
    }
    void vector(int c, const NcGeVector3d& v)
    {
        real(c, v.x);
        real(c + 10, v.y);
        real(c + 20, v.z);
    }

    // The text the reader makes of bytes kept as read (see dxfcodepage::decoded), made without Qt's
    // conversion where that gives the same: bytes of no backslash (so of no escape), each a
    // character of its own (ASCII in UTF-8, or any byte of a Windows code page of one byte a
    // character). False, nothing made, for other bytes.
    bool decodedAlike(std::string_view bytes, std::wstring& text) const
    {
        const std::array<char16_t, 256>* bytesRead = nullptr;
        if (codec) {
            bytesRead = bytesOfCodePage();
            if (!bytesRead)
                return false;
        }
        text.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == '\\' || (!bytesRead && b >= 0x80))
                return false;
            text[i] = bytesRead ? wchar_t((*bytesRead)[b]) : wchar_t(b);
        }
        return true;
    }

private:
    // The character of each byte in the code page, asked of the codec once; null for a page that
    // is not of one byte a character.
    const std::array<char16_t, 256>* bytesOfCodePage() const
    {
        if (m_bytesReadBy != codec) {
            m_bytesReadBy = codec;
            m_bytesReadOk = codec->mibEnum() >= 2250 && codec->mibEnum() <= 2258;   // windows-1250 to 1258
            for (int b = 0; m_bytesReadOk && b < 256; ++b) {
                const char byte = char(b);
                const QString c = codec->toUnicode(&byte, 1);
                m_bytesReadOk = c.size() == 1 && !c[0].isSurrogate();
                m_bytesRead[std::size_t(b)] = m_bytesReadOk ? char16_t(c[0].unicode()) : 0;
            }
        }
        return m_bytesReadOk ? &m_bytesRead : nullptr;
    }
    mutable std::array<char16_t, 256> m_bytesRead{};
    mutable const QTextCodec* m_bytesReadBy = nullptr;
    mutable bool m_bytesReadOk = false;

    const CodeTexts& codeTexts() const { return codesFlushLeft() ? kCodesFlushLeft : kCodesAligned; }
    bool codesFlushLeft() const { return numbers.codesFlushLeft != m_codesOtherwise; }

    // A record starts: the one before it is given its codes' texts (see codesOfRecord).
    void recordStarts()
    {
        if (__builtin_expect(m_codesOtherwise || m_recordCodes, 0))
            giveCodeTexts();
        m_recordFrom = out.size();
    }
    void giveCodeTexts();
    bool m_codesOtherwise = false;
    const std::vector<NcDbForeignDrawingData::CodeText>* m_recordCodes = nullptr;
    int m_recordFrom = 0;   // where the record being written starts in `out`

    // The most bytes a character of a text is written in: "\U+XXXX" (seven; "\U+005CU+" stands for
    // three), a code page's bytes for it (a page switching to another alphabet and back takes eight).
    static constexpr int kCharBytes = 16;

    template <std::size_t N>
    static char* put(char* w, const char (&text)[N])
    {
        std::memcpy(w, text, N - 1);
        return w + N - 1;
    }

    // After the character's bytes; null for what is no character (a surrogate half, a value beyond
    // Unicode).
    static char* appendUtf8(char* w, wchar_t wide)
    {
        const auto ch = std::uint32_t(wide);
        if (ch < 0x80) {
            *w++ = char(ch);
        } else if (ch < 0x800) {
            *w++ = char(0xC0 | (ch >> 6));
            *w++ = char(0x80 | (ch & 0x3F));
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            return nullptr;
        } else if (ch < 0x10000) {
            *w++ = char(0xE0 | (ch >> 12));
            *w++ = char(0x80 | ((ch >> 6) & 0x3F));
            *w++ = char(0x80 | (ch & 0x3F));
        } else if (ch <= 0x10FFFF) {
            *w++ = char(0xF0 | (ch >> 18));
            *w++ = char(0x80 | ((ch >> 12) & 0x3F));
            *w++ = char(0x80 | ((ch >> 6) & 0x3F));
            *w++ = char(0x80 | (ch & 0x3F));
        } else {
            return nullptr;
        }
        return w;
    }

    // A character in the code page, as "\U+XXXX" where the page lacks it; null for what is no
    // character of the page's reach.
    char* appendEncoded(char* w, wchar_t wide)
    {
        const auto ch = std::uint32_t(wide);
        if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            return nullptr;
        const EncodedChar& encoded = encodedChar(ch);
        if (encoded.size == EncodedChar::kNone)
            return nullptr;
        if (encoded.size == 1) {   // a character of a one-byte page
            *w = encoded.bytes[0];
            return w + 1;
        }
        if (encoded.size != EncodedChar::kEscaped) {
            std::memcpy(w, encoded.bytes, encoded.size);
            return w + encoded.size;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(ch));
        w = put(w, "\\U+");
        std::memcpy(w, buf, 4);
        return w + 4;
    }

    // A character of the code page as appendEncoded() writes it: its bytes, else kEscaped for a
    // character the page lacks, kNone for one of more bytes than a character may take.
    struct EncodedChar {
        static constexpr unsigned char kUnknown = 0xFF, kEscaped = 0xFE, kNone = 0xFD;
        unsigned char size = kUnknown;
        char bytes[kCharBytes];
    };
    // Asked of the codec once a character for each code page: a text's characters repeat, and
    // each question opens the codec's converter anew.
    const EncodedChar& encodedChar(std::uint32_t ch)
    {
        if (m_encodedBy != codec) {
            m_encoded.assign(0x10000, EncodedChar());
            m_encodedBy = codec;
        }
        EncodedChar& known = m_encoded[ch];
        if (known.size != EncodedChar::kUnknown)
            return known;
        const QChar c{ushort(ch)};
        if (!codec->canEncode(c)) {
            known.size = EncodedChar::kEscaped;
        } else if (const QByteArray bytes = codec->fromUnicode(&c, 1); bytes.size() > kCharBytes) {
            known.size = EncodedChar::kNone;
        } else {
            std::memcpy(known.bytes, bytes.constData(), std::size_t(bytes.size()));
            known.size = static_cast<unsigned char>(bytes.size());
        }
        return known;
    }
    std::vector<EncodedChar> m_encoded;   // by character, for the code page m_encodedBy
    const QTextCodec* m_encodedBy = nullptr;

    // What is no character is left to Qt's conversion (its replacement characters).
    void strThroughQString(const std::wstring& s)
    {
        QString q = QString::fromStdWString(s);
        q.replace(QRegularExpression(QStringLiteral("\\\\U\\+(?!0000)")), QStringLiteral("\\U+005CU+"));
        q.replace(QLatin1String("\r\n"), QLatin1String("\\U+000A")).replace(QLatin1Char('\n'), QLatin1String("\\U+000A"));
        q.remove(QLatin1Char('\r'));
        out.append(q.toUtf8());
        out.append('\n');
    }

    // The text of a real as written(), taken from those written lately where this code wrote this
    // value already: a drawing writes the same few values over and over (its attributes' height, its
    // references' property values), each of which takes a search for its shortest digits. Made at
    // `number`, of kRealChars bytes, but for a text read, which stays where it is kept.
    std::string_view realText(char* number, int c, double v)
    {
        if (m_realsStyle.realTexts != realTexts || !sameStyle(m_realsStyle.numbers, numbers)) {
            for (RealWritten& r : m_realsWritten)
                r.code = -1;
            m_realsStyle = {numbers, realTexts};
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        if (recordForms)
            for (const NcDbForeignDrawingData::RealForm& f : *recordForms)
                if (f.code == c && f.bits == bits)
                    return f.text;
        RealWritten& last = m_realsWritten[(bits ^ (bits >> 31) ^ (std::uint64_t(unsigned(c)) * 0x9E3779B1u)) % kRealsWritten];
        // Copied whole, a copy of known length being a few moves rather than a call.
        if (last.code == c && last.bits == bits) {
            std::memcpy(number, last.text, dxfnumbers::kRealChars);
            return {number, last.size};
        }
        const std::string_view text = dxfnumbers::written(number, v, numbers, realTexts);
        if (text.size() <= dxfnumbers::kRealChars) {
            last.code = c;
            last.bits = bits;
            last.size = static_cast<unsigned char>(text.size());
            if (text.data() == number)
                std::memcpy(last.text, number, dxfnumbers::kRealChars);
            else
                std::memcpy(last.text, text.data(), text.size());
        }
        return text;
    }
    static bool sameStyle(const dxfnumbers::Style& a, const dxfnumbers::Style& b)
    {
        return a.realsWithoutPoint == b.realsWithoutPoint && a.integersPadded == b.integersPadded
            && a.codesFlushLeft == b.codesFlushLeft && a.linesEndInCrLf == b.linesEndInCrLf
            && a.exponentsOfThreeDigits == b.exponentsOfThreeDigits && a.realDecimals == b.realDecimals
            && a.handlesInLowerCase == b.handlesInLowerCase;
    }
    struct RealWritten {
        int code = -1;
        std::uint64_t bits = 0;
        unsigned char size = 0;
        char text[dxfnumbers::kRealChars];
    };
    static constexpr std::size_t kRealsWritten = 64;
    std::array<RealWritten, kRealsWritten> m_realsWritten;
    struct {
        dxfnumbers::Style numbers;
        const dxfnumbers::RealTexts* realTexts = nullptr;
    } m_realsStyle;

    std::string m_scratch;
};

// The number a kept value holds, as Qt reads it (blanks around it allowed, 0 for what is no number):
// a plain number, most of a drawing, is taken without making a text of it.
inline double keptNumber(const std::string& value)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* begin = value.data();
    const char* end = begin + value.size();
    while (begin != end && blank(*begin))
        ++begin;
    while (end != begin && blank(end[-1]))
        --end;
    // A plain decimal's digits and power of ten are exact doubles: their quotient is the correctly
    // rounded value, as from_chars() gives it.
    if (dxfnumbers::PlainDecimal d; dxfnumbers::plainDecimal(std::string_view(begin, std::size_t(end - begin)), d)) {
        const double v = double(d.digits) / dxfnumbers::kTens[d.fraction];
        return d.negative ? -v : v;
    }
    double v = 0;
    if (const auto read = std::from_chars(begin, end, v); read.ec == std::errc() && read.ptr == end && std::isfinite(v))
        return v;
    return QByteArray::fromStdString(value).trimmed().toDouble();
}

// Handles in the order of their 64 bits, as the format orders them.
inline bool unsignedLess(std::int64_t a, std::int64_t b) { return std::uint64_t(a) < std::uint64_t(b); }

inline NcGePoint3d toOcs(const NcGeVector3d& normal, const NcGePoint3d& p)
{
    if (normal.isEqualTo(NcGeVector3d::kZAxis))
        return p;
    return NcGeMatrix3d::worldToPlane(normal) * p;
}

// The way back, as the reader takes a point of an entity's plane into the world.
inline NcGePoint3d fromOcs(const NcGeVector3d& normal, const NcGePoint3d& p)
{
    return normal.isEqualTo(NcGeVector3d::kZAxis) ? p : NcGeMatrix3d::planeToWorld(normal) * p;
}

} // namespace dxfwrite
