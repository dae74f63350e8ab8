#include "measures/MeasureFileLines.h"

#include "core/CsvText.h"

#include <QFile>
#include <QTextCodec>

namespace {

// The encoding a byte-order mark at the start of the file names, when it is
// one the import does not read.
QString unreadEncoding(const QByteArray& start)
{
    if (start.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) || start.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    return QString();
}

} // namespace

MeasureFileText readMeasureFile(const QString& path, bool windows1251)
{
    MeasureFileText text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.unreadable = file.exists() ? QStringLiteral("файл не открывается для чтения") : QStringLiteral("файла нет");
        return text;
    }
    const QString encoding = unreadEncoding(file.peek(4));
    if (!encoding.isEmpty()) {
        text.unreadable = QStringLiteral("файл в кодировке %1, импорт читает только Windows-1251 и UTF-8: "
                                         "сохраните файл в UTF-8")
                              .arg(encoding);
        return text;
    }
    // Decoded whole and cut at the line ends: one pass over the file, not a
    // read and a decoding per line.
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    const QString whole = codec->toUnicode(file.readAll());
    text.lines.reserve(whole.count(QLatin1Char('\n')) + 1);
    for (int from = 0; from < whole.size();) {
        int end = whole.indexOf(QLatin1Char('\n'), from);
        const int next = end < 0 ? whole.size() : end + 1;
        if (end < 0)
            end = whole.size();
        while (end > from && whole.at(end - 1) == QLatin1Char('\r'))
            --end;
        text.lines << whole.mid(from, end - from);
        from = next;
    }
    if (!text.lines.isEmpty() && text.lines.first().startsWith(QChar(0xFEFF)))
        text.lines.first().remove(0, 1);
    return text;
}

QStringList splitMeasureLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return {line};
    return csvtext::split(line, separator);
}
