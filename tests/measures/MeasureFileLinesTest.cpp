#include "measures/MeasureFileLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

// The lines of a measurement file as the import reads them: line ends of
// either kind taken off, blank lines kept, a last line without an end read,
// a UTF-8 byte-order mark dropped, Windows-1251 decoded.
TEST(MeasureFileLines, LinesWithoutTheirEndsInEitherEncoding)
{
    const QByteArray cyrillic1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("ДМ.1;10"));
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool windows1251;
        QStringList lines;
    } cases[] = {
        {"crlf and lf", "a;1\r\nb;2\n\nc;3", false, {"a;1", "b;2", "", "c;3"}},
        {"ends with a line end", "a;1\r\n\r\n", false, {"a;1", ""}},
        {"carriage returns before the end", "a;1\r\r\nb", false, {"a;1", "b"}},
        {"a carriage return alone stays inside", "a\rb\n", false, {"a\rb"}},
        {"byte-order mark", "\xEF\xBB\xBFИмя;Дата\nx", false, {"Имя;Дата", "x"}},
        {"windows-1251", cyrillic1251 + "\r\n", true, {"ДМ.1;10"}},
        {"empty", "", false, {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("m.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const MeasureFileText text = readMeasureFile(path, c.windows1251);
        EXPECT_TRUE(text.unreadable.isEmpty());
        EXPECT_EQ(text.lines(), c.lines);
    }
}
