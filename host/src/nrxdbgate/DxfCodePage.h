#pragma once

// The code page of a drawing's texts. A file from before DXF 2007 says it in $DWGCODEPAGE; one
// that does not is read by its likely code page, told by its bytes.

#include <QByteArray>
#include <string_view>

namespace dxfcodepage {

// The codec name ("Windows-1251") of a $DWGCODEPAGE value ("ANSI_1251"); Windows-1252 for one of
// no ANSI code page.
QByteArray codecOf(std::string_view codePage);

// The likely codec of texts in a file that does not say: "UTF-8" when there are bytes beyond
// ASCII and each stands in a UTF-8 sequence, else "Windows-1251" when they stand in words of
// Cyrillic small letters, else "Windows-1252", the format's default.
QByteArray likelyCodec(std::string_view sample);

} // namespace dxfcodepage
