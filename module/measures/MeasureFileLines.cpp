#include "measures/MeasureFileLines.h"

#include "core/CsvText.h"

#include <QFile>
#include <QTextCodec>

QStringList readMeasureFileLines(const QString& path, bool windows1251)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    while (!file.atEnd()) {
        QString line = codec->toUnicode(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (lines.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        lines << line;
    }
    return lines;
}

QStringList splitMeasureLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return {line};
    return csvtext::split(line, separator);
}
