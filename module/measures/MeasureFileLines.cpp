#include "measures/MeasureFileLines.h"

#include "core/CsvText.h"

#include <QFile>
#include <QTextCodec>

#include <cstring>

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

// Windows-1251 is one character a byte, each decoded alone as in any text.
const QVector<QChar>& windows1251Table()
{
    static const QVector<QChar> table = [] {
        QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
        QVector<QChar> chars(256);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = codec->toUnicode(&byte, 1);
            chars[b] = decoded.isEmpty() ? QChar(QChar::ReplacementCharacter) : decoded.at(0);
        }
        return chars;
    }();
    return table;
}

} // namespace

MeasureFileText MeasureFileText::fromLines(const QStringList& lines)
{
    MeasureFileText text;
    for (const QString& line : lines) {
        text.m_bytes += line.toUtf8();
        text.m_bytes += '\n';
    }
    text.index();
    return text;
}

void MeasureFileText::index()
{
    const int size = m_bytes.size();
    const char* bytes = m_bytes.constData();
    const int count = int(m_bytes.count('\n')) + 1;
    m_starts.reserve(count);
    for (int from = 0; from < size;) {
        const void* found = memchr(bytes + from, '\n', size_t(size - from));
        const int next = found ? int(static_cast<const char*>(found) - bytes) + 1 : size;
        m_starts << from;
        from = next;
    }
}

QString MeasureFileText::line(int index) const
{
    const char* start = m_bytes.constData() + m_starts.at(index);
    const int next = index + 1 < m_starts.size() ? m_starts.at(index + 1) : m_bytes.size();
    const int size = next - m_starts.at(index);
    QString text;
    if (m_windows1251) {
        const QVector<QChar>& table = windows1251Table();
        text.resize(size);
        QChar* out = text.data();
        for (int i = 0; i < size; ++i)
            out[i] = table[uchar(start[i])];
    } else {
        // The line with its '\n', which ends any sequence the line leaves
        // unfinished as it does in the whole file. The codec drops a
        // byte-order mark at the start of what it decodes: that is the
        // file's start only, so a mark opening a later line is kept as the
        // character it is.
        static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
        int marks = 0;
        if (index > 0)
            while (size - 3 * marks >= 3 && memcmp(start + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
                ++marks;
        text = utf8->toUnicode(start + 3 * marks, size - 3 * marks);
        if (marks > 0)
            text.prepend(QString(marks, QChar(0xFEFF)));
    }
    int end = text.size();
    if (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
        --end;
    while (end > 0 && text.at(end - 1) == QLatin1Char('\r'))
        --end;
    text.truncate(end);
    if (index == 0 && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList MeasureFileText::lines() const
{
    QStringList all;
    all.reserve(lineCount());
    for (int i = 0; i < lineCount(); ++i)
        all << line(i);
    return all;
}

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
    text.m_windows1251 = windows1251;
    text.m_bytes = file.readAll();
    // A UTF-8 byte-order mark and nothing else is a file without lines.
    if (!windows1251 && text.m_bytes == "\xEF\xBB\xBF")
        text.m_bytes.clear();
    text.index();
    return text;
}

QStringList splitMeasureLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return {line};
    return csvtext::split(line, separator);
}
