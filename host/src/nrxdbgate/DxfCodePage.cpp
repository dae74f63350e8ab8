#include "DxfCodePage.h"

#include <QTextCodec>

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dxfcodepage {

QByteArray codecOf(std::string_view codePage)
{
    const std::string_view ansi = "ANSI_";
    if (codePage.substr(0, ansi.size()) == ansi && codePage.size() > ansi.size())
        return QByteArray("Windows-") + QByteArray(codePage.data() + ansi.size(), int(codePage.size() - ansi.size()));
    return "Windows-1252";
}

namespace {

// The first byte beyond ASCII in [p, end), or end.
const char* beyondAscii(const char* p, const char* end)
{
#ifdef __SSE2__
    // Sixty-four bytes a step while they are all ASCII (the high bits of four loads at once), as
    // most of a drawing is; the step that holds one looked through sixteen at a time.
    const auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    for (; end - p >= 64; p += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(load(p), load(p + 16)), _mm_or_si128(load(p + 32), load(p + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; end - p >= 16; p += 16) {
        const int high = _mm_movemask_epi8(load(p));
        if (high != 0)
            return p + __builtin_ctz(unsigned(high));
    }
#endif
    while (p != end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

} // namespace

void LikelyCodec::add(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        if (!m_utf8) {   // no longer UTF-8: only the pairs of bytes beyond ASCII count
            addPairs(p, end);
            return;
        }
        // Runs of ASCII outside a UTF-8 sequence, most of a drawing, passed over sixteen bytes at a
        // time: they leave the guess as it is.
        if (m_continuations <= 0 && passAscii(p, end))
            break;
        const auto b = static_cast<unsigned char>(*p++);
        if (b < 0x80) {
            m_utf8 = m_utf8 && m_continuations == 0;
            m_continuations = 0;
            m_last = b;
            continue;
        }
        m_beyondAscii = true;
        if (m_last >= 0x80)
            m_pairs.set(std::size_t(m_last - 0x80) * 128 + (b - 0x80));
        m_last = b;
        if (!m_utf8)
            continue;
        if (m_continuations > 0) {
            m_utf8 = (b & 0xC0) == 0x80;
            --m_continuations;
        } else {
            m_continuations = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
            m_utf8 = m_continuations > 0;
        }
    }
}

bool LikelyCodec::passAscii(const char*& p, const char* end)
{
    const char* const ascii = p;
    p = beyondAscii(p, end);
    if (p != ascii)
        m_last = 0;
    return p == end;
}

void LikelyCodec::addPairs(const char* p, const char* end)
{
    const auto pair = [this](unsigned first, unsigned second) { m_pairs[std::size_t(first - 0x80) * 128 + (second - 0x80)] = true; };
    while (p != end) {
        if (passAscii(p, end))
            break;
        m_beyondAscii = true;
        unsigned last = m_last;
#ifdef __SSE2__
        // Sixteen bytes at a time from the first beyond ASCII, the pairs in them told by the high
        // bits of each byte and of its neighbour: a byte at a time, the end of each name (a run of
        // a few bytes beyond ASCII) was a turn hard to foresee.
        if (end - p >= 16) {
            const auto bytes = reinterpret_cast<const unsigned char*>(p);
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (last >= 0x80)   // with the byte before them (the first is beyond ASCII)
                pair(last, bytes[0]);
            bool recent = false;
            for (const std::array<char, 16>& seen : m_recent)
                recent = recent
                      || _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_loadu_si128(reinterpret_cast<const __m128i*>(seen.data())))) == 0xFFFF;
            if (!recent) {
                const unsigned high = unsigned(_mm_movemask_epi8(chunk));
                for (unsigned both = high & (high >> 1); both != 0; both &= both - 1) {
                    const unsigned k = unsigned(__builtin_ctz(both));
                    pair(bytes[k], bytes[k + 1]);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_recent[std::size_t(m_recentNext)].data()), chunk);
                m_recentNext = (m_recentNext + 1) % kRecent;
            }
            m_last = bytes[15];
            p += 16;
            continue;
        }
#endif
        for (; p != end && static_cast<unsigned char>(*p) >= 0x80; ++p) {
            const unsigned b = static_cast<unsigned char>(*p);
            if (last >= 0x80)
                pair(last, b);
            last = b;
        }
        m_last = static_cast<unsigned char>(last);
    }
    m_continuations = 0;
}

QByteArray LikelyCodec::codec() const
{
    if (!m_beyondAscii)   // plain ASCII: the format's default, in which a text escapes what it lacks
        return "Windows-1252";
    if (m_utf8 && m_continuations == 0)
        return "UTF-8";
    // The bytes of each pair, and those of them in the range of Cyrillic small letters in
    // Windows-1251: Russian words are written wholly beyond ASCII and mostly in small letters, where
    // accented Latin letters in Windows-1252 seldom stand side by side, and mostly as capitals then.
    std::size_t bytes = 0, small = 0;
    for (std::size_t first = 0; first < 128; ++first)
        for (std::size_t second = 0; second < 128; ++second)
            if (m_pairs.test(first * 128 + second)) {
                bytes += 2;
                small += (first >= 0x60 ? 1 : 0) + (second >= 0x60 ? 1 : 0);
            }
    return bytes > 0 && small * 2 > bytes ? "Windows-1251" : "Windows-1252";
}

ByteTable::ByteTable(QTextCodec* codec)
{
    if (!codec)
        return;
    // Each byte alone, then all of them in one text: a code page of one byte a character gives
    // one character for each, and the same in a text as alone.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString one = codec->toUnicode(&byte, 1);
        if (one.size() != 1 || one.at(0).isSurrogate())
            return;
        m_chars[std::size_t(b)] = wchar_t(one.at(0).unicode());
        all[b] = byte;
    }
    const QString whole = codec->toUnicode(all);
    if (whole.size() != 256)
        return;
    for (int b = 0; b < 256; ++b)
        if (wchar_t(whole.at(b).unicode()) != m_chars[std::size_t(b)])
            return;
    m_usable = true;
}

QString decoded(QTextCodec* codec, std::string_view bytes)
{
    const QString s = codec ? codec->toUnicode(bytes.data(), int(bytes.size())) : QString::fromUtf8(bytes.data(), int(bytes.size()));
    int at = s.indexOf(QLatin1String("\\U+"));
    if (at < 0)
        return s;
    // Copied once, the escapes replaced on the way: a replacement in place moves the rest of the
    // text, and a long text of many escapes cost the square of its length.
    QString out;
    out.reserve(s.size());
    int copied = 0;
    while (at >= 0) {
        bool ok = false;
        const uint cp = s.midRef(at + 3, 4).toUInt(&ok, 16);
        if (ok && cp != 0 && s.size() >= at + 7) {
            out.append(s.midRef(copied, at - copied)).append(QChar(cp));
            copied = at + 7;
            at = s.indexOf(QLatin1String("\\U+"), copied);
        } else {
            at = s.indexOf(QLatin1String("\\U+"), at + 3);
        }
    }
    return out.append(s.midRef(copied));
}

} // namespace dxfcodepage
