#include "measures/ImportEncodingChoice.h"

#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// What the UTF-8 decoder says of the whole text at once.
bool decodesWhole(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

TEST(ImportEncodingChoice, Utf8TestAgreesWithTheDecoder)
{
    const struct
    {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"Name;Date;1.5\n", true},
        {"\xd0\x98\xd0\xbc\xd1\x8f;\xd0\x94\xd0\xb0\xd1\x82\xd0\xb0\n\xd0\x94\xd0\x9c.001;1", true},  // Cyrillic
        {"\xef\xbb\xbf\xd0\x98;1\n\xef\xbb\xbf", true},        // a byte-order mark first and inside
        {"\xc8\xec\xff;\xc4\xe0\xf2\xe0", false},               // Windows-1251
        {"ok;\xd0", false},                                      // cut at the end
        {"\xd0;ok", false},                                      // cut before ASCII
        {"\xc0\xaf", false},                                     // overlong
        {"\xed\xa0\x80", false},                                 // a surrogate
        {"\xf4\x90\x80\x80", false},                             // beyond U+10FFFF
        {"a\x80z", false},                                       // a lone continuation byte
        {"\xf0\x9f\x98\x80;\xe2\x82\xac", true},                 // four and three bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
        EXPECT_EQ(isValidUtf8(c.bytes), decodesWhole(c.bytes)) << c.bytes.toHex().toStdString();
    }
}
