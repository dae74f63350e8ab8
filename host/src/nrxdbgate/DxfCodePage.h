#pragma once

// The code page of a drawing's texts. A file from before DXF 2007 says it in $DWGCODEPAGE; one
// that does not is read by its likely code page, told by its bytes.

#include <QByteArray>
#include <QString>

#include <array>
#include <bitset>
#include <string>
#include <string_view>

class QTextCodec;

namespace dxfcodepage {

// The codec name ("Windows-1251") of a $DWGCODEPAGE value ("ANSI_1251"); Windows-1252 for one of
// no ANSI code page.
QByteArray codecOf(std::string_view codePage);

// The likely codec of texts in a file that does not say, told by its bytes, given in pieces in
// their order: "UTF-8" when there are bytes beyond ASCII and each stands in a UTF-8 sequence, else
// "Windows-1251" when they stand in words of Cyrillic small letters, else "Windows-1252", the
// format's default. A save writes a name as often as the records that name it (a block's name in
// its record, its definition and each insertion): the guess weighs which pairs of neighbouring
// bytes the file holds, not how often, so that the saved file is read in the same code page.
class LikelyCodec {
public:
    void add(std::string_view bytes);
    QByteArray codec() const;
    // Whether any byte beyond ASCII was given, without which the guess is the format's default.
    bool anyBeyondAscii() const { return m_beyondAscii; }

private:
    void addPairs(const char* p, const char* end);
    // Passes over a run of ASCII, which parts the bytes beyond it from those
    // before; true at the end of the bytes.
    bool passAscii(const char*& p, const char* end);
    std::bitset<128 * 128> m_pairs;   // pairs of neighbouring bytes beyond ASCII seen
    // The last few sixteen bytes whose pairs addPairs() took, each starting with a byte beyond
    // ASCII: a drawing names its few layers over and over, and the same bytes add no pair again.
    static constexpr int kRecent = 4;
    std::array<std::array<char, 16>, kRecent> m_recent{};
    int m_recentNext = 0;
    bool m_beyondAscii = false;
    bool m_utf8 = true;
    int m_continuations = 0;   // bytes the UTF-8 sequence under way still lacks
    unsigned char m_last = 0;
};

// The text of a value written in a code page (null: UTF-8), its "\U+XXXX" escapes of characters
// outside the page decoded; "\U+0000" stays as written, as a text ends at its first NUL.
QString decoded(QTextCodec* codec, std::string_view bytes);

// The texts of a code page of one byte a character (the Windows code pages of Europe, Cyrillic,
// Greek, Turkish...) decoded by a table of its 256 characters, taken from the codec once: the
// codec makes a converter for every text it decodes, which cost a drawing in such a code page
// more than all the rest of its reading. A codec of more bytes a character, or one whose bytes
// decode otherwise in a text than alone, gives no table, and its texts are decoded by decoded().
class ByteTable {
public:
    explicit ByteTable(QTextCodec* codec);
    bool usable() const { return m_usable; }
    // What decoded() gives, as wide characters, for a text without a backslash (no escape); false,
    // having decoded nothing, for one with.
    bool decode(std::string_view bytes, std::wstring& out) const
    {
        if (bytes.find('\\') != std::string_view::npos)
            return false;
        out.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out[i] = m_chars[static_cast<unsigned char>(bytes[i])];
        return true;
    }

private:
    std::array<wchar_t, 256> m_chars{};
    bool m_usable = false;
};

} // namespace dxfcodepage
