/*
 * Tests how database values become JSON and SQL text, and how exchange files are named, read and
 * written. The value tests pin down when text may turn into a number or a boolean without loss.
 * The file tests pack their input with zlib directly, so the reader is checked against data its
 * own writer did not make; the writer is then checked through the reader. The last two tests also
 * look at the folder, since a failed write must leave the earlier file and nothing else.
 */
#include "support/RequiredTools.h"
#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeValues.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Packs everything in a single deflate call, which works because the buffer holds the worst case:
// compressBound plus 64 bytes for the gzip header and trailer. Adding 16 to the window bits of 15
// asks zlib for the gzip format instead of its own.
QByteArray gzipBytes(const QByteArray& data)
{
    QByteArray out(int(compressBound(uLong(data.size()))) + 64, '\0');
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // zlib takes a non-const input pointer but does not write through it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(int(s.total_out));
    deflateEnd(&s);
    return out;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(ExchangeValues, EncodingRulesOneByOne)
{
    // isNull is kept apart from the text because an empty value and a NULL differ: an empty photo
    // is an empty string, a NULL becomes JSON null.
    struct Case {
        const char* column;
        QByteArray text;
        bool isNull;
        QJsonValue expected;
    };
    // QJsonValue compares type as well as content, so the string "12" for element_id and the
    // number 12 for number are different results. Bytea columns arrive as \x and hex and leave as
    // base64: \x89504e47 becomes iVBORw==. The value 9007199254740993 is 2^53 + 1, which no double
    // can hold, so it stays text and keeps its last digit.
    const Case cases[] = {
        {"note", QByteArray(), true, QJsonValue(QJsonValue::Null)},
        {"photos", "\\x89504e47", false, QString::fromLatin1(QByteArray("\x89PNG").toBase64())},
        {"content", "\\x00ff", false, QString::fromLatin1(QByteArray("\x00\xff", 2).toBase64())},
        {"photo", "", false, QString()},
        {"element_id", "12", false, QStringLiteral("12")},
        {"id", "7", false, QStringLiteral("7")},
        {"state_id", "true", false, QStringLiteral("true")},
        {"number", "12", false, 12.0},
        {"note", "100", false, 100.0},
        {"h", "-1.25", false, -1.25},
        // A number only where the file holds the same text: a note stays its text.
        {"note", "007", false, QStringLiteral("007")},
        {"note", "1.50", false, QStringLiteral("1.50")},
        {"note", "1.5", false, 1.5},
        {"note", "-0", false, QStringLiteral("-0")},
        {"note", "0", false, 0.0},
        {"note", "12345678901234567890", false, QStringLiteral("12345678901234567890")},
        {"note", "9007199254740993", false, QStringLiteral("9007199254740993")},
        {"note", "0.1", false, 0.1},
        {"note", ".5", false, QStringLiteral(".5")},
        {"note", "5.", false, QStringLiteral("5.")},
        {"note", "--1", false, QStringLiteral("--1")},
        {"note", "+5", false, QStringLiteral("+5")},
        {"note", "1e3", false, QStringLiteral("1e3")},
        {"note", "100 mm", false, QStringLiteral("100 mm")},
        {"note", "1.2.3", false, QStringLiteral("1.2.3")},
        {"note", "-", false, QStringLiteral("-")},
        // A text column's "true" is a text: only a boolean column gives booleans.
        {"is_current", "t", false, QStringLiteral("t")},
        {"flag", "FALSE", false, QStringLiteral("FALSE")},
        {"note", "True", false, QStringLiteral("True")},
        {"note", "true", false, QStringLiteral("true")},
        {"note", "f", false, QStringLiteral("f")},
        {"element_name", "ДМ.1", false, QStringLiteral("ДМ.1")},
        {"Photo", "abc", false, QStringLiteral("abc")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportValue(QString::fromLatin1(c.column), c.text, c.isNull), c.expected)
            << c.column << " " << c.text.toStdString();    // A column of a number type stays a number whatever its text.
    // The fourth argument marks a number column: "39.00000000" becomes 39, though as plain text it
    // would keep its zeros. The fifth marks a boolean column, where PostgreSQL writes t and f.
    EXPECT_EQ(exportValue("lon", "39.00000000", false, true), QJsonValue(39.0));
    EXPECT_EQ(exportValue("h", "1.50", false, true), QJsonValue(1.5));
    EXPECT_EQ(exportValue("note", "1.50", false, false), QJsonValue("1.50"));
    EXPECT_EQ(exportValue("is_current", "t", false, false, true), QJsonValue(true));
    EXPECT_EQ(exportValue("flag", "f", false, false, true), QJsonValue(false));
}

TEST(ExchangeValues, NumbersAreWrittenExactly)
{
    EXPECT_EQ(exactNumberText(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(exactNumberText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(exactNumberText(0.0001), QStringLiteral("0.0001"));
    // Negative zero loses its sign.
    EXPECT_EQ(exactNumberText(-0.0), QStringLiteral("0"));
    // The digits are not compared here; what counts is that parsing the text gives back the same
    // double.
    EXPECT_EQ(exactNumberText(1.0 / 3).toDouble(), 1.0 / 3);
    EXPECT_EQ(exactNumberText(123456.789012345).toDouble(), 123456.789012345);
    EXPECT_EQ(exactNumberText(1e300).toDouble(), 1e300);
    // Infinity has no bare numeric form in SQL, so it is written as a quoted literal.
    EXPECT_EQ(exactNumberText(std::numeric_limits<double>::infinity()), QStringLiteral("'Infinity'"));
}

TEST(ExchangeFile, SuffixRules)
{
    EXPECT_EQ(exportFileName(QStringLiteral("data.json")), QStringLiteral("data.json.gz"));
    EXPECT_EQ(exportFileName(QStringLiteral("data.gz")), QStringLiteral("data.gz"));
    // The two functions treat case differently. For export only a lower-case .gz counts as
    // present, so data.GZ gets a second suffix; isGzipName accepts either case.
    EXPECT_EQ(exportFileName(QStringLiteral("data.GZ")), QStringLiteral("data.GZ.gz"));
    EXPECT_TRUE(isGzipName(QStringLiteral("/a/data.GZ")));
    EXPECT_TRUE(isGzipName(QStringLiteral("data.json.gz")));
    EXPECT_FALSE(isGzipName(QStringLiteral("data.json")));
    EXPECT_FALSE(isGzipName(QStringLiteral("data.md")));
    // Without a dot, "gz" is the whole name and not a suffix.
    EXPECT_FALSE(isGzipName(QStringLiteral("gz")));
}

TEST(ExchangeFile, ReadsGzipByItsSuffixAndPlainOtherwise)
{
    QTemporaryDir dir;
    const QByteArray text = "{\"dm\": []}";
    const QByteArray packed = gzipBytes(text);
    struct Case {
        const char* name;
        QByteArray bytes;
        ExchangeRead::Status status;
        QByteArray data;
    };
    // A gzip member ends in eight bytes, the checksum and the length. Cutting six leaves all of
    // the packed text but an incomplete trailer, and that alone must be an error, with no data
    // handed out. An empty .gz file, in contrast, reads as empty text.
    const Case cases[] = {
        {"a.GZ", packed, ExchangeRead::Ok, text},
        {"b.json.gz", packed + packed, ExchangeRead::Ok, text + text},  // two members
        {"c.json", packed, ExchangeRead::Ok, packed},                     // plain: the bytes as they are
        {"d.gz", text, ExchangeRead::Ok, text},                           // a plain file named .gz
        {"e.gz", packed.left(packed.size() - 6), ExchangeRead::GzipError, QByteArray()},
        {"f.gz", QByteArray(), ExchangeRead::Ok, QByteArray()},
    };
    for (const Case& c : cases) {
        const ExchangeRead read = readExchangeFile(writeFile(dir, QString::fromLatin1(c.name), c.bytes));
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.data, c.data) << c.name;
    }
    QByteArray badChecksum = packed;
    // The eighth byte from the end is the first of the checksum. XOR with a non-zero value is sure
    // to change it, while the packed text stays intact.
    badChecksum[badChecksum.size() - 8] = char(badChecksum[badChecksum.size() - 8] ^ 0x5a);
    const QString badPath = writeFile(dir, QStringLiteral("g.gz"), badChecksum);
    const ExchangeRead bad = readExchangeFile(badPath);
    EXPECT_EQ(bad.status, ExchangeRead::GzipError);
    EXPECT_TRUE(exchangeReadMessage(bad, badPath).startsWith(QStringLiteral("\nОшибка чтения GZIP: ")));
    const ExchangeRead missing = readExchangeFile(dir.filePath(QStringLiteral("none.json")));
    EXPECT_EQ(missing.status, ExchangeRead::CannotOpen);
    EXPECT_EQ(exchangeReadMessage(missing, QStringLiteral("x.json")), QStringLiteral("\nОшибка: Не удалось открыть файл x.json\n"));
}

TEST(ExchangeFile, StopsAtTheLimitCompressedOrNot)
{
    QTemporaryDir dir;
    const QByteArray big(100000, 'a');  // a small gzip bomb: 100 kB from a few hundred bytes
    const QString gz = writeFile(dir, QStringLiteral("bomb.gz"), gzipBytes(big));
    const QString plain = writeFile(dir, QStringLiteral("big.json"), big);
    // The limit applies to the unpacked text, so both files give the same answers, and it is
    // inclusive: 100000 bytes pass a limit of 100000. The packed file grows more than 200 times
    // and is still read, so the ratio refusal in the next test does not act on text this small.
    for (const QString& path : {gz, plain}) {
        const ExchangeRead read = readExchangeFile(path, 50000);
        EXPECT_EQ(read.status, ExchangeRead::TooLarge) << path.toStdString();
        EXPECT_TRUE(read.data.isEmpty());
        EXPECT_EQ(readExchangeFile(path, 100000).status, ExchangeRead::Ok);
    }
    EXPECT_EQ(exchangeReadMessage(ExchangeRead{ExchangeRead::TooLarge, {}, {}, 0}, QStringLiteral("f.gz")),
              QStringLiteral("\nОшибка: Файл f.gz слишком велик (больше 1024 МБ).\n"));
}

// A gzip bomb is refused once its text outgrows the file as no export does,
// long before the size limit; text that compresses as exports do is read whole
// past that point.
TEST(ExchangeFile, RefusesAGzipBombEarlyAndReadsRealTextWhole)
{
    QTemporaryDir dir;
    // 64 MB of spaces pack to roughly a thousandth of their size, far beyond the ratio of 200 in
    // the message. The text stays below the 1024 MB limit, so the status must be Inflated and not
    // TooLarge.
    const QString bomb = writeFile(dir, QStringLiteral("bomb.json.gz"), gzipBytes(QByteArray(64 << 20, ' ')));
    const ExchangeRead refused = readExchangeFile(bomb);
    EXPECT_EQ(refused.status, ExchangeRead::Inflated);
    EXPECT_TRUE(refused.data.isEmpty());
    EXPECT_EQ(exchangeReadMessage(refused, QStringLiteral("b.gz")),
              QStringLiteral("\nОшибка: Файл b.gz распаковывается более чем в 200 раз: программа таких файлов обмена не "
                             "создает, файл не прочитан.\n"));

    // Sheets as the export writes them, with their numbers: 20 MB of text.
    QByteArray text = "{\"dm\": [";
    quint32 seed = 12345;
    for (int i = 0; text.size() < (20 << 20); ++i) {
        // The fixed seed and the wrapping 32-bit product give the same varied digits on each run.
        // They keep the text from compressing like the spaces above.
        seed = seed * 1103515245u + 12345u;
        text += "{\"element_id\": \"" + QByteArray::number(i) + "\", \"x\": " + QByteArray::number(500000 + seed % 100000)
                + "." + QByteArray::number(seed % 1000) + ", \"note\": \"осмотр " + QByteArray::number(seed) + "\"},\n";
    }
    // Each record ends with a comma, so an empty object closes the array as valid JSON.
    text += "{}]}";
    const ExchangeRead read = readExchangeFile(writeFile(dir, QStringLiteral("real.json.gz"), gzipBytes(text)));
    EXPECT_EQ(read.status, ExchangeRead::Ok);
    EXPECT_EQ(read.data, text);
}

TEST(ExchangeFile, WritesAtomicallyAndLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json.gz"));
    ASSERT_EQ(writeGzipFile(path, "first").status, GzipWrite::Ok);
    EXPECT_EQ(readExchangeFile(path).data, QByteArray("first"));
    ASSERT_EQ(writeGzipFile(path, "second").status, GzipWrite::Ok);
    EXPECT_EQ(readExchangeFile(path).data, QByteArray("second"));
    // The listing would show a temporary file left over from either write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.json.gz")});
    // Text given piece by piece is the file's whole text.
    const GzipWrite pieces = writeGzipFile(path, [](const GzipPut& put) {
        // The empty piece in the middle must not be taken for the end of the text.
        for (const char* piece : {"th", "", "ird"})
            put(piece, qint64(qstrlen(piece)));
    });
    ASSERT_EQ(pieces.status, GzipWrite::Ok);
    EXPECT_EQ(readExchangeFile(path).data, QByteArray("third"));

    const GzipWrite failed = writeGzipFile(dir.filePath(QStringLiteral("missing/out.gz")), "x");
    EXPECT_EQ(failed.status, GzipWrite::CannotOpen);
    // The missing folder was not created either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("out.json.gz")});
}

// On a full disk the earlier export stays and the system's reason is given.
TEST(ExchangeFile, AFullDiskKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    velkatest::FullDisk disk(dir.filePath(QStringLiteral("full")));
    if (!disk.mounted())
        VELKA_SKIP_OR_FAIL("no right to mount a file system here");
    const QString path = disk.filePath(QStringLiteral("out.json.gz"));
    // The first file is written while there is still room; it is what the failed writes below must
    // leave untouched.
    ASSERT_EQ(writeGzipFile(path, "first").status, GzipWrite::Ok);
    ASSERT_TRUE(disk.fill());
    // Text that does not compress: far more than the disk could hold.
    QByteArray text;
    // The product reaches about 1.06e14, hence qint64. The remainders scatter over up to seven
    // digits and repeat little.
    for (int i = 0; i < 40000; ++i)
        text += QByteArray::number(qint64(i) * 2654435761u % 1000003);
    // A large text fails in the write, a small one when the close flushes it.
    for (const QByteArray& data : {text, QByteArray("second")}) {
        const GzipWrite failed = writeGzipFile(path, data);
        EXPECT_EQ(failed.status, data == text ? GzipWrite::WriteFailed : GzipWrite::CloseFailed);
        // The system's reason sits in a different field for each failure: message when the write
        // fails, reason when the close does.
        EXPECT_EQ(failed.status == GzipWrite::WriteFailed ? failed.message : failed.reason,
                  QStringLiteral("No space left on device"));
        EXPECT_EQ(readExchangeFile(path).data, QByteArray("first"));
    }
    // Text given in pieces: the write that fails refuses its piece, and the file stays as it was.
    int given = 0;
    // The loop stops at the first refused piece. That piece is counted in given too, as the
    // increment still runs after it.
    bool refused = false;
    const GzipWrite streamed = writeGzipFile(path, [&](const GzipPut& put) {
        for (int at = 0; at < text.size() && !refused; at += 1024, ++given)
            refused = !put(text.constData() + at, qMin(1024, text.size() - at));
    });
    EXPECT_EQ(streamed.status, GzipWrite::WriteFailed);
    EXPECT_EQ(streamed.message, QStringLiteral("No space left on device"));
    EXPECT_TRUE(refused);
    // The refusal came before the whole text had been offered, so a caller learns of a full disk
    // while writing and not only at the end.
    EXPECT_LT(given * 1024, text.size());
    EXPECT_EQ(readExchangeFile(path).data, QByteArray("first"));
    // Hidden files are listed as well, so a partial file under a dotted name would be seen.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("out.json.gz")}));
}
