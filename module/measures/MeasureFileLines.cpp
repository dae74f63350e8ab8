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
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    while (!file.atEnd()) {
        QString line = codec->toUnicode(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (text.lines.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        text.lines << line;
    }
    return text;
}

QStringList splitMeasureLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return {line};
    return csvtext::split(line, separator);
}
