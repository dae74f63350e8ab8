#pragma once

// The code page of a drawing's texts. A file from before DXF 2007 says it in $DWGCODEPAGE; one
// that does not is read by its likely code page, told by its bytes.

#include <QByteArray>
#include <QString>

#include <bitset>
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

private:
    std::bitset<128 * 128> m_pairs;   // pairs of neighbouring bytes beyond ASCII seen
    bool m_beyondAscii = false;
    bool m_utf8 = true;
    int m_continuations = 0;   // bytes the UTF-8 sequence under way still lacks
    unsigned char m_last = 0;
};

// The text of a value written in a code page (null: UTF-8), its "\U+XXXX" escapes of characters
// outside the page decoded; "\U+0000" stays as written, as a text ends at its first NUL.
QString decoded(QTextCodec* codec, std::string_view bytes);

} // namespace dxfcodepage
