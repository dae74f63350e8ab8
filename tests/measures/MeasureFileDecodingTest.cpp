#include "measures/MeasureFileLines.h"
#include "measures/RawLinesModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// The file decoded whole and cut at its '\n's, carriage returns before each
// taken off and a leading byte-order mark dropped: how the raw view read a
// file before it kept the file's bytes and decoded a line at a time.
QStringList decodedWhole(const QByteArray& bytes, bool windows1251)
{
    const QString whole = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8")->toUnicode(bytes);
    QStringList lines;
    for (int from = 0; from < whole.size();) {
        int end = whole.indexOf(QLatin1Char('\n'), from);
        const int next = end < 0 ? whole.size() : end + 1;
        if (end < 0)
            end = whole.size();
        while (end > from && whole.at(end - 1) == QLatin1Char('\r'))
            --end;
        lines << whole.mid(from, end - from);
        from = next;
    }
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    return lines;
}

QByteArray everyByte()
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

} // namespace

// Every encoding the import reads, with every kind of line end, reads line by
// line into the raw view exactly as the whole file decoded at once: the same
// lines and, split at the separator, the same cells.
TEST(MeasureFileDecoding, RawViewShowsTheLinesAsTheWholeFileDecodes)
{
    const QString cyrillic = QStringLiteral("Имя;Дата;Ёж №1;«x»");
    const struct
    {
        const char* name;
        QByteArray text;  // its lines joined by '\n', which each case replaces by its line end
        bool utf8Only;
    } contents[] = {
        {"cyrillic", (cyrillic + "\nДМ.1;01.02.2023;1,5\n\nДМ.2;;").toUtf8(), false},
        {"byte-order mark", "\xEF\xBB\xBF" + cyrillic.toUtf8() + "\nx;1", true},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "a;b\nc", true},
        {"byte-order mark inside", "a;b\n\xEF\xBB\xBF" "c;d\n", true},
        {"byte-order mark alone", "\xEF\xBB\xBF", true},
        {"sequence cut by the line end", "a;\xD0\nb;\xE2\x82\nc;\xF0\x9F\x98", true},
        {"stray continuations", "\x80\xBF;a\n\xC0\xAF;b\n\xED\xA0\x80", true},
        {"every byte", everyByte(), false},
        {"no line end", "a;b;c", false},
        {"empty", "", false},
    };
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}, {"cr cr lf", "\r\r\n"}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    for (const bool windows1251 : {false, true}) {
        for (const auto& content : contents) {
            if (content.utf8Only && windows1251)
                continue;
            for (const auto& end : ends) {
                SCOPED_TRACE(std::string(windows1251 ? "windows-1251 " : "utf-8 ") + content.name + ", " + end.name);
                QByteArray bytes = content.text;
                if (windows1251)
                    bytes = QTextCodec::codecForName("Windows-1251")->fromUnicode(QString::fromUtf8(bytes));
                bytes.replace('\n', end.end);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
                file.close();

                const QStringList expected = decodedWhole(bytes, windows1251);
                const MeasureFileText text = readMeasureFile(path, windows1251);
                ASSERT_TRUE(text.unreadable.isEmpty());
                EXPECT_EQ(text.lines(), expected);

                RawLinesModel raw;
                raw.setText(text, QStringLiteral(";"));
                ASSERT_EQ(raw.rowCount(), expected.size());
                int columns = 0;
                for (int row = 0; row < expected.size(); ++row) {
                    const QStringList cells = splitMeasureLine(expected[row], QStringLiteral(";"));
                    columns = qMax(columns, int(expected[row].count(QLatin1Char(';'))) + 1);
                    for (int column = 0; column < cells.size(); ++column)
                        EXPECT_EQ(raw.index(row, column).data().toString(), cells[column]) << row << ":" << column;
                }
                EXPECT_EQ(raw.columnCount(), columns);
            }
        }
    }
}
