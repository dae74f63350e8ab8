/*
 * Holds the indented JSON writer to the output of Qt's own QJsonDocument, which serves as the
 * expected text. The writer hands its text to a callback in pieces, and can take byte arrays from
 * a Base64Values store, which the JSON tree only refers to. The tests compare whole documents,
 * then documents with stored bytes against the same ones with base64 inline, and last the piece
 * sizes and the stop when the callback returns false.
 */
#include "exchange/JsonIndentedWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Joins the pieces into one text through a callback that accepts everything. Without values there
// is no store to look references up in, so every text must be written as it stands.
QByteArray written(const QJsonObject& root, const Base64Values* values = nullptr)
{
    QByteArray text;
    const bool ok = JsonIndentedWriter(
                        [&](const char* data, qint64 size) {
                            text.append(data, int(size));
                            return true;
                        },
                        values)
                        .writeDocument(root);
    EXPECT_TRUE(ok);
    return text;
}

// Repeatable bytes: the same seed gives the same array, so a failure can be reproduced. The seed
// wraps as an unsigned number, and each byte is taken from its bits 16 to 23.
QByteArray noise(int size, uint seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

} // namespace

// The text is the JSON library's indented text, byte for byte: the layout of empty and nested
// containers, every number form and every kind of character.
TEST(JsonIndentedWriter, WritesWhatTheJsonLibraryWrites)
{
    // The values around 2^64 and its nearest neighbours lie where a double stops fitting a 64-bit
    // integer, a likely place for two number formats to part. JSON has no form for infinity and
    // NaN; what is expected there is whatever Qt writes.
    const double numbers[] = {0.0, -0.0, 1.0, -7.0, 42.0, 0.1, 1e-6, 1.5, -2.25, 1e15, 3e15, 1e18, 123456789012345678.0,
                              9007199254740993.0, std::ldexp(1.0, 64), std::nextafter(std::ldexp(1.0, 64), 0.0),
                              std::nextafter(std::ldexp(1.0, 64), 1e300), std::ldexp(1.0, 65), 3.6e19, 1e20, 1.5e20, 1e300,
                              5e-324, 39.0000001, 6000000.1234567, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(), std::nan("")};
    QJsonArray numberArray;
    for (const double n : numbers)
        numberArray.append(n);
    // Includes halves of surrogate pairs without their partner, and a NUL followed by 0, which has
    // the shape of a reference to stored bytes but must stay a text here.
    const QString texts[] = {QString(), QStringLiteral("plain"), QStringLiteral("\"quoted\" \\ back/slash"),
                             QStringLiteral("\b\f\n\r\t"), QString::fromUtf16(u"\u0001\u001f\u007f"),
                             QStringLiteral("осмотр é ✓"), QString::fromUtf16(u"\U0001D11E"),
                             QString(QChar(0xD800)) + QLatin1Char('x'), QString(QChar(0xDC00)), QString(QChar(0xD800)),
                             QString(QChar(0)) + QStringLiteral("0"), QString(QChar(0))};
    QJsonArray textArray;
    for (const QString& t : texts)
        textArray.append(t);
    // The same texts serve as member names, so the escaping of keys is checked along with that of
    // values.
    QJsonObject keys;
    for (const QString& t : texts)
        keys.insert(t, t);

    const struct {
        const char* name;
        QJsonObject root;
    } cases[] = {
        {"empty", QJsonObject()},
        {"scalars", QJsonObject{{"null", QJsonValue()}, {"true", true}, {"false", false}, {"text", "t"}, {"number", 1}}},
        {"empty containers", QJsonObject{{"a", QJsonArray()}, {"o", QJsonObject()},
                                         {"nested", QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{QJsonArray{}}}}}},
        {"deep", QJsonObject{{"a", QJsonObject{{"b", QJsonArray{QJsonObject{{"c", QJsonArray{1, "2", QJsonObject{{"d", 3}}}}}}}}}}},
        {"numbers", QJsonObject{{"n", numberArray}}},
        {"texts", QJsonObject{{"t", textArray}, {"keys", keys}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.root), QJsonDocument(c.root).toJson(QJsonDocument::Indented)) << c.name;
}

// Bytes kept aside are written as their base64 text, whatever their size beside the pieces they are
// encoded in, and a text that only looks like a reference stays a text.
TEST(JsonIndentedWriter, WritesKeptBytesAsTheirBase64)
{
    Base64Values values;
    QJsonObject withReferences, withTexts;
    QJsonArray photos, texts;
    // Sizes 0 to 4 give every base64 padding. 3 * 16 * 1024 = 49152 bytes make exactly 65536
    // characters, tried with one byte less and one more: a piece cut at a size not divisible by
    // three would put padding in the middle of the text.
    for (const int size : {0, 1, 2, 3, 4, 3 * 16 * 1024 - 1, 3 * 16 * 1024, 3 * 16 * 1024 + 1, 300001}) {
        const QByteArray bytes = noise(size, uint(size));
        photos.append(values.add(bytes));
        texts.append(QString::fromLatin1(bytes.toBase64()));
    }
    // All begin with NUL as a reference does, but name nothing stored: 99 is past the ten entries
    // this test adds, and the others are no index at all.
    const QString lookalikes[] = {QString(QChar(0)) + QStringLiteral("99"), QString(QChar(0)) + QStringLiteral("-1"),
                                  QString(QChar(0)) + QStringLiteral("x"), QString(QChar(0))};
    for (const QString& text : lookalikes) {
        photos.append(text);
        texts.append(text);
    }
    withReferences.insert("photos", photos);
    withReferences.insert("photo", values.add(QByteArray("\x89PNG")));
    withTexts.insert("photos", texts);
    withTexts.insert("photo", QString::fromLatin1(QByteArray("\x89PNG").toBase64()));
    EXPECT_EQ(written(withReferences, &values), QJsonDocument(withTexts).toJson(QJsonDocument::Indented));
}

// The text goes out in pieces as it is made, and a refused piece ends the writing.
TEST(JsonIndentedWriter, HandsTheTextOnInPiecesAndStopsWhenRefused)
{
    Base64Values values;
    QJsonArray photos;
    // 100000 bytes become 133336 characters of base64, so twenty photos give some 2.67 million,
    // above the bound asserted below.
    for (uint i = 0; i < 20; ++i)
        photos.append(values.add(noise(100000, i)));
    const QJsonObject root{{"photos", photos}};
    const QByteArray whole = written(root, &values);
    ASSERT_GT(whole.size(), 2000000);

    QVector<qint64> pieces;
    // Accepts the first two pieces and refuses the third.
    const auto put = [&](const char*, qint64 size) {
        pieces.append(size);
        return pieces.size() < 3;
    };
    EXPECT_FALSE(JsonIndentedWriter(put, &values).writeDocument(root));
    // Exactly three calls: nothing more may be handed over after the refusal, not even closing
    // brackets.
    ASSERT_EQ(pieces.size(), 3);
    // Each piece stays small beside the whole text, which shows that the document is not gathered
    // in memory first.
    for (const qint64 size : pieces)
        EXPECT_LT(size, 200 * 1024);
}
