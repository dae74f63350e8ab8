#include "DxfCodePage.h"

#include <QTextCodec>

namespace dxfcodepage {

QByteArray codecOf(std::string_view codePage)
{
    const std::string_view ansi = "ANSI_";
    if (codePage.substr(0, ansi.size()) == ansi && codePage.size() > ansi.size())
        return QByteArray("Windows-") + QByteArray(codePage.data() + ansi.size(), int(codePage.size() - ansi.size()));
    return "Windows-1252";
}

namespace {

// The length of the UTF-8 sequence at p, 0 when none starts there.
std::size_t utf8Sequence(const unsigned char* p, const unsigned char* end)
{
    const unsigned b = *p;
    const std::size_t n = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (n == 0 || std::size_t(end - p) < n)
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

QByteArray likelyCodec(std::string_view sample)
{
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
    const auto* end = p + sample.size();
    bool utf8 = true;
    // Bytes beyond ASCII that stand next to another such byte (in a word of a script written
    // wholly beyond ASCII), and those of them in the range of Cyrillic small letters in
    // Windows-1251: Russian words are mostly small letters, where a run of accented Latin letters
    // in Windows-1252 is rare and mostly capitals.
    std::size_t inRuns = 0, small = 0;
    bool beyondAscii = false;
    for (const unsigned char* q = p; q != end; ++q) {
        if (*q < 0x80)
            continue;
        beyondAscii = true;
        if (utf8) {
            if (const std::size_t n = utf8Sequence(q, end)) {
                q += n - 1;
                continue;
            }
            utf8 = false;
        }
        const bool run = (q != p && q[-1] >= 0x80) || (q + 1 != end && q[1] >= 0x80);
        if (run) {
            ++inRuns;
            small += *q >= 0xE0 ? 1 : 0;
        }
    }
    if (!beyondAscii)   // plain ASCII: the format's default, in which a text escapes what it lacks
        return "Windows-1252";
    if (utf8)
        return "UTF-8";
    return inRuns > 0 && small * 2 > inRuns ? "Windows-1251" : "Windows-1252";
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
