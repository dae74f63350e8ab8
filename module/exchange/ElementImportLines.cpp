/*
 * Turns an element list file into decoded lines, lines into cells and cells into numbers. Reading
 * works on the raw bytes and marks each line that does not decode, rather than failing the file. A
 * number that is absent and one that is refused both parse to infinity; the separate refusal test
 * tells them apart.
 */
#include "exchange/ElementImportLines.h"

#include "core/MeasureNumber.h"

#include <QFile>
#include <QTextCodec>

double parseImportNumber(const QString& text, measurenumber::Unit unit)
{
    const measurenumber::Cell cell = measurenumber::readCell(text, unit);
    return cell.kind == measurenumber::Cell::Number ? cell.value : kNoImportNumber;
}

bool refusedImportNumber(const QString& text, measurenumber::Unit unit)
{
    return measurenumber::readCell(text, unit).kind == measurenumber::Cell::Refused;
}

QString customSeparator(const QString& typed)
{
    // " ; " gives ";", while a lone tab or blank is kept, as trimming would leave nothing to split
    // by.
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? typed : trimmed;
}

QStringList splitImportLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return QStringList{line};
    // Empty cells are kept so that column indexes do not shift: "A;;5" has three cells.
    return line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// The cells point into line, so it must outlive them and stay unchanged while they are used.
void splitImportLine(const QString& line, const QString& separator, std::vector<QStringRef>& cells)
{
    cells.clear();
    if (separator.isEmpty()) {
        cells.push_back(QStringRef(&line));
        return;
    }
    int from = 0;
    // For "A;;5" the separators at 1 and 2 give "A" and an empty cell; the rest, "5", is added
    // after the loop. A line ending in a separator gets a last empty cell.
    for (int at; (at = line.indexOf(separator, from)) >= 0; from = at + separator.size())
        cells.push_back(line.midRef(from, at - from));
    cells.push_back(line.midRef(from));
}

QVector<ImportLine> readImportLines(const QString& path, bool windows1251)
{
    QVector<ImportLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return lines;
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    // Each line decoded where it lies in the file's bytes: no copy of the
    // bytes is made for each of many thousand lines.
    lines.reserve(int(bytes.count('\n')) + 1);
    const char* const data = bytes.constData();
    const int size = bytes.size();
    // Ends when the bytes do, so a final line end adds no empty line: "a\nb\n" gives two.
    for (int from = 0; from < size;) {
        // Cutting before decoding is sound in both encodings, as neither uses the byte of '\n'
        // inside another character.
        int end = bytes.indexOf('\n', from);
        const int next = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        if (end > from && data[end - 1] == '\r')
            --end;
        // A fresh state for each line keeps a damaged one from affecting the next. Remaining
        // characters mean a sequence cut off by the line's end, which also counts as unreadable.
        QTextCodec::ConverterState state;
        ImportLine decoded;
        decoded.text = codec->toUnicode(data + from, end - from, &state);
        decoded.decodable = state.invalidChars == 0 && state.remainingChars == 0;
        lines.append(std::move(decoded));
        from = next;
    }
    return lines;
}

QString undecodableLineStatus()
{
    return QStringLiteral("Ошибка: строка не читается в выбранной кодировке");
}

bool isWellFormed(int cellCount, const ImportColumns& columns)
{
    for (const int column : columns) {
        // An unassigned role holds -1 and passes. With three cells the highest valid column is 2,
        // so a role at column 3 fails the line.
        if (column >= cellCount)
            return false;
    }
    return true;
}
